// The error numbers and the one error text of the program.
#include "platform/errors.h"

namespace mirelo::shell {

namespace {
struct ErrorText {
    int number;
    const char* description;
};
constexpr ErrorText kErrors[] = {
    {kErrOverflow, "オーバーフローしました。"},
    {kErrOutOfMemory, "メモリが不足しています。"},
    {kErrFileNotFound, "ファイルが見つかりません。"},
    {kErrDeviceIo, "デバイス I/O エラーです。"},
    {kErrBadRecordLength, "レコード長が不正です。"},
    {kErrDiskFull, "ディスクの空き容量が不足しています。"},
    {kErrPastEndOfFile, "ファイルの終わりを越えて読み込もうとしました。"},
    {kErrTooManyFiles, "ファイルが多すぎます。"},
    {kErrPermissionDenied, "書き込みできません。"},
    {kErrPathAccess, "パス名またはファイル名が無効です。"},
    {kErrInvalidPicture, "ピクチャが不正です。"},
};
}  // namespace

QString errorDescription(int number) {
    for (const ErrorText& e : kErrors)
        if (e.number == number) return QString::fromUtf8(e.description);
    return QStringLiteral("アプリケーション定義エラーです。");
}

QString errorMessageText(int number) {
    QString text = QString::fromUtf8("エラー番号 ");
    if (number >= 0) text += QLatin1Char(' ');
    text += QString::number(number);
    text += QLatin1Char('\r');
    text += errorDescription(number);
    return text;
}

}  // namespace mirelo::shell
