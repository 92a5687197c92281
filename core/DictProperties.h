#pragma once
#include "core/Messages.h"
#include "core/Errors.h"
#include "core/Fsrs.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include <initializer_list>
#include <memory>
#include <string>

class TDictionary;

// What a dictionary says about itself, kept in a small file in its folder. A folder without the
// file has the defaults, which are what every dictionary was before the file existed.
struct TDictProperties {
    std::string Language; // BCP 47 tag of the terms ("es", "ru"); "" when not set
    std::string Voice; // speech voice; "" for the language's own
    std::string MeaningLanguage; // BCP 47 tag of the meanings; "" for the desktop's
    TTextEncoding Encoding = TTextEncoding::CodePage;
    // Kept in a section of their own, and only while they differ from the defaults.
    TReviewSettings Review;

    bool operator==(const TDictProperties &o) const
    {
        return Language == o.Language && Voice == o.Voice && Encoding == o.Encoding
            && MeaningLanguage == o.MeaningLanguage && Review == o.Review;
    }
    bool operator!=(const TDictProperties &o) const { return !(*this == o); }
};

extern const char DictPropertiesFileName[];
// Section and keys of the dictionary's own values in that file.
extern const char DictPropertiesSection[];
extern const char ReviewPropertiesSection[]; // "Spaced review"

// The file is a UTF-8 INI document. Every section and key it holds is kept through a change, so
// that other data stored there (in sections of their own) survives our writes.
class TPropertiesFile final {
public:
    TPropertiesFile();
    ~TPropertiesFile();
    TPropertiesFile(const TPropertiesFile &) = delete;
    TPropertiesFile &operator=(const TPropertiesFile &) = delete;

    // False when the file is missing or unreadable (the document is then empty).
    bool Read(const std::string &path);
    bool Parse(const std::string &text);
    std::string Get(const std::string &section, const std::string &key,
        const std::string &missing = std::string()) const;
    void Set(const std::string &section, const std::string &key, const std::string &value);
    void Remove(const std::string &section, const std::string &key);
    std::string Text() const;
    // Replaces the file safely; TIOError when it cannot.
    void Write(const std::string &path) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

std::string DictPropertiesPath(const std::string &folder);
bool HasDictProperties(const std::string &folder);
// The defaults when the folder has no file (or an unreadable one).
TDictProperties ReadDictProperties(const std::string &folder);
// Writes our keys into the folder's file, keeping the rest of it. TIOError when it fails.
void WriteDictProperties(const std::string &folder, const TDictProperties &properties);
// Copies the file from one folder to another when the first has one (Save As).
void CopyDictProperties(const std::string &fromFolder, const std::string &toFolder);

// Reads the dictionary's properties from its folder (loading does this); their text encoding
// is also the text conversion's.
void LoadDictProperties(TDictionary &dictionary);
// Back to the defaults, as for a new dictionary.
void ResetDictProperties(TDictionary &dictionary);
// Stores them in the dictionary's folder and makes them its own. A change of encoding goes
// through SwitchOpenDictionaryToUtf8, not through this.
void SetDictProperties(TDictionary &dictionary, const TDictProperties &properties);

// A BCP 47 language tag such as "es", "pt-BR" or "sr-Latn"; "" is accepted as "not set".
bool IsLanguageTag(const std::string &tag);
// The name of a tag's language in the language of `displayLocale` (an ICU locale name; "" for
// the desktop's), with a capital first letter: "German" for "de", "Русский" for "ru" in Russian.
// "" when the tag is none or ICU knows no such language.
std::string LanguageName(const std::string &tag, const std::string &displayLocale = std::string());
// The desktop's language as a tag with its region ("de-AT"), from the locale ICU took from the
// environment.
std::string DesktopLanguage();
// A language's name in that language ("Deutsch" for "de", "Русский" for "ru"); "" as above.
std::string LanguageOwnName(const std::string &tag);
// The language of the open dictionary's meanings: its property, else the desktop's language
// without its region ("en").
std::string MeaningLanguageOf(const TDictProperties &properties);

// Re-encodes every entry of the open dictionary from the code page into UTF-8, saves the record
// file and the properties, and makes UTF-8 the text encoding. `alsoHeld` are copies of entries
// that callers hold (the editor's), re-encoded alike. Nothing changes when a text would not fit
// its 255 bytes in UTF-8 (TTextError) or when a write fails (TIOError).
void SwitchOpenDictionaryToUtf8(
    TDictionary &dictionary, std::initializer_list<TTermEntry *> alsoHeld = {});

// Refuses text that the open dictionary cannot hold, with the error's message. When only the code
// page stands in the way, the message offers to switch the dictionary to UTF-8; true when it was
// switched, and the caller converts the text again.
bool RefuseText(IMessages &messages, TDictionary &dictionary, const TTextError &error,
    std::initializer_list<TTermEntry *> alsoHeld = {});
extern const char SwitchToUtf8Question[];
