#include "dialogs/FieldText.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/TextCodec.h"
#include <QLineEdit>

TShortString FieldToShort(const QString &text)
{
    return TShortString(ToCodePage(text.toStdString()));
}

std::optional<TShortString> FieldToShortOrRefuse(QLineEdit &field, bool refocus)
{
    try {
        return FieldToShort(field.text());
    } catch (const TTextError &error) {
        Messages().ShowMessage(Sentence(error));
        if (refocus)
            field.setFocus();
        return std::nullopt;
    }
}

std::optional<TShortString> FieldToShortOrSwitch(TDictionary &dictionary, QLineEdit &field,
    bool refocus, std::initializer_list<TTermEntry *> alsoHeld)
{
    // Twice at most: after a switch the text goes into UTF-8, or is refused for another reason.
    for (;;) {
        try {
            return FieldToShort(field.text());
        } catch (const TTextError &error) {
            if (!RefuseText(dictionary, error, alsoHeld)) {
                if (refocus)
                    field.setFocus();
                return std::nullopt;
            }
        }
    }
}

QString ShortToField(const TShortString &s)
{
    return QString::fromStdString(FromCodePage(s.View()));
}

QString ShortMessage(const std::string &prefix, const TShortString &tail)
{
    return QString::fromStdString(ShortMessageText(prefix, tail));
}
