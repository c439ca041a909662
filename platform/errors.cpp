// The error numbers and the one error text of the program.
#include "platform/errors.h"

#include <QCoreApplication>

namespace mirelo::platform {

namespace {
struct ErrorText {
    int number;
    const char* description;
};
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
}  // namespace

QString errorDescription(int number) {
    for (const ErrorText& e : kErrors)
        if (e.number == number) return QCoreApplication::translate("Errors", e.description);
    return QCoreApplication::translate("Errors", "アプリケーション定義エラーです。");
}

QString errorMessageText(int number) {
    QString text = QCoreApplication::translate("Errors", "エラー番号 ");
    if (number >= 0) text += QLatin1Char(' ');
    text += QString::number(number);
    text += QLatin1Char('\r');
    text += errorDescription(number);
    return text;
}

}  // namespace mirelo::platform
