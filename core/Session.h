#pragma once
#include "core/Dictionary.h"
#include "core/Messages.h"
#include "core/OptionsText.h"
#include <string>

// What the running program works with: the base folder, the open dictionary and the options the
// user chose, and where its messages go. The main window owns one and hands each part what it
// needs; nothing reaches it through a global.
struct TSession {
    TSession() = default;
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // The base folder: the dictionaries' folders and the options file lie in it.
    std::string AppDir;
    TDictionary Dictionary { AppDir };
    TOptionValues Options;
    // Where its message boxes, questions and file dialogs go (not owned): the program's boxes, a
    // test's script, or shows nothing.
    IMessages *Messages = &silent_;

private:
    TSilentMessages silent_;
};
