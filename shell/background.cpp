// The background picture "BackPic.bmp": read safely from any file, fitted to its rectangle.
#include "shell/background.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QtEndian>

#include "shell/error_message.h"

namespace mirelo::shell {

namespace {

constexpr qint64 kBytesPerPixel = 4;  // every picture ends up as 32-bit pixels
constexpr qint64 kJpegTailSearch = 4096;

quint32 le32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// What a Windows bitmap's headers claim.
struct BitmapClaim {
    qint64 width = 0, height = 0, bitCount = 0, compression = 0, sizeImage = 0, offBits = 0;
    qint64 infoSize = 0, fileSize = 0;
};

// Reads the two headers of a file that starts with "BM"; false when they are cut short.
bool readBitmapClaim(const QString& path, BitmapClaim& claim) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    claim.fileSize = file.size();
    const QByteArray head = file.read(14 + 40);
    if (head.size() < 14 + 12) return false;
    claim.offBits = le32(head, 10);
    claim.infoSize = le32(head, 14);
    if (claim.infoSize == 12) {
        claim.width = le16(head, 18);
        claim.height = le16(head, 20);
        claim.bitCount = le16(head, 24);
        return true;
    }
    if (head.size() < 14 + 40) return false;
    claim.width = static_cast<qint32>(le32(head, 18));
    claim.height = static_cast<qint32>(le32(head, 22));
    if (claim.height < 0) claim.height = -claim.height;  // rows stored top-down
    claim.bitCount = le16(head, 28);
    claim.compression = le32(head, 30);
    claim.sizeImage = le32(head, 34);
    return true;
}

bool tooLarge(qint64 width, qint64 height) {
    return width > kBackPicMaxSide || height > kBackPicMaxSide ||
           width * height * kBytesPerPixel > qint64(kBackPicAllocationLimitMb) * 1024 * 1024;
}

// A Windows bitmap must hold all the pixel rows its header promises: the decoder would otherwise
// hand back a picture with rows it never read.
bool bitmapComplete(const BitmapClaim& c) {
    if (c.width <= 0 || c.height == 0 || c.bitCount == 0) return false;
    if (c.offBits < 14 + c.infoSize || c.offBits > c.fileSize) return false;
    constexpr qint64 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;
    const qint64 data = c.fileSize - c.offBits;
    if (c.compression == kRgb || c.compression == kBitfields || c.compression == kAlphaBitfields)
        return data >= ((c.width * c.bitCount + 31) / 32) * 4 * c.height;
    if (c.compression == kRle8 || c.compression == kRle4) return c.sizeImage == 0 || data >= c.sizeImage;
    return true;
}

// A JPEG file ends with its end-of-image marker; a cut file lacks it.
bool jpegComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    const qint64 tail = qMin(size, kJpegTailSearch);
    if (!file.seek(size - tail)) return false;
    const QByteArray end = file.read(tail);
    return end.contains(QByteArrayLiteral("\xFF\xD9"));
}

}  // namespace

int loadBackgroundPicture(const QString& path, QImage& image) {
    image = QImage();
    const QFileInfo info(path);
    if (!info.exists()) return kErrFileNotFound;
    if (info.isDir()) return kErrPathAccess;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::PermissionsError ? kErrPermissionDenied : kErrPathAccess;
    if (file.size() == 0) return kErrInvalidPicture;

    // Refuse a picture too large to hold, or cut short, before a single pixel is decoded.
    if (file.peek(2) == QByteArrayLiteral("BM")) {
        BitmapClaim claim;
        if (!readBitmapClaim(path, claim)) return kErrInvalidPicture;
        if (tooLarge(claim.width, claim.height)) return kErrOutOfMemory;
        if (!bitmapComplete(claim)) return kErrInvalidPicture;
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(kBackPicAllocationLimitMb);
    if (!reader.canRead()) return kErrInvalidPicture;
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        if (claimed.isEmpty()) return kErrInvalidPicture;
        if (tooLarge(claimed.width(), claimed.height())) return kErrOutOfMemory;
    }
    if (reader.format() == "jpeg" && !jpegComplete(path)) return kErrInvalidPicture;

    QImage read = reader.read();
    if (read.isNull())
        return reader.error() == QImageReader::DeviceError ? kErrDeviceIo : kErrInvalidPicture;
    if (read.width() > kBackPicMaxSide || read.height() > kBackPicMaxSide) return kErrOutOfMemory;
    image = std::move(read);
    return 0;
}

QString backgroundMissingText() {
    return QString::fromUtf8(
        "背景にしたい画像を\"BackPic.bmp\"というファイルにして\"Mirelo10.exe\"と同じフォルダに入れると"
        "背景が変えられます。");
}

void showBackgroundError(QWidget* parent, int error) {
    if (error == kErrFileNotFound) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mirelo"), backgroundMissingText(),
                        QMessageBox::Ok, parent);
        box.exec();
        return;
    }
    showErrorMessage(parent, error);
}

QImage fitBackground(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace mirelo::shell
