#pragma once
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/ShortString.h"
#include "core/TextCodec.h"
#include <QString>
#include <optional>
#include <string>

// The window's fields hold QString; entries hold code-page short strings.

// Throws TTextError when the code page cannot hold a character of the text; cut after 255 bytes.
inline TShortString FieldToShort(const QString &text)
{
    return TShortString(ToCodePage(text.toStdString()));
}

// The same for text the user typed for an entry: refused text gives nullopt after the message,
// which offers to switch a code-page dictionary to UTF-8 when that would hold the text.
inline std::optional<TShortString> AcceptField(const QString &text)
{
    for (;;) {
        try {
            return FieldToShort(text);
        } catch (const TTextError &e) {
            if (!RefuseText(e))
                return std::nullopt;
        }
    }
}

inline QString ShortToField(const TShortString &s)
{
    return QString::fromStdString(FromCodePage(s.View()));
}

// Builds a message as a short string (cut after its 255th character) and gives it back as text.
inline QString ShortMessage(const std::string &prefix, const TShortString &tail)
{
    return QString::fromStdString(ShortMessageText(prefix, tail));
}
