// The language of the game's texts and the catalogues that carry it.
#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <QtGlobal>

namespace mirelo::platform {

namespace {
// Keeps the language of the run and loads its catalogues. gLanguage is the shared state: it points
// into kLanguages and is never null, so programLanguage() works before a choice is made.
// setProgramLanguage() moves only this pointer and installTranslations() only adds translators, so
// choosing a language takes both calls.
const Language* gLanguage = &kLanguages[0];

// The catalogues live as long as the application: the translators are its children.
bool load(const QString& name, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
}  // namespace

std::span<const Language> languages() { return kLanguages; }
const Language& defaultLanguage() { return kLanguages[0]; }

std::optional<Language> languageNamed(const QString& code) {
    for (const Language& language : kLanguages)
        if (code.compare(QLatin1String(language.code), Qt::CaseInsensitive) == 0) return language;
    return std::nullopt;
}

QString languageCode(const Language& language) { return QLatin1String(language.code); }

QString languageCodes() {
    QStringList codes;
    for (const Language& language : kLanguages) codes << QLatin1String(language.code);
    return codes.join(QLatin1String(" or "));
}

void setProgramLanguage(const Language& language) {
    // Stores the table row's address, not the argument's, so a caller may pass a short-lived copy
    // such as languageNamed() returns. A code without a row leaves the language as it was.
    for (const Language& row : kLanguages)
        if (row == language) gLanguage = &row;
}
const Language& programLanguage() { return *gLanguage; }

bool installTranslations(const Language& language, const QString& folder) {
    bool loaded = true;
    if (*language.qtCatalogue)
        loaded = load(QLatin1String(language.qtCatalogue),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) && loaded;
    // load() stands before && so that the game's catalogue is tried even when Qt's failed. An
    // empty name is skipped and counts as success.
    if (*language.catalogue) loaded = load(QLatin1String(language.catalogue), folder) && loaded;
    return loaded;
}

}  // namespace mirelo::platform
