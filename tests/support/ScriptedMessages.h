#pragma once
#include "core/Messages.h"
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Records every message, confirmation and file dialog, and answers from queues the test fills.
// An unqueued confirmation answers No; an unqueued file dialog is cancelled. A test puts it into
// the session it makes (or hands it to the code it calls).
class TScriptedMessages : public IMessages {
public:
    struct TShown {
        enum Kind { Message, Confirm, Error, OpenFile, SaveFile } kind;
        std::string text; // for OpenFile and SaveFile: the filter
    };

    void QueueConfirm(bool yes) { confirms.push_back(yes); }
    void QueueChoice(std::size_t button) { choices.push_back(button); }
    // Queueing std::nullopt cancels one dialog in the middle of a sequence: after nullopt and
    // "a.bmp", the first dialog is cancelled and the second gets "a.bmp".
    void QueueFile(std::optional<std::string> path) { files.push_back(std::move(path)); }

    void ShowMessage(const std::string &text) override
    {
        shown.push_back({ TShown::Message, text });
    }
    bool Confirm(const std::string &text) override
    {
        shown.push_back({ TShown::Confirm, text });
        if (confirms.empty())
            return false;
        bool yes = confirms.front();
        confirms.pop_front();
        return yes;
    }
    // Shown as a message; answered from its queue, else with the first button.
    std::size_t Choose(const std::string &text, const std::vector<std::string> &buttons) override
    {
        shown.push_back({ TShown::Message, text });
        lastButtons = buttons;
        if (choices.empty())
            return 0;
        // The queued value is a zero-based index returned without comparing it to the size of
        // `buttons`; queue 1 for the second button.
        const std::size_t chosen = choices.front();
        choices.pop_front();
        return chosen;
    }
    void ShowError(const std::string &text) override { shown.push_back({ TShown::Error, text }); }
    std::optional<std::string> OpenFile(const std::string &filter, const std::string &defaultExt,
        const std::string &directory) override
    {
        return AnswerFile(TShown::OpenFile, filter, defaultExt, directory);
    }

    // Answered from the same queue as OpenFile.
    std::optional<std::string> SaveFile(const std::string &filter, const std::string &defaultExt,
        const std::string &directory) override
    {
        return AnswerFile(TShown::SaveFile, filter, defaultExt, directory);
    }

    std::vector<std::string> Texts(TShown::Kind kind) const
    {
        std::vector<std::string> out;
        for (const auto &s : shown)
            if (s.kind == kind)
                out.push_back(s.text);
        return out;
    }
    std::vector<std::string> MessagesShown() const { return Texts(TShown::Message); }
    std::vector<std::string> ErrorsShown() const { return Texts(TShown::Error); }
    std::vector<std::string> ConfirmsShown() const { return Texts(TShown::Confirm); }
    // The last one shown; when none was, the test fails and the text is empty.
    std::string Last(TShown::Kind kind) const
    {
        const std::vector<std::string> texts = Texts(kind);
        if (texts.empty()) {
            ADD_FAILURE() << "nothing of that kind was shown";
            return {};
        }
        return texts.back();
    }
    std::string LastMessage() const { return Last(TShown::Message); }
    std::string LastConfirm() const { return Last(TShown::Confirm); }
    void Clear() { shown.clear(); }

    std::vector<TShown> shown;
    std::deque<bool> confirms;
    std::deque<std::size_t> choices;
    std::vector<std::string> lastButtons;
    std::deque<std::optional<std::string>> files;
    std::string lastDefaultExt;
    std::string lastDirectory;

private:
    std::optional<std::string> AnswerFile(TShown::Kind kind, const std::string &filter,
        const std::string &defaultExt, const std::string &directory)
    {
        shown.push_back({ kind, filter });
        lastDefaultExt = defaultExt;
        lastDirectory = directory;
        if (files.empty())
            return std::nullopt;
        // Copied out first, because pop_front destroys the element.
        auto f = files.front();
        files.pop_front();
        return f;
    }
};
