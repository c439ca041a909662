// The message boxes of the program's file, picture and help failures.
#include "windows/message_boxes.h"

#include <QMessageBox>

#include "platform/background.h"
#include "platform/errors.h"
#include "platform/help.h"
#include "platform/paths.h"
#include "platform/ranking_file.h"
#include "windows/modal.h"

namespace mirelo::shell {

void showErrorMessage(QWidget* parent, int number) {
    // A CR alone does not break a line in a Qt label; show the break the CR stands for.
    QString shown = errorMessageText(number);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mirelo"), shown, QMessageBox::Ok, parent);
    keepWithParent(box, parent);
    box.exec();
}

void showBackgroundError(QWidget* parent, int error) {
    if (error == kErrFileNotFound) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mirelo"), backgroundMissingText(),
                        QMessageBox::Ok, parent);
        keepWithParent(box, parent);
        box.exec();
        return;
    }
    showErrorMessage(parent, error);
}

bool openHelpFile(QWidget* parent, const QString& helpFile) {
    QString whyNot;
    if (startHelpViewer(helpFile, &whyNot)) return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Mirelo"), helpFailureText(whyNot),
                    QMessageBox::Ok, parent);
    keepWithParent(box, parent);
    box.exec();
    return false;
}

bool openHelpContents(QWidget* parent) {
    return openHelpFile(parent, ProgramFiles::running().helpFile());
}

void loadRanking(Ranking& ranking, QWidget* parent) {
    // Every load starts this run's record of the file afresh.
    RankingFile& file = programRankingFile(ranking);
    file = RankingFile(rankingFilePath());
    if (int e = file.load(ranking); e != 0) showErrorMessage(parent, e);
}

void saveRanking(Ranking& ranking, QWidget* parent) {
    if (int e = programRankingFile(ranking).save(ranking); e != 0) showErrorMessage(parent, e);
}

}  // namespace mirelo::shell
