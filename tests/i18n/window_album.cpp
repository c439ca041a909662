// The window album: starts as the game starts (its command line, language and fonts), then
// shows every window, menu and message box the player can meet, saves each as a PNG in the
// folder named first on the command line and checks its texts. The locale and language tests
// compare the albums of several runs; a person looks at the pictures.
//   mirelo_window_album FOLDER [--expect ja|en] [mirelo's options]
// Ends with 0 when every check held, 1 with the failures on standard error otherwise.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/command_line.h"
#include "platform/desktop.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "tests/mainfrm/support.h"
#include "tools/mirelo-help/help_viewer.h"
#include "windows/frmver.h"
#include "windows/mainfrm_layout.h"
#include "windows/message_boxes.h"
#include "windows/rank.h"
#include "windows/splashform.h"
#include "windows/window_routines.h"

namespace {

using mirelo::windows::MenuGroup;

QString gFolder;
QString gExpect;  // "ja", "en" or empty (pictures only)
QStringList gFailures;
QStringList gTexts;

void fail(const QString& what) { gFailures << what; }

bool hasJapanese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x3000) return true;
    return false;
}

// Records a text the player sees; in English none may be Japanese.
void seen(const QString& window, const QString& text) {
    if (text.isEmpty()) return;
    gTexts << window + QLatin1Char('\t') + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (gExpect == QLatin1String("en") && hasJapanese(text))
        fail(QStringLiteral("%1: Japanese text in English: %2").arg(window, text));
}

void save(QWidget& widget, const QString& name) {
    const QString path = QDir(gFolder).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) fail(QStringLiteral("cannot save ") + path);
}

QString plain(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&'));
}

// The labels and buttons of a window: seen, and each button's caption inside the button.
void checkChildren(QWidget& window, const QString& name) {
    seen(name, window.windowTitle());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window)) seen(name, label->text());
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        seen(name, button->text());
        // The caption with the room the style keeps at each side (as a Windows button has).
        const int needed = button->fontMetrics().horizontalAdvance(plain(button->text())) + 8;
        if (needed > button->width())
            fail(QStringLiteral("%1: \"%2\" needs %3 pixels, the button has %4")
                     .arg(name, button->text())
                     .arg(needed)
                     .arg(button->width()));
    }
}

// Runs `open`, which opens a message box (modal to the program, returning at once); the box is
// saved, its texts seen, then dismissed as Cancel or Esc would.
void modalBox(const QString& name, const std::function<void()>& open,
              const std::function<void(QMessageBox&)>& check = {}) {
    open();
    QApplication::processEvents();
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible())
            box = candidate;
    if (!box) {
        fail(name + QStringLiteral(": no message box came up"));
        return;
    }
    checkChildren(*box, name);
    if (check) check(*box);
    save(*box, name);
    box->reject();
    QApplication::processEvents();
}

