// Any bytes as a list's media: the first line is the reference a row gives, the rest the file
// that a list's "a.dat" holds. The import takes a medium only from the list's folder, stores
// only WAV and BMP files within the bounds, and leaves nothing when it does not store.
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/ImportPlan.h"
#include "core/Session.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "exchange/MediaConvert.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One row, the fuzzed reference as both its recording and its picture.
class TOneRow final : public IImportSource {
public:
    TOneRow(std::string folder, std::string reference)
        : folder_(std::move(folder))
        , reference_(std::move(reference))
    {
    }
    bool Next(TImportItem &item) override
    {
        if (done_)
            return false;
        done_ = true;
        item = TImportItem();
        item.Line = 1;
        item.Term = "term";
        item.Meaning = "meaning";
        TakeMedia(folder_, reference_, reference_, item);
        const std::string inside = std::filesystem::canonical(folder_).string() + "/";
        for (const std::string *path : { &item.RecordingPath, &item.PicturePath })
            if (!path->empty() && path->rfind(inside, 0) != 0)
                std::abort();
        return true;
    }
    double Done() const override { return done_ ? 1.0 : 0.0; }

private:
    std::string folder_;
    std::string reference_;
    bool done_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    namespace fs = std::filesystem;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::size_t line = bytes.find('\n');
    const std::string reference = bytes.substr(0, std::min(line, std::size_t(200)));
    const std::string root = "/tmp/fuzz_import_media." + std::to_string(::getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/lists/sub");
    fs::create_directories(root + "/Dict");
    std::ofstream(root + "/lists/a.dat", std::ios::binary)
        << (line == std::string::npos ? std::string() : bytes.substr(line + 1));
    std::ofstream(root + "/outside.dat") << "outside";
    TSession session;
    session.AppDir = root;
    TDictionary &dict = session.Dictionary;
    dict.DictName = "Dict";
    try {
        TOneRow source(root + "/lists", reference);
        const TImportSummary summary
            = RunImport(dict, source, TDuplicateRule::Skip, StoreMediaConverting);
        if (summary.MediaStored + summary.MediaMissing + summary.MediaLeftOut + summary.MediaRefused
            > 2)
            std::abort();
        TTermEntry entry;
        dict.TermList.FindTerm(TShortString("term"), entry);
        for (const TShortString *name : { &entry.WavFile, &entry.BmpFile }) {
            if (name->Empty())
                continue;
            const std::string path = JoinPath(dict.Folder(), name->Str());
            const bool wav = name == &entry.WavFile;
            if (!(wav ? IsWavFile(path) : IsBmpFile(path)))
                std::abort();
            if (fs::file_size(path) > (wav ? std::uintmax_t(1) << 31 : LargestPictureBytes * 2))
                std::abort();
        }
    } catch (const TAppError &) {
    }
    fs::remove_all(root);
    return 0;
}
