// What the fuzz targets share: a file of their own for loaders that read from a path, and the
// error numbers a loader may give.
#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"

namespace mirelo::fuzz {

// One of the error numbers the file and picture operations give.
inline bool isKnownError(int number) {
    using namespace mirelo::platform;
    for (int known : {kErrOverflow, kErrOutOfMemory, kErrFileNotFound, kErrDeviceIo,
                      kErrBadRecordLength, kErrDiskFull, kErrPastEndOfFile, kErrTooManyFiles,
                      kErrPermissionDenied, kErrPathAccess, kErrInvalidPicture})
        if (number == known) return true;
    return false;
}

class ScratchFile {
public:
    // A fresh file in the temporary folder, named after the process so that parallel jobs
    // never share one; removed at exit.
    explicit ScratchFile(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = QStringLiteral("%1/mirelo-fuzz-%2-%3")
                    .arg(QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp"))
                    .arg(::getpid())
                    .arg(QLatin1String(name));
    }
    ~ScratchFile() { QFile::remove(path_); }

    // The file holding exactly these bytes.
    const QString& write(const uint8_t* data, size_t size) {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path_));
            std::abort();
        }
        return path_;
    }
    QString sibling(const char* suffix) const { return path_ + QLatin1String(suffix); }

private:
    QString path_;
};

}  // namespace mirelo::fuzz
