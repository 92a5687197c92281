#pragma once
#include "core/Messages.h"
#include <QString>

class QWidget;

// Real Qt message boxes and file dialogs, titled with the application's title.
class TQtMessages final : public IMessages {
public:
    void ShowMessage(const std::string &text) override;
    bool Confirm(const std::string &text) override;
    std::size_t Choose(const std::string &text, const std::vector<std::string> &buttons) override;
    void ShowError(const std::string &text) override;
    // Qt's own dialog, not the desktop's: its patterns match names in any case ("*.bmp" finds
    // "A.BMP"), which a native dialog on Linux may not do.
    std::optional<std::string> OpenFile(const std::string &filter, const std::string &defaultExt,
        const std::string &directory) override;
    std::optional<std::string> SaveFile(const std::string &filter, const std::string &defaultExt,
        const std::string &directory) override;
};

// "BMP Files|*.bmp;*.dib|All|*.*" -> "BMP Files (*.bmp *.dib);;All (*.*)".
QString ToQtFilter(const std::string &filter);
