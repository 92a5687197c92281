// Any bytes as a word list: reading never fails other than with the program's own error, lines
// only go forward, and the rows written back as delimited text read back the same.
#include "core/Errors.h"
#include "core/ExportText.h"
#include "core/ImportText.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::string TempPath(const char *what)
{
    return "/tmp/fuzz_word_list." + std::to_string(::getpid()) + "." + what;
}

std::vector<std::vector<std::string>> ReadAll(const std::string &path, const TTextFormat &format)
{
    std::vector<std::vector<std::string>> rows;
    TTextRowReader reader(path, format);
    int last = 0;
    for (TTextRow row; reader.Next(row);) {
        if (row.Line < 1 || row.Line < last)
            std::abort();
        last = row.Line;
        // A row of one empty field is a blank line when written back, and blank lines are no rows.
        if (row.Fields.size() == 1 && row.Fields[0].empty())
            continue;
        rows.push_back(row.Fields);
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string in = TempPath("in"), out = TempPath("out");
    std::ofstream(in, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(size));
    try {
        TTextFormat format = DetectTextFormat(bytes.substr(0, 64 * 1024), "list.csv");
        std::vector<std::vector<std::string>> rows = ReadAll(in, format);
        std::ofstream written(out, std::ios::binary | std::ios::trunc);
        for (const auto &row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                written << (i ? std::string(1, format.Delimiter) : std::string())
                        << DelimitedField(row[i], format.Delimiter);
            written << "\r\n";
        }
        written.close();
        TTextFormat plain;
        plain.Delimiter = format.Delimiter;
        if (ReadAll(out, plain) != rows)
            std::abort();
    } catch (const TAppError &) {
        // Empty, binary or unreadable: refused, which is what should happen.
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
