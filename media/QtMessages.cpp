/*
 * Shows modal Qt boxes and file dialogs and turns the user's answer into plain values: a bool, a
 * button index or an optional path. The simple boxes go through RunBox(), while Choose() builds
 * its own because its captions are free text. Both file dialogs take their filter through
 * ToQtFilter() and give no value when cancelled. Each call returns only after its dialog has
 * closed, and events go on being handled meanwhile.
 */
#include "media/QtMessages.h"
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

// An open modal dialog comes first, so that a box raised from it appears above it and not behind.
// The result is null when the program has no active window; the box then has no parent.
QWidget *DialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString Title() { return QApplication::applicationName(); }

int RunBox(QMessageBox::Icon icon, const std::string &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, Title(), QString::fromStdString(text), buttons, DialogParent());
    // Texts name files and carry what the user typed: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

QString ToQtFilter(const std::string &filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Steps over name and pattern pairs; a last name without patterns is dropped, so "A|*.a|B"
    // gives "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Both values go in with one arg() call, so a "%2" inside a name is left as it is.
        out << QString("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(";;");
}

void TQtMessages::ShowMessage(const std::string &text)
{
    RunBox(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

// Yes goes on; No, Escape and the close box do not. No is the default so that a stray Enter
// never confirms a deletion.
bool TQtMessages::Confirm(const std::string &text)
{
    return RunBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void TQtMessages::ShowError(const std::string &text)
{
    RunBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<std::string> TQtMessages::OpenFile(
    const std::string &filter, const std::string &defaultExt, const std::string &directory)
{
    // Paths cross this interface as bytes in the file system's encoding: decodeName() reads them
    // and encodeName() writes them back, so the result can be passed to file calls unchanged.
    QFileDialog dialog(
        DialogParent(), QString(), QFile::decodeName(QByteArray::fromStdString(directory)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(ToQtFilter(filter));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

// Returns the index of the pressed button. The first button is the default and also answers Escape
// and the close box, so the first caption must suit a dismissed box. An empty list gets a single
// OK, which returns 0.
std::size_t TQtMessages::Choose(const std::string &text, const std::vector<std::string> &buttons)
{
    QMessageBox box(QMessageBox::NoIcon, Title(), QString::fromStdString(text),
        QMessageBox::NoButton, DialogParent());
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton *> made;
    made.reserve(buttons.size() + 1);
    for (const std::string &caption : buttons)
        made.push_back(box.addButton(QString::fromStdString(caption),
            made.empty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole));
    if (made.empty())
        made.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(made.front());
    box.setEscapeButton(made.front());
    box.exec();
    // Compared by pointer because Qt may lay the buttons out in another order than they were
    // added.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return i;
    return 0;
}

std::optional<std::string> TQtMessages::SaveFile(
    const std::string &filter, const std::string &defaultExt, const std::string &directory)
{
    QFileDialog dialog(
        DialogParent(), QString(), QFile::decodeName(QByteArray::fromStdString(directory)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Allows a name that does not exist yet; in save mode Qt itself asks before an existing file
    // is chosen.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(ToQtFilter(filter));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
    // A name without an extension takes the chosen type's, not always the first one's.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &type) {
            // Takes the first plain extension: "BMP Files (*.bmp *.dib)" gives "bmp". "All (*.*)"
            // has none, so the suffix stays as it was.
            static const QRegularExpression firstExtension(QStringLiteral("\\*\\.(\\w+)"));
            const QRegularExpressionMatch match = firstExtension.match(type);
            if (match.hasMatch())
                dialog.setDefaultSuffix(match.captured(1));
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}
