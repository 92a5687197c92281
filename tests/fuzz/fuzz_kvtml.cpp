// Any bytes as a kvtml list: the reader fails only with the program's own error, never crashes
// or recurses per level, hands out no field beyond the field bound, and its progress stays
// between 0 and 1.
#include "core/Errors.h"
#include "core/ImportText.h"
#include "exchange/Kvtml.h"
#include <QBuffer>
#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    try {
        TKvtmlReader reader(device);
        int last = 0;
        for (TKvtmlRow row; reader.Next(row);) {
            // Every row has one field of each kind per language the reader reports.
            const std::size_t count = reader.Languages().size();
            if (row.Text.size() != count || row.Sound.size() != count || row.Image.size() != count)
                std::abort();
            for (std::size_t i = 0; i < count; ++i)
                if (row.Text[i].size() > 3 * ListFieldLimit
                    || row.Sound[i].size() > 3 * ListFieldLimit
                    || row.Image[i].size() > 3 * ListFieldLimit)
                    std::abort();
            if (row.Line < last)
                std::abort();
            last = row.Line;
            if (reader.Done() < 0.0 || reader.Done() > 1.0)
                std::abort();
        }
    } catch (const TAppError &) {
        // Not kvtml, or beyond a bound: refused, which is what should happen.
    }
    return 0;
}
