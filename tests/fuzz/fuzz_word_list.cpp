// Any bytes as a word list: reading never fails other than with the program's own error, lines
// only go forward, and the rows written back as delimited text read back the same.
#include "core/Errors.h"
#include "core/ExportText.h"
#include "core/ImportText.h"
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::vector<std::string>> ReadAll(const std::string &bytes, const TTextFormat &format)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(bytes);
    TTextRowReader reader(in, format);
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
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    try {
        TTextFormat format
            = DetectTextFormat(std::string_view(bytes).substr(0, 64 * 1024), "list.csv");
        std::vector<std::vector<std::string>> rows = ReadAll(bytes, format);
        std::string written;
        for (const auto &row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                written += (i ? std::string(1, format.Delimiter) : std::string())
                    + DelimitedField(row[i], format.Delimiter);
            written += "\r\n";
        }
        TTextFormat plain;
        plain.Delimiter = format.Delimiter;
        if (ReadAll(written, plain) != rows)
            std::abort();
    } catch (const TAppError &) {
        // Empty, binary or beyond a bound: refused, which is what should happen.
    }
    return 0;
}
