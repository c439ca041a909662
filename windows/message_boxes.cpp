// The message boxes of the program's file, picture and help failures.
#include "windows/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/background.h"
#include "platform/errors.h"
#include "platform/help.h"
#include "platform/paths.h"
#include "platform/ranking_file.h"
#include "windows/modal.h"
#include "windows/window_routines.h"

namespace mirelo::windows {

using namespace core;
using namespace platform;

namespace {

constexpr char kCaption[] = "Mirelo";
constexpr char kRankingBusyText[] = QT_TRANSLATE_NOOP(
    "RankingFile",
    "ほかのプログラムがハイスコアのファイルを使用中のため、まだ書き込めません。"
    "使用が終わりしだい書き込みます。");
// How often a save that met the lock looks again.
constexpr int kRetryMs = 250;

QMessageBox* makeBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                     QMessageBox::StandardButtons buttons, Answered answered) {
    auto* box = new QMessageBox(icon, QString::fromLatin1(kCaption), text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to the whole program, as the program's boxes have always been.
    box->setWindowModality(Qt::ApplicationModal);
    // A box keeps the size of its text: no maximise button in any decoration.
    box->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    keepWithParent(*box, parent);
    QObject::connect(box, &QDialog::finished, box, [box, answered](int result) {
        QAbstractButton* clicked = box->clickedButton();
        const int button = clicked ? static_cast<int>(box->standardButton(clicked)) : result;
        if (answered) answered(button);
    });
    return box;
}

// The saves that met the lock: tried again until the lock comes free or the table goes.
struct Retry {
    QPointer<QTimer> timer;
    Ranking* ranking = nullptr;
    bool quiet = false;
};
Retry& retry() {
    static Retry r;
    return r;
}

void retryNow() {
    Retry& r = retry();
    if (!r.ranking) return;
    RankingFile& file = programRankingFile(*r.ranking);
    const int e = file.save(*r.ranking);
    if (e == kRankingBusy) return;
    const bool quiet = r.quiet;
    const QString path = file.path();
    stopRankingRetries();
    if (e != 0 && !quiet) showRankingError(nullptr, e, path);
}

void retryWhileBusy(Ranking& ranking, bool quiet) {
    Retry& r = retry();
    r.ranking = &ranking;
    r.quiet = quiet;
    if (!r.timer) {
        r.timer = new QTimer(qApp);
        r.timer->setInterval(kRetryMs);
        QObject::connect(r.timer, &QTimer::timeout, r.timer, &retryNow);
    }
    r.timer->start();
}

int save(Ranking& ranking, QWidget* parent, bool quiet, std::function<void()> answered) {
    RankingFile& file = programRankingFile(ranking);
    const int e = file.save(ranking);
    if (e == 0) stopRankingRetries();
    if (e == kRankingBusy) {
        // Said once while the lock stays taken, however many saves meet it.
        const bool alreadySaid = rankingSaveWaiting();
        retryWhileBusy(ranking, quiet);
        if (!quiet && !alreadySaid) {
            openMessage(parent, QMessageBox::Information, QCoreApplication::translate("RankingFile", kRankingBusyText),
                        QMessageBox::Ok, [answered](int) {
                            if (answered) answered();
                        });
            return e;
        }
    } else if (e != 0 && !quiet) {
        showRankingError(parent, e, file.path(), answered);
        return e;
    }
    if (answered) answered();
    return e;
}

}  // namespace

QMessageBox* openMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                         QMessageBox::StandardButtons buttons, Answered answered) {
    QMessageBox* box = makeBox(parent, icon, text, buttons, std::move(answered));
    showOverParent(*box, parent);
    return box;
}

QMessageBox* openMessageOver(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons, Answered answered) {
    QMessageBox* box = makeBox(nullptr, icon, text, buttons, std::move(answered));
    if (owner && owner->isVisible()) {
        // Where a child box would stand: centred over the owner's frame. On Wayland the program
        // knows neither where the owner stands nor how to place the box: the compositor places
        // it, over its transient parent (keepWithParent).
        if (windowsPlaceThemselves()) {
            box->adjustSize();
            const QRect frame = owner->window()->frameGeometry();
            QRect at(QPoint(0, 0), box->sizeHint());
            at.moveCenter(frame.center());
            box->move(at.topLeft());
        }
        keepWithParent(*box, owner);
    }
    box->show();
    return box;
}

namespace {
// The error text as a box shows it: a CR alone does not break a line in a Qt label, so the
// break the CR stands for; then what the language adds about the file.
QString shownError(int number, const QString& detail) {
    QString shown = errorMessageText(number);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown + detail;
}
}  // namespace

void showErrorMessage(QWidget* parent, int number, std::function<void()> answered) {
    openMessage(parent, QMessageBox::NoIcon, shownError(number, {}), QMessageBox::Ok,
                [answered](int) {
                    if (answered) answered();
                });
}

void showRankingError(QWidget* parent, int number, const QString& path,
                      std::function<void()> answered) {
    openMessage(parent, QMessageBox::NoIcon,
                shownError(number, errorDetailText(number, FailedFile::Ranking, path)),
                QMessageBox::Ok, [answered](int) {
                    if (answered) answered();
                });
}

void showBackgroundError(QWidget* window, int error) {
    if (error == kErrFileNotFound) {
        openMessageOver(window, QMessageBox::NoIcon,
                        backgroundMissingText(ProgramFiles::running().backgroundFolder()),
                        QMessageBox::Ok);
        return;
    }
    const QString path =
        ProgramFiles::running().backgroundFolder() + QLatin1String(kBackPicFileName);
    openMessageOver(window, QMessageBox::NoIcon,
                    shownError(error, errorDetailText(error, FailedFile::Background, path)),
                    QMessageBox::Ok);
}

bool openHelpFile(QWidget* parent, const QString& helpFile) {
    QString whyNot;
    if (startHelpViewer(helpFile, &whyNot)) return true;
    openMessage(parent, QMessageBox::Warning, helpFailureText(whyNot), QMessageBox::Ok);
    return false;
}

bool openHelpContents(QWidget* parent) {
    return openHelpFile(parent, ProgramFiles::running().helpFile());
}

void loadRanking(Ranking& ranking, QWidget* parent) {
    // Every load starts this run's record of the file afresh.
    stopRankingRetries();
    RankingFile& file = programRankingFile(ranking);
    file = RankingFile(rankingFilePath());
    if (int e = file.load(ranking); e != 0) showRankingError(parent, e, file.path());
}

int saveRanking(Ranking& ranking, QWidget* parent, std::function<void()> answered) {
    return save(ranking, parent, false, std::move(answered));
}

int saveRankingQuietly(Ranking& ranking) { return save(ranking, nullptr, true, {}); }

bool rankingSaveWaiting() {
    const Retry& r = retry();
    return r.timer && r.timer->isActive();
}

void stopRankingRetries() {
    Retry& r = retry();
    if (r.timer) r.timer->stop();
    r.ranking = nullptr;
}

}  // namespace mirelo::windows
