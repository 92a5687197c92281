/*
 * Turns moments, counted in seconds since 1970, into local calendar days and texts and back again.
 * ClockNow() gives the set time if there is one, else the system's; Today() and LocalDay() turn a
 * moment into a day number by way of the local date. The parsers eat a view from the front, piece
 * by piece, and accept a text only if nothing is left over.
 */
#include "core/Clock.h"
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

std::optional<std::int64_t> SetTime;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day is the last day of its year and needs no special
    // case. 2000-03-01 gives era 5 with yoe, doy and doe 0, so 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d)
{
    // Undoes DaysFromCivil(): 11017 + 719468 = 730485 is era 5, day 0, so mp is 0 and the date
    // 2000-03-01. Taking 146096 off a negative z makes the division round down.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::tm LocalTime(std::int64_t when)
{
    const auto t = static_cast<std::time_t>(when);
    std::tm local {};
    localtime_r(&t, &local);
    return local;
}

// Takes `count` digits off the front of `text`.
bool TakeDigits(std::string_view &text, std::size_t count, unsigned &value)
{
    // A failure may leave value half read, but text is cut only when all digits were found.
    if (text.size() < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool TakeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

bool TakeDate(std::string_view &text, std::int64_t &day)
{
    unsigned y = 0, m = 0, d = 0;
    if (!TakeDigits(text, 4, y) || !TakeChar(text, '-') || !TakeDigits(text, 2, m)
        || !TakeChar(text, '-') || !TakeDigits(text, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    day = DaysFromCivil(y, m, d);
    // The way back exposes days a month lacks: 2027-02-31 becomes the day number of 3 March, so
    // the month differs and the text is refused.
    std::int64_t y2 = 0;
    unsigned m2 = 0, d2 = 0;
    CivilFromDays(day, y2, m2, d2);
    return m2 == m && d2 == d; // no 31 February
}

} // namespace

std::int64_t ClockNow()
{
    if (SetTime)
        return *SetTime;
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetClock(std::optional<std::int64_t> when) { SetTime = when; }

std::int64_t LocalDay(std::int64_t when)
{
    const std::tm local = LocalTime(when);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
        static_cast<unsigned>(local.tm_mday));
}

std::int64_t Today() { return LocalDay(ClockNow()); }

std::string DayText(std::int64_t day)
{
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return text;
}

std::optional<std::int64_t> ParseDayText(std::string_view text)
{
    std::int64_t day = 0;
    if (!TakeDate(text, day) || !text.empty())
        return std::nullopt;
    return day;
}

std::string DateTimeText(std::int64_t when)
{
    const std::tm local = LocalTime(when);
    const long offset = local.tm_gmtoff;
    // The sign is printed on its own, since an offset of -1800 has 0 whole hours and would lose
    // it: it comes out as -00:30.
    const long absOffset = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02ld:%02ld",
        DayText(LocalDay(when)).c_str(), local.tm_hour, local.tm_min, local.tm_sec,
        offset < 0 ? '-' : '+', absOffset / 3600, absOffset / 60 % 60);
    return text;
}

std::optional<std::int64_t> ParseDateTimeText(std::string_view text)
{
    std::int64_t day = 0;
    unsigned h = 0, mi = 0, s = 0;
    if (!TakeDate(text, day) || !TakeChar(text, 'T') || !TakeDigits(text, 2, h)
        || !TakeChar(text, ':') || !TakeDigits(text, 2, mi) || !TakeChar(text, ':')
        || !TakeDigits(text, 2, s) || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    std::int64_t offset = 0;
    if (!TakeChar(text, 'Z')) {
        // The sign is noted before TakeChar() removes it. The offset is how far local time is
        // ahead of UTC, so it is subtracted below: 22:10:05+01:00 is 21:10:05 UTC.
        const bool minus = !text.empty() && text.front() == '-';
        unsigned oh = 0, om = 0;
        if (!(TakeChar(text, '+') || TakeChar(text, '-')) || !TakeDigits(text, 2, oh)
            || !TakeChar(text, ':') || !TakeDigits(text, 2, om))
            return std::nullopt;
        offset = (minus ? -1 : 1)
            * (static_cast<std::int64_t>(oh) * 3600 + static_cast<std::int64_t>(om) * 60);
    }
    if (!text.empty())
        return std::nullopt;
    return day * 86400 + static_cast<std::int64_t>(h) * 3600 + static_cast<std::int64_t>(mi) * 60
        + s - offset;
}
