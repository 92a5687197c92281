#pragma once
#include "core/OptionsText.h"

// What the running program works with: the options the user chose. The main window owns one and
// hands each part what it needs; nothing reaches it through a global.
struct TSession {
    TOptionValues Options;
};
