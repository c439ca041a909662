// The language of the game's texts: Japanese, unless the player asks for English by name.
#pragma once

#include <QString>
#include <optional>

namespace mirelo::platform {

enum class Language { Japanese, English };

// The environment variable that chooses the language when the command line does not.
inline constexpr char kLanguageVariable[] = "MIRELO_LANGUAGE";
// The game's own catalogue of a language other than Japanese, "mirelo_en.qm".
inline constexpr char kCatalogueBaseName[] = "mirelo";

// "ja" and "en" (in any case) name the two languages; anything else names none.
std::optional<Language> languageNamed(const QString& code);
QString languageCode(Language language);

// The language of this run, set once at the start; Japanese until then.
void setProgramLanguage(Language language);
Language programLanguage();

// Puts fontconfig's language, which otherwise follows the locale, at the one the windows are
// drawn for. Qt takes from it the names it gives the installed families (under a Japanese
// locale "IPAPGothic" is known only as "IPA Pゴシック", so a look-up by the first name misses
// the face) and the default face and fallbacks of its own widgets. Call before the application
// object is made.
void pinFontLanguage();

// Loads the catalogues of `language` into the application that exists: Japanese, Qt's own
// Japanese strings (from Qt's translations folder); English, the game's catalogue from
// `folder`. Returns false when a catalogue could not be loaded (the texts then stay as written).
bool installTranslations(Language language, const QString& folder);

}  // namespace mirelo::platform
