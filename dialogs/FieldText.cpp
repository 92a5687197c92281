/*
 * Converts between the QString of an input field and the encoded short strings of dictionary
 * entries, passing through UTF-8 in both directions. FieldToShort does the conversion and throws;
 * the two wrappers around it turn that exception into a message and an empty optional, or into
 * another attempt.
 */
#include "dialogs/FieldText.h"
#include "core/DictProperties.h"
#include "core/Dictionary.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/TextCodec.h"
#include <QLineEdit>

TShortString FieldToShort(const QString &text, TTextEncoding encoding)
{
    return TShortString(ToCodePage(text.toStdString(), encoding), encoding);
}

std::optional<TShortString> FieldToShortOrRefuse(
    IMessages &messages, QLineEdit &field, TTextEncoding encoding, bool refocus)
{
    try {
        return FieldToShort(field.text(), encoding);
    } catch (const TTextError &error) {
        messages.ShowMessage(Sentence(error));
        if (refocus)
            field.setFocus();
        return std::nullopt;
    }
}

std::optional<TShortString> FieldToShortOrSwitch(IMessages &messages, TDictionary &dictionary,
    QLineEdit &field, bool refocus, std::initializer_list<TTermEntry *> alsoHeld)
{
    // Twice at most: after a switch the text goes into UTF-8, or is refused for another reason.
    for (;;) {
        try {
            // The encoding is read again on each pass: when RefuseText returns true the conversion
            // is tried once more, by then under the dictionary's new setting.
            return FieldToShort(field.text(), dictionary.Properties.Encoding);
        } catch (const TTextError &error) {
            if (!RefuseText(messages, dictionary, error, alsoHeld)) {
                if (refocus)
                    field.setFocus();
                return std::nullopt;
            }
        }
    }
}

QString ShortToField(const TShortString &s, TTextEncoding encoding)
{
    return QString::fromStdString(FromCodePage(s.View(), encoding));
}

QString ShortMessage(const std::string &prefix, const TShortString &tail, TTextEncoding encoding)
{
    return QString::fromStdString(ShortMessageText(prefix, tail, encoding));
}
