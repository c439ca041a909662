// The player's options file: read with every check a damaged file needs, written whole or not at all.
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mirelo::platform {

namespace {

struct Switch {
    const char* name;
    bool Options::*field;
};
const Switch kSwitches[] = {
    {"colourMarks", &Options::colourMarks},
    {"highContrast", &Options::highContrast},
    {"pauseOnFocusLoss", &Options::pauseOnFocusLoss},
    {"showPaused", &Options::showPaused},
};
// The names of the actions in the file, in the order of KeyAction.
const char* const kActionNames[kKeyActionCount] = {"left", "right", "swap", "pause"};

// A truth value as this program writes it; anything else marks the file damaged.
bool readSwitch(const QVariant& v, bool* out) {
    const QString s = v.toString();
    if (s == QLatin1String("true")) *out = true;
    else if (s == QLatin1String("false")) *out = false;
    else return false;
    return true;
}

// Reads one action's key; false when what is there is not a key this program would write.
bool readBinding(QSettings& s, const char* action, KeyBinding* out) {
    s.beginGroup(QLatin1String(action));
    const bool present = s.contains(QStringLiteral("scanCode")) || s.contains(QStringLiteral("key"));
    bool ok = true;
    if (present) {
        bool okScan = false, okKey = false;
        const qulonglong scan = s.value(QStringLiteral("scanCode"), 0).toString().toULongLong(&okScan);
        const int key = s.value(QStringLiteral("key"), 0).toString().toInt(&okKey);
        out->scanCode = static_cast<quint32>(scan);
        out->key = key;
        out->label = s.value(QStringLiteral("label")).toString();
        // X keycodes run to 255, xkb's to 0xffff at most; Qt's keys are positive.
        ok = okScan && okKey && scan <= 0xffff && key >= 0 && !out->isDefault();
    }
    s.endGroup();
    return ok;
}

SettingsRead problem(const QString& why) { return {Options{}, why}; }

}  // namespace

QString settingsFilePath() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = qEnvironmentVariable("HOME");
    QString base;
    if (QDir::isAbsolutePath(configHome))
        base = configHome;
    else if (QDir::isAbsolutePath(home))
        base = home + QLatin1String("/.config");
    else
        return {};
    return QDir::cleanPath(base + QLatin1String("/mirelo/mirelo.conf"));
}

SettingsRead readSettings(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};  // none yet: the defaults, quietly
    // Only a plain file is opened: a pipe would hold the start until something writes to it.
    if (!info.isFile()) return problem(QStringLiteral("not a plain file"));
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) return problem(probe.errorString());
        // QSettings takes a file of any length whole; an options file is a few hundred bytes.
        if (probe.size() > 64 * 1024) return problem(QStringLiteral("damaged (too large)"));
    }
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) return problem(QStringLiteral("damaged"));
    bool okVersion = false;
    const int version = s.value(QStringLiteral("version")).toString().toInt(&okVersion);
    if (!okVersion || version < 1) return problem(QStringLiteral("damaged (no version)"));
    if (version > kSettingsVersion)
        return problem(QStringLiteral("written by a later version (%1)").arg(version));
    Options o;
    for (const Switch& sw : kSwitches) {
        const QString name = QLatin1String(sw.name);
        if (s.contains(name) && !readSwitch(s.value(name), &(o.*sw.field)))
            return problem(QStringLiteral("damaged (%1)").arg(name));
    }
    s.beginGroup(QStringLiteral("keys"));
    for (int a = 0; a < kKeyActionCount; ++a)
        if (!readBinding(s, kActionNames[a], &o.keys[static_cast<size_t>(a)])) {
            s.endGroup();
            return problem(QStringLiteral("damaged (keys/%1)").arg(QLatin1String(kActionNames[a])));
        }
    s.endGroup();
    // Two actions on one key would make one of them unreachable.
    for (int a = 0; a < kKeyActionCount; ++a)
        for (int b = a + 1; b < kKeyActionCount; ++b) {
            const KeyBinding& x = o.keys[static_cast<size_t>(a)];
            const KeyBinding& y = o.keys[static_cast<size_t>(b)];
            if (!x.isDefault() && x.scanCode == y.scanCode && x.key == y.key)
                return problem(QStringLiteral("damaged (one key for two actions)"));
        }
    return {o, {}};
}

bool writeSettings(const QString& path, const Options& options, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no configuration folder (no HOME)"));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot make the folder %1").arg(info.absolutePath()));
    // The new file is written beside the old one, then put in its place in one rename: a
    // crash or a full disk leaves the old file or the new one, never a part of either.
    const QString fresh = path + QLatin1String(".new");
    QFile::remove(fresh);
    {
        QSettings s(fresh, QSettings::IniFormat);
        s.setValue(QStringLiteral("version"), kSettingsVersion);
        for (const Switch& sw : kSwitches)
            s.setValue(QLatin1String(sw.name),
                       QLatin1String(options.*sw.field ? "true" : "false"));
        s.beginGroup(QStringLiteral("keys"));
        for (int a = 0; a < kKeyActionCount; ++a) {
            const KeyBinding& b = options.keys[static_cast<size_t>(a)];
            if (b.isDefault()) continue;
            s.beginGroup(QLatin1String(kActionNames[a]));
            s.setValue(QStringLiteral("scanCode"), QString::number(b.scanCode));
            s.setValue(QStringLiteral("key"), QString::number(b.key));
            s.setValue(QStringLiteral("label"), b.label);
            s.endGroup();
        }
        s.endGroup();
        s.sync();
        if (s.status() != QSettings::NoError) {
            QFile::remove(fresh);
            return fail(QStringLiteral("cannot write %1").arg(fresh));
        }
    }
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(fresh);
        return fail(QStringLiteral("cannot replace %1: %2").arg(path, why));
    }
    return true;
}

void OptionsStore::load(const QString& path) {
    path_ = path.isEmpty() ? settingsFilePath() : path;
    const SettingsRead read = readSettings(path_);
    options_ = read.options;
    if (!read.problem.isEmpty())
        std::fprintf(stderr, "mirelo: the settings file %s: %s; the defaults are used\n",
                     qPrintable(path_), qPrintable(read.problem));
    emit changed();
}

bool OptionsStore::change(const Options& options, QString* error) {
    options_ = options;
    emit changed();
    if (path_.isEmpty()) path_ = settingsFilePath();
    return writeSettings(path_, options_, error);
}

void OptionsStore::setWithoutSaving(const Options& options) {
    options_ = options;
    emit changed();
}

OptionsStore& programOptions() {
    static OptionsStore* store = new OptionsStore;  // lives to the process's end, as Qt's objects
    return *store;
}

}  // namespace mirelo::platform
