#pragma once
#include "core/Messages.h"
#include "core/ShortString.h"
#include "core/TermList.h"
#include "core/TextEncoding.h"
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

class QLineEdit;
class TDictionary;

// The window's fields hold QString; entries hold short strings in their dictionary's encoding.

// Throws TTextError when the code page cannot hold a character of the text; cut after 255 bytes.
TShortString FieldToShort(const QString &text, TTextEncoding encoding);
// The text of `field` as a short string. Text the code page cannot hold is refused: the user is
// told why and nothing is given back; `refocus` gives the focus back to the field, so that the
// text can be corrected there.
std::optional<TShortString> FieldToShortOrRefuse(
    IMessages &messages, QLineEdit &field, TTextEncoding encoding, bool refocus = true);

// The same for text typed for an entry: when only the code page stands in the way, the refusal
// offers to switch the dictionary to UTF-8 (`alsoHeld`, entries the caller holds, re-encoded with
// it), and after Yes the text is taken in UTF-8.
std::optional<TShortString> FieldToShortOrSwitch(IMessages &messages, TDictionary &dictionary,
    QLineEdit &field, bool refocus = true, std::initializer_list<TTermEntry *> alsoHeld = {});

QString ShortToField(const TShortString &s, TTextEncoding encoding);

// Builds a message as a short string (cut after its 255th character) and gives it back as text.
QString ShortMessage(const std::string &prefix, const TShortString &tail, TTextEncoding encoding);
