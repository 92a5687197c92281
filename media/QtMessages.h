#pragma once
#include "Messages.h"

class QWidget;

// Real Qt message boxes and file dialogs.
class TQtMessages : public IMessages {
public:
    void ShowMessage(const std::string &text) override;
    bool Confirm(const std::string &text) override;
    void ShowError(const std::string &text) override;
    std::optional<std::string> OpenFile(const std::string &filter, const std::string &defaultExt,
                                        const std::string &directory) override;
};
