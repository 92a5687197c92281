#pragma once
#include <cstdint>

// The order of a test's questions. The options file ("Order Of Dictation") and the options
// dialog's radio buttons hold it as these numbers; a hand-edited file may hold any other, which
// is kept as it is and written back unchanged.
enum class TDictationOrder : std::int32_t {
    Random = 1,
    ListOrder = 2, // the term list's own order, by meaning
    EntranceOrder = 3, // by entrance number
    HardestFirst = 4, // the answer rule Hardest first's, not one of the options
};

// One of the orders the options dialog offers.
constexpr bool IsOptionsOrder(TDictationOrder order)
{
    return order == TDictationOrder::Random || order == TDictationOrder::ListOrder
        || order == TDictationOrder::EntranceOrder;
}

// The stored number of an order, and the order of a stored number.
constexpr std::int32_t OrderNumber(TDictationOrder order)
{
    return static_cast<std::int32_t>(order);
}
constexpr TDictationOrder OrderOfNumber(std::int32_t number)
{
    return static_cast<TDictationOrder>(number);
}
