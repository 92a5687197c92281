#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Every message box, confirmation and file dialog goes through this, so tests can answer them.
// Texts are UTF-8.
class IMessages {
public:
    virtual ~IMessages() = default;
    // Notice with an OK button, titled with the application's title.
    virtual void ShowMessage(const std::string &text) = 0;
    // Yes/No question with a question icon; true only for Yes.
    virtual bool Confirm(const std::string &text) = 0;
    // A notice with buttons of its own; gives the index of the one chosen (0, the first and
    // default, also when the box is closed). Without buttons of its own it is a notice.
    virtual std::size_t Choose(const std::string &text, const std::vector<std::string> &buttons)
    {
        (void)buttons;
        ShowMessage(text);
        return 0;
    }
    // The error box: stop icon, OK; `text` is shown as given.
    virtual void ShowError(const std::string &text) = 0;
    // File-open dialog; nullopt when cancelled. `filter` is "BMP Files|*.bmp" style.
    virtual std::optional<std::string> OpenFile(
        const std::string &filter, const std::string &defaultExt, const std::string &directory)
        = 0;
    // File-save dialog (asks before replacing a file); nullopt when cancelled. Same filter style.
    virtual std::optional<std::string> SaveFile(
        const std::string &filter, const std::string &defaultExt, const std::string &directory)
    {
        (void)filter, (void)defaultExt, (void)directory;
        return std::nullopt;
    }
};

// Shows nothing, answers No, cancels file dialogs: a session's messages until real boxes are given.
class TSilentMessages final : public IMessages {
public:
    void ShowMessage(const std::string &) override { }
    bool Confirm(const std::string &) override { return false; }
    void ShowError(const std::string &) override { }
    std::optional<std::string> OpenFile(
        const std::string &, const std::string &, const std::string &) override
    {
        return std::nullopt;
    }
};

// An error's text as a sentence: with its full stop.
std::string Sentence(const std::exception &error);
// The one place that turns a handler's error into the error box: its text and a full stop.
void ReportError(IMessages &messages, const std::exception &error);
// Runs a handler; any error it raises ends it and is reported, after `beforeReport` has run
// (a dialog that holds the mouse gives it back first). The program keeps running. True when the
// handler ran to its end.
bool RunGuarded(IMessages &messages, const std::function<void()> &handler,
    const std::function<void()> &beforeReport = {});

// A handler for a signal connection: the object's method, run guarded. Qt must never see an
// exception.
template <typename Object, typename Method>
auto Guarded(IMessages &messages, Object *object, Method method)
{
    return [&messages, object, method]() {
        RunGuarded(messages, [object, method]() { (object->*method)(); });
    };
}