void album(mirelo::test::Rig& rig) {
    using namespace mirelo;
    using namespace mirelo::core;
    Ranking ranking{};
    const char* names[5] = {"Mashira", "Kiki", "Goro", "Momo", "Sarukichi"};
    for (int i = 0; i < 5; ++i) {
        ranking[static_cast<size_t>(i)].Name = names[i];
        ranking[static_cast<size_t>(i)].Score = 12000 - 2500 * i;
        ranking[static_cast<size_t>(i)].Level = static_cast<int16_t>(5 - i);
    }

    windows::SplashForm splash(ranking);
    splash.show();
    checkChildren(splash, QStringLiteral("title"));
    save(splash, QStringLiteral("title"));
    splash.hide();

    // The game window with its menu bar; each menu opened under it.
    rig.frm->show();
    QApplication::processEvents();
    checkChildren(*rig.frm, QStringLiteral("game"));
    save(*rig.frm, QStringLiteral("game"));
    auto* bar = rig.frm->findChild<QMenuBar*>();
    if (!bar) {
        fail(QStringLiteral("game: no menu bar"));
        return;
    }
    int menuNumber = 0;
    for (QAction* title : bar->actions()) {
        seen(QStringLiteral("menu bar"), title->text());
        if (bar->actionGeometry(title).right() >= bar->width())
            fail(QStringLiteral("menu bar: \"%1\" runs past the window").arg(title->text()));
        QMenu* menu = title->menu();
        if (!menu) continue;
        std::function<void(QMenu*, const QString&)> open = [&](QMenu* m, const QString& name) {
            m->popup(rig.frm->mapToGlobal(QPoint(0, bar->height())));
            QApplication::processEvents();
            for (QAction* item : m->actions()) {
                seen(name, item->text());
                if (item->menu()) open(item->menu(), name + QStringLiteral("-sub"));
            }
            save(*m, name);
            m->hide();
        };
        open(menu, QStringLiteral("menu-%1").arg(++menuNumber));
    }

    modalBox(QStringLiteral("level-question"), [&rig] { rig.trigger(MenuGroup::mnu_4, 3); },
             [](QMessageBox& box) {
                 const QString cancel = box.button(QMessageBox::Cancel)->text();
                 const QString want = gExpect == QLatin1String("ja")
                                          ? QString::fromUtf8("キャンセル")
                                          : QStringLiteral("&Cancel");
                 if (!gExpect.isEmpty() && cancel != want && plain(cancel) != plain(want))
                     fail(QStringLiteral("level question: Cancel reads \"%1\"").arg(cancel));
             });
    modalBox(QStringLiteral("background-missing"),
             [&rig] { rig.trigger(MenuGroup::mnu_2, 1); });
    modalBox(
        QStringLiteral("error"),
        [] { windows::showRankingError(nullptr, 53, QStringLiteral("/home/player/Mirelo.Rnk")); },
        [](QMessageBox& box) {
            // Room for the caption beside a title bar's buttons: a desktop cut the narrow box's
            // "Mirelo" to "M…".
            constexpr int kTitleRoom = 320;
            if (gExpect == QLatin1String("en") && box.width() < kTitleRoom)
                fail(QStringLiteral("error: the box is %1 pixels wide, less than %2")
                         .arg(box.width())
                         .arg(kTitleRoom));
        });
    rig.frm->hide();

    windows::Rank view(ranking);
    view.show();
    checkChildren(view, QStringLiteral("hiscore"));
    save(view, QStringLiteral("hiscore"));
    view.hide();

    windows::Rank entry(ranking);
    entry.placeNameBox(2);
    entry.show();
    checkChildren(entry, QStringLiteral("hiscore-entry"));
    seen(QStringLiteral("hiscore-entry"), entry.nameBox()->text());
    save(entry, QStringLiteral("hiscore-entry"));
    // The name box's own menu (Qt's strings).
    std::unique_ptr<QMenu> context(entry.nameBox()->createStandardContextMenu());
    context->popup(entry.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    QStringList items;
    for (QAction* item : context->actions()) {
        seen(QStringLiteral("name-menu"), item->text());
        if (!item->isSeparator()) items << item->text().section(QLatin1Char('\t'), 0, 0);
    }
    save(*context, QStringLiteral("name-menu"));
    context->hide();
    if (gExpect == QLatin1String("ja") && !items.contains(QString::fromUtf8("元に戻す(&U)")))
        fail(QStringLiteral("name box menu not in Japanese: ") + items.join(QLatin1Char('|')));
    entry.hide();

    windows::FrmVer version;
    version.show();
    checkChildren(version, QStringLiteral("version"));
    save(version, QStringLiteral("version"));
    version.hide();

    tools::help::HelpViewer viewer;
    if (!viewer.openFile(platform::ProgramFiles::running().helpFile()))
        fail(QStringLiteral("help: ") + viewer.problem());
    viewer.show();
    QApplication::processEvents();
    seen(QStringLiteral("help"), viewer.windowTitle());
    seen(QStringLiteral("help"), viewer.browser()->toPlainText());
    save(viewer, QStringLiteral("help"));
    viewer.openFile(QStringLiteral("/nonexistent/Mirelo.hlp"));
    seen(QStringLiteral("help-missing"), viewer.windowTitle());
    seen(QStringLiteral("help-missing"), viewer.browser()->toPlainText());
    save(viewer, QStringLiteral("help-missing"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments = mirelo::app::argumentsOf(argc, argv);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: mirelo_window_album FOLDER [--expect ja|en] [options]\n");
        return 2;
    }
    gFolder = arguments.takeAt(1);
    if (arguments.size() > 2 && arguments[1] == QLatin1String("--expect")) {
        gExpect = arguments[2];
        arguments.remove(1, 2);
    }
    // As the game itself starts.
    mirelo::app::StartOptions options;
    arguments[0] = QStringLiteral("mirelo");
    if (const auto status = mirelo::app::parseCommandLine(arguments, options)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    mirelo::platform::beforeApplication();
    mirelo::platform::setProgramLanguage(options.language);
    QApplication application(argc, argv);
    mirelo::platform::installTranslations(
        options.language, mirelo::platform::ProgramFiles::running().translationsFolder());
    mirelo::windows::installFontSubstitutions();
    QDir().mkpath(gFolder);
    // Which locale the run had, so that a test can tell its locale took.
    std::printf("locale: %s\n", qPrintable(QLocale::system().name()));
    {
        mirelo::test::Rig rig;
        album(rig);
    }
    QFile texts(QDir(gFolder).filePath(QStringLiteral("texts.txt")));
    if (texts.open(QIODevice::WriteOnly | QIODevice::Truncate))
        texts.write(gTexts.join(QLatin1Char('\n')).toUtf8() + '\n');
    for (const QString& failure : gFailures) std::fprintf(stderr, "%s\n", qPrintable(failure));
    std::printf("%lld texts, %lld failures\n", static_cast<long long>(gTexts.size()),
                static_cast<long long>(gFailures.size()));
    return gFailures.isEmpty() ? 0 : 1;
}
