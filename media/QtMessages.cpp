#include "QtMessages.h"

// Placeholder bodies until the real boxes are written.
void TQtMessages::ShowMessage(const std::string &) { }
bool TQtMessages::Confirm(const std::string &) { return false; }
void TQtMessages::ShowError(const std::string &) { }
std::optional<std::string> TQtMessages::OpenFile(const std::string &, const std::string &, const std::string &) { return std::nullopt; }
