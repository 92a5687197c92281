#pragma once

// How a dictionary's record file holds text: the code page of the user's language (every
// dictionary without properties) or UTF-8.
enum class TTextEncoding { CodePage, Utf8 };
