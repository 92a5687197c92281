// Any bytes as a record file: decoding never fails, the whole records encode back to the same
// bytes, and the list they go into holds them all in Meaning order.
#include "core/RecordCodec.h"
#include "core/TermList.h"
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<TRecord> records = DecodeRecords(bytes);
    const std::size_t whole = records.size() * RecordBytes;
    if (records.size() != size / RecordBytes || EncodeRecords(records) != bytes.substr(0, whole))
        std::abort();
    TTermList list;
    InsertRecords(list, bytes);
    if (static_cast<std::size_t>(list.CountTerms()) != records.size())
        std::abort();
    const TShortString *last = nullptr;
    TTermEntry previous;
    list.ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        if (last && CompareOrdinal(*last, entry.Meaning) > 0)
            std::abort();
        previous = entry;
        last = &previous.Meaning;
    });
    if (EncodeTermList(list).size() != whole)
        std::abort();
    return 0;
}
