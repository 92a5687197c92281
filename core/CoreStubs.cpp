// Temporary bodies so that everything links while the core is being written.
// Remove each function from here as its real body lands.
#include "DictFiles.h"
#include "Messages.h"
#include "Paths.h"
#include "Random.h"
#include "Settings.h"
#include "ShortString.h"
#include "TermList.h"
#include "TextCodec.h"
#include <cstring>

void TShortString::Assign(std::string_view b) { Length = b.size() > 255 ? 255 : b.size(); std::memcpy(Chars, b.data(), Length); }
bool operator==(const TShortString &a, const TShortString &b) { return a.View() == b.View(); }
int CompareOrdinal(const TShortString &a, const TShortString &b) { return a.View().compare(b.View()); }
void TrimTrailingBlanks(TShortString &s) { while (s.Length && s.Chars[s.Length - 1] == ' ') --s.Length; }

void ClearAskedFlags() { }
void FreeAllTerms() { }
void DeleteTerm(const TTermEntry &) { }
bool TermExists(const TTermEntry &) { return false; }
void FindTerm(const TShortString &, TTermEntry &) { }
std::int32_t GetEntryNo(const TShortString &) { return 0; }
void UpdateTerm(const TTermEntry &) { }
void CloseEntryNoGap(std::int32_t) { }
bool MeaningExists(const TTermEntry &) { return false; }
bool MeaningUsedElsewhere(const TTermEntry &) { return false; }
void InsertTerm(const TTermEntry &, std::int32_t) { }
std::int32_t CountTerms() { return 0; }
void GetTermAt(std::int32_t, TTermEntry &) { }
void GetTermByEntryNo(std::int32_t, TTermEntry &) { }
void PickRandomTerm(TTermEntry &) { }
void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t)> &) { }

void SeedRandomFromClock() { }
void SeedRandom(std::uint32_t) { }
std::int32_t RandomInt(std::int32_t) { return 0; }

std::string AppDir;
std::string DictName;
std::string JoinPath(const std::string &a, const std::string &b) { return a + "/" + b; }
std::string DictFolder() { return JoinPath(AppDir, DictName); }

void SaveDataFile() { }
void LoadDataFile() { }
std::int32_t NextFreeWavNumber() { return 1; }
std::int32_t NextFreeBmpNumber() { return 1; }
void EmptyDictFolder() { }
void RemoveDictFolder(const std::string &) { }
void WipeDictionary() { }
void EnsureDictFolder(const std::string &, const std::string &) { }
std::optional<std::string> FindFileNoCase(const std::string &, const std::string &) { return std::nullopt; }
std::vector<std::string> ListPlainFiles(const std::string &, const std::string &) { return {}; }
std::vector<std::string> ListDictionaries(const std::string &) { return {}; }
void DeleteFileQuietly(const std::string &) { }
bool CopyFileReplacing(const std::string &, const std::string &) { return false; }
bool DirectoryExists(const std::string &) { return false; }
bool FileExists(const std::string &) { return false; }

namespace {
class TSilentMessages : public IMessages {
public:
    void ShowMessage(const std::string &) override { }
    bool Confirm(const std::string &) override { return false; }
    void ShowError(const std::string &) override { }
    std::optional<std::string> OpenFile(const std::string &, const std::string &, const std::string &) override { return std::nullopt; }
};
TSilentMessages silent;
IMessages *current = &silent;
}
IMessages &Messages() { return *current; }
void SetMessages(IMessages *m) { current = m ? m : &silent; }
void ReportError(const std::exception &e) { Messages().ShowError(std::string(e.what()) + "."); }
void RunGuarded(const std::function<void()> &h) { try { h(); } catch (const std::exception &e) { ReportError(e); } }
