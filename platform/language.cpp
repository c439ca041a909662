// The language of the game's texts, the catalogues that carry it and fontconfig's language.
#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

namespace mirelo::platform {

namespace {
Language gLanguage = Language::Japanese;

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

std::optional<Language> languageNamed(const QString& code) {
    if (code.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0) return Language::Japanese;
    if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) return Language::English;
    return std::nullopt;
}

QString languageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ja");
}

void setProgramLanguage(Language language) { gLanguage = language; }
Language programLanguage() { return gLanguage; }

void pinFontLanguage() {
    // The look the windows were laid out in, and the one they have under the C locale.
    qputenv("FC_LANG", "en");
}

bool installTranslations(Language language, const QString& folder) {
    if (language == Language::Japanese)
        return load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return load(QLatin1String(kCatalogueBaseName) + QLatin1Char('_') + languageCode(language),
                folder);
}

}  // namespace mirelo::platform
