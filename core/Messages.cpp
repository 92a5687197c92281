#include "core/Messages.h"
#include <new>

namespace {
// Used until the GUI installs real boxes: shows nothing, answers No, cancels file dialogs.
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

TSilentMessages SilentMessages;
IMessages *CurrentMessages = &SilentMessages;
}

IMessages &Messages() { return *CurrentMessages; }

void SetMessages(IMessages *messages) { CurrentMessages = messages ? messages : &SilentMessages; }

std::string Sentence(const std::exception &error) { return std::string(error.what()) + "."; }

void ReportError(const std::exception &error)
{
    // std::bad_alloc's own text means nothing to a user.
    if (dynamic_cast<const std::bad_alloc *>(&error))
        Messages().ShowError("Not enough memory to finish the command.");
    else
        Messages().ShowError(Sentence(error));
}

bool RunGuarded(const std::function<void()> &handler, const std::function<void()> &beforeReport)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        if (beforeReport)
            beforeReport();
        ReportError(error);
    } catch (...) {
        if (beforeReport)
            beforeReport();
        Messages().ShowError("An unexpected error ended the command.");
    }
    return false;
}
