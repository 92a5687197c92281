#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Helpers for dictionaries whose record file holds UTF-8.

bool IsValidUtf8(std::string_view bytes);
// Where the first ill-formed sequence starts; npos when there is none.
std::size_t FirstInvalidUtf8(std::string_view bytes);
// Appends the UTF-8 form of one code point below U+110000.
void AppendUtf8(std::string &out, char32_t cp);
// The bytes with every ill-formed sequence replaced by U+FFFD, so that they can be shown.
std::string RepairUtf8(std::string_view bytes);
// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::size_t Utf8CutPoint(std::string_view bytes, std::size_t limit);
// Simple Unicode case folding, letter by letter ("STRAẞE" and "straße" fold alike, so do "ς" and
// "σ"; "ss" stays apart from "ß"); for comparing without regard to case. Ill-formed input is
// repaired first.
std::string FoldCaseUtf8(std::string_view utf8);
// The simple case folding of one code point.
char32_t FoldCase(char32_t cp);
