#pragma once
#include <stdexcept>
#include <string>

// The one error type the program raises; its text is what the user reads in the error box.
class TAppError : public std::runtime_error {
public:
    explicit TAppError(const std::string &text)
        : std::runtime_error(text)
    {
    }
};

// A failed file or directory operation (create, open, read, write, close, mkdir, rmdir).
class TIOError final : public TAppError {
public:
    using TAppError::TAppError;
};

// The sound device could not be opened or used; carries the device's own text.
class TMediaError final : public TAppError {
public:
    using TAppError::TAppError;
};

// Text that the dictionary's single-byte code page cannot hold.
class TTextError : public TAppError {
public:
    using TAppError::TAppError;
};

// Text that only the code page cannot hold: a UTF-8 dictionary could.
class TCodePageError final : public TTextError {
public:
    using TTextError::TTextError;
};
