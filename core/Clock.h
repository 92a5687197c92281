#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The program's one clock: every date and day it stores or compares comes from here, so that a
// test can set the time instead of waiting for a day to pass. Days are calendar days in the
// process's time zone, counted from 1970-01-01.

// Seconds since 1970, UTC: the system's time, or the time a test set.
std::int64_t ClockNow();
// Makes ClockNow() give `when` until it is set again; nullopt goes back to the system's time.
void SetClock(std::optional<std::int64_t> when);

// The local calendar day of a moment (the process's time zone, daylight saving included).
std::int64_t LocalDay(std::int64_t when);
// The local calendar day of ClockNow().
std::int64_t Today();
// "2027-01-31" for a day number.
std::string DayText(std::int64_t day);
// The day number of a "YYYY-MM-DD" text; nullopt when it is none.
std::optional<std::int64_t> ParseDayText(std::string_view text);

// Local date and time with the zone's offset, "2027-01-31T22:10:05+01:00", and back (any
// offset, or "Z"); nullopt when the text is none.
std::string DateTimeText(std::int64_t when);
std::optional<std::int64_t> ParseDateTimeText(std::string_view text);
