// The languages of the game's texts, one row each: Japanese, unless the player asks for another
// by its code.
#pragma once

#include <QString>
#include <cstring>
#include <optional>
#include <span>

namespace mirelo::platform {

// One language of the game: what names it and the files that carry it. A new language is a row
// of kLanguages, its catalogue i18n/mirelo_CODE.ts and its help assets/help/NAME.hlp.
struct Language {
    const char* code;  // "ja": what --language and MIRELO_LANGUAGE take (in any case)
    const char* name;  // in English, for the command line's help
    // The game's catalogue in the translations folder (mirelo_CODE.qm), "" for the language
    // the texts are written in.
    const char* catalogue;
    // Qt's own catalogue in Qt's translations folder, "" when Qt's strings are in it already.
    const char* qtCatalogue;
    // The help file, beside the catalogues' folder.
    const char* helpFile;
    // The error box says which file failed and what the player can do about it. Japanese keeps
    // the game's own box: the number and the description alone.
    bool errorsSayWhatToDo;

    friend bool operator==(const Language& a, const Language& b) {
        return std::strcmp(a.code, b.code) == 0;
    }
};

// The first row is the game's own language and the default.
inline constexpr Language kLanguages[] = {
    {"ja", "Japanese", "", "qtbase_ja", "Mirelo.hlp", false},
    {"en", "English", "mirelo_en", "", "Mirelo_en.hlp", true},
};
std::span<const Language> languages();
const Language& defaultLanguage();

// The environment variable that chooses the language when the command line does not.
inline constexpr char kLanguageVariable[] = "MIRELO_LANGUAGE";

// The language whose code is `code` (in any case); none for anything else.
std::optional<Language> languageNamed(const QString& code);
QString languageCode(const Language& language);
// "ja or en", for the messages that list the codes.
QString languageCodes();

// The language of this run, set once at the start; the default until then.
void setProgramLanguage(const Language& language);
const Language& programLanguage();

// Loads the catalogues of `language` into the application that exists: Qt's own (from Qt's
// translations folder) and the game's (from `folder`), those the language has. Returns false
// when a catalogue could not be loaded (the texts then stay as written).
bool installTranslations(const Language& language, const QString& folder);

}  // namespace mirelo::platform
