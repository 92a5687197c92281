/*
 * Turns exceptions into error boxes: RunGuarded runs a handler and stops whatever it throws,
 * ReportError picks the text for a std::exception, and the caller only sees false.
 */
#include "core/Messages.h"
#include <new>

std::string Sentence(const std::exception &error) { return std::string(error.what()) + "."; }

void ReportError(IMessages &messages, const std::exception &error)
{
    // std::bad_alloc's own text means nothing to a user.
    if (dynamic_cast<const std::bad_alloc *>(&error))
        messages.ShowError("Not enough memory to finish the command.");
    else
        messages.ShowError(Sentence(error));
}

bool RunGuarded(IMessages &messages, const std::function<void()> &handler,
    const std::function<void()> &beforeReport)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        if (beforeReport)
            beforeReport();
        ReportError(messages, error);
    } catch (...) {
        // Needed here too: a thrown value that is no std::exception skips the handler above, and
        // it has no text to show.
        if (beforeReport)
            beforeReport();
        messages.ShowError("An unexpected error ended the command.");
    }
    return false;
}
