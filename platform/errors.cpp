// The error numbers and the one error text of the program.
#include "platform/errors.h"

#include <QCoreApplication>

#include "platform/language.h"

namespace mirelo::platform {

namespace {
// Turns an error number into the texts an error box shows, from two constant tables searched row
// by row. errorMessageText() joins the number and the description it gets from errorDescription();
// errorDetailText() builds a separate text from the file's path and the advice chosen by file and
// number together. The tables hold the Japanese source texts and translation happens at each call,
// so the result follows the translators installed at that moment.
struct ErrorText {
    int number;
    const char* description;
};
// The context given to QT_TRANSLATE_NOOP has to stay the same as the one errorDescription() passes
// to translate(); with another, the lookup finds no translation and the Japanese text comes back.
constexpr ErrorText kErrors[] = {
    {kErrOverflow, QT_TRANSLATE_NOOP("Errors", "オーバーフローしました。")},
    {kErrOutOfMemory, QT_TRANSLATE_NOOP("Errors", "メモリが不足しています。")},
    {kErrFileNotFound, QT_TRANSLATE_NOOP("Errors", "ファイルが見つかりません。")},
    {kErrDeviceIo, QT_TRANSLATE_NOOP("Errors", "デバイス I/O エラーです。")},
    {kErrBadRecordLength, QT_TRANSLATE_NOOP("Errors", "レコード長が不正です。")},
    {kErrDiskFull, QT_TRANSLATE_NOOP("Errors", "ディスクの空き容量が不足しています。")},
    {kErrPastEndOfFile, QT_TRANSLATE_NOOP("Errors", "ファイルの終わりを越えて読み込もうとしました。")},
    {kErrTooManyFiles, QT_TRANSLATE_NOOP("Errors", "ファイルが多すぎます。")},
    {kErrPermissionDenied, QT_TRANSLATE_NOOP("Errors", "書き込みできません。")},
    {kErrPathAccess, QT_TRANSLATE_NOOP("Errors", "パス名またはファイル名が無効です。")},
    {kErrInvalidPicture, QT_TRANSLATE_NOOP("Errors", "ピクチャが不正です。")},
};
// What the player can do about a failure, by file and number. Every failure of the ranking file
// leaves the game playing with the table it holds.
struct Advice {
    FailedFile file;
    int number;
    const char* text;
};
// The same number can need different advice: 7 on the ranking file says to close other programs,
// on the background to use a smaller picture.
constexpr Advice kAdvice[] = {
    {FailedFile::Ranking, kErrFileNotFound,
     QT_TRANSLATE_NOOP("Errors", "ハイスコアは空のまま始まります。このファイルはハイスコアを保存するときに作られます。")},
    {FailedFile::Ranking, kErrOverflow,
     QT_TRANSLATE_NOOP("Errors", "読めたところまでのハイスコアで続けます。保存するとき、このファイルは名前に .bak をつけて残されます。")},
    {FailedFile::Ranking, kErrBadRecordLength,
     QT_TRANSLATE_NOOP("Errors", "読めたところまでのハイスコアで続けます。保存するとき、このファイルは名前に .bak をつけて残されます。")},
    {FailedFile::Ranking, kErrPastEndOfFile,
     QT_TRANSLATE_NOOP("Errors", "読めたところまでのハイスコアで続けます。保存するとき、このファイルは名前に .bak をつけて残されます。")},
    {FailedFile::Ranking, kErrPermissionDenied,
     QT_TRANSLATE_NOOP("Errors", "このファイルとフォルダに読み書きできるようにするか、別のフォルダからゲームを起動してください。")},
    {FailedFile::Ranking, kErrPathAccess,
     QT_TRANSLATE_NOOP("Errors", "この名前のものはふつうのファイルではありません（フォルダ、デバイス、切れたリンクなど）。よそへ移すか、別のフォルダからゲームを起動してください。")},
    {FailedFile::Ranking, kErrDiskFull,
     QT_TRANSLATE_NOOP("Errors", "ディスクの空きを作ってください。")},
    {FailedFile::Ranking, kErrDeviceIo,
     QT_TRANSLATE_NOOP("Errors", "このファイルのあるディスクを確かめてください。")},
    {FailedFile::Ranking, kErrTooManyFiles,
     QT_TRANSLATE_NOOP("Errors", "ほかのプログラムをいくつか終了してください。")},
    {FailedFile::Ranking, kErrOutOfMemory,
     QT_TRANSLATE_NOOP("Errors", "ほかのプログラムをいくつか終了してください。")},
    {FailedFile::Background, kErrInvalidPicture,
     QT_TRANSLATE_NOOP("Errors", "背景の画像は BMP、PNG か JPEG で、この名前で保存してください。")},
    {FailedFile::Background, kErrOutOfMemory,
     QT_TRANSLATE_NOOP("Errors", "もっと小さな画像を使ってください。")},
    {FailedFile::Background, kErrPermissionDenied,
     QT_TRANSLATE_NOOP("Errors", "このファイルを読めるようにしてください。")},
    {FailedFile::Background, kErrPathAccess,
     QT_TRANSLATE_NOOP("Errors", "この名前のものはふつうのファイルではありません。画像をふつうのファイルとして置いてください。")},
    {FailedFile::Background, kErrDeviceIo,
     QT_TRANSLATE_NOOP("Errors", "このファイルを読み終えられませんでした。画像を保存しなおしてください。")},
    {FailedFile::Background, kErrTooManyFiles,
     QT_TRANSLATE_NOOP("Errors", "ほかのプログラムをいくつか終了してください。")},
};
}  // namespace

QString errorDescription(int number) {
    for (const ErrorText& e : kErrors)
        if (e.number == number) return QCoreApplication::translate("Errors", e.description);
    // A number without a row, such as 5, gets this general text.
    return QCoreApplication::translate("Errors", "アプリケーション定義エラーです。");
}

QString errorMessageText(int number) {
    QString text = QCoreApplication::translate("Errors", "エラー番号 ");
    // The label already ends in a blank, so in Japanese 53 comes after two blanks and -1 after
    // one, its sign taking the place of the second.
    if (number >= 0) text += QLatin1Char(' ');
    text += QString::number(number);
    // A lone CR divides number and description, while errorDetailText() uses line feeds; code that
    // splits the texts has to expect both.
    text += QLatin1Char('\r');
    text += errorDescription(number);
    return text;
}

QString errorDetailText(int number, FailedFile file, const QString& path) {
    if (!programLanguage().errorsSayWhatToDo) return {};
    // One arg() call fills in the path, so a "%1" within the path itself stays as it is.
    QString text = QStringLiteral("\n\n") +
                   QCoreApplication::translate("Errors", "ファイル: %1").arg(path);
    for (const Advice& a : kAdvice)
        if (a.file == file && a.number == number)
            return text + QLatin1Char('\n') + QCoreApplication::translate("Errors", a.text);
    // No row fits the pair, as for the background with 53: the path alone is returned.
    return text;
}

}  // namespace mirelo::platform
