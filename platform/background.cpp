// The background picture "BackPic.bmp": read safely from any file, fitted to its rectangle.
#include "platform/background.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cerrno>

#include "platform/errors.h"

namespace mirelo::platform {

namespace {

constexpr qint64 kBytesPerPixel = 4;  // every picture ends up as 32-bit pixels
constexpr qint64 kJpegTailSearch = 4096;

quint32 le32(const unsigned char* b) { return qFromLittleEndian<quint32>(b); }
quint16 le16(const unsigned char* b) { return qFromLittleEndian<quint16>(b); }

enum Compression : qint64 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// What a Windows bitmap's headers claim.
struct BitmapClaim {
    qint64 width = 0, height = 0, bitCount = 0, compression = 0, sizeImage = 0, offBits = 0;
    qint64 infoSize = 0, fileSize = 0;
    quint32 masks[3] = {0, 0, 0};  // red, green, blue of a bit-field bitmap
};

// Reads the two headers of a file that starts with "BM"; false when they are cut short.
bool readBitmapClaim(QFile& file, BitmapClaim& claim) {
    claim.fileSize = file.size();
    if (!file.seek(0)) return false;
    unsigned char head[14 + 40 + 12] = {};
    const qint64 got = file.read(reinterpret_cast<char*>(head), sizeof head);
    if (got < 14 + 12) return false;
    claim.offBits = le32(head + 10);
    claim.infoSize = le32(head + 14);
    if (claim.infoSize == 12) {
        claim.width = le16(head + 18);
        claim.height = le16(head + 20);
        claim.bitCount = le16(head + 24);
        return true;
    }
    if (got < 14 + 40) return false;
    claim.width = static_cast<qint32>(le32(head + 18));
    claim.height = static_cast<qint32>(le32(head + 22));
    if (claim.height < 0) claim.height = -claim.height;  // rows stored top-down
    claim.bitCount = le16(head + 28);
    claim.compression = le32(head + 30);
    claim.sizeImage = le32(head + 34);
    if (claim.compression == kBitfields || claim.compression == kAlphaBitfields) {
        // The masks follow a plain 40-byte header, and are part of every longer one.
        if (got < 14 + 40 + 12) return false;
        for (int k = 0; k < 3; ++k) claim.masks[k] = le32(head + 14 + 40 + 4 * k);
    }
    return true;
}

bool tooLarge(qint64 width, qint64 height) {
    return width > kBackPicMaxSide || height > kBackPicMaxSide ||
           width * height * kBytesPerPixel > qint64(kBackPicAllocationLimitMb) * 1024 * 1024;
}

// Each colour of a bit-field bitmap needs a mask of its own within the pixel.
bool masksUsable(const BitmapClaim& c) {
    if (c.bitCount != 16 && c.bitCount != 32) return false;
    const quint64 pixelBits = (quint64(1) << c.bitCount) - 1;
    for (quint32 mask : c.masks)
        if (mask == 0 || (mask & ~pixelBits) != 0) return false;
    return true;
}

// Walks the runs of an RLE8 or RLE4 stream as a decoder would. Every run and literal stretch
// must stay inside its row and every row inside the picture, and the stream must end with its
// end-of-picture mark (or fill every row): a lenient decoder shows anything else as a flat
// picture.
bool runsFitPicture(const QByteArray& data, const BitmapClaim& c) {
    const bool nibbles = c.compression == kRle4;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qint64 n = data.size();
    qint64 at = 0, x = 0, y = 0;
    while (at + 2 <= n) {
        const int count = p[at], code = p[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= c.height || x + count > c.width) return false;
            x += count;
        } else if (code == 0) {  // end of row
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            return true;
        } else if (code == 2) {  // move right and up
            if (at + 2 > n) return false;
            x += p[at];
            y += p[at + 1];
            at += 2;
            if (x > c.width || y > c.height) return false;
        } else {  // `code` pixels stored as they are, padded to a whole word
            if (y >= c.height || x + code > c.width) return false;
            const qint64 bytes = nibbles ? (code + 1) / 2 : code;
            at += (bytes + 1) & ~qint64(1);
            if (at > n) return false;
            x += code;
        }
    }
    return y >= c.height;
}

// A Windows bitmap must hold all the pixel rows its header promises, in data a decoder can take
// as it stands: the decoder would otherwise hand back a picture with rows it never read.
bool bitmapComplete(QFile& file, const BitmapClaim& c) {
    if (c.width <= 0 || c.height == 0 || c.bitCount == 0) return false;
    if (c.offBits < 14 + c.infoSize || c.offBits > c.fileSize) return false;
    const qint64 data = c.fileSize - c.offBits;
    if (c.compression == kBitfields || c.compression == kAlphaBitfields) {
        if (!masksUsable(c)) return false;
        if (c.infoSize == 40 && c.offBits < 14 + 40 + 12) return false;  // masks where pixels are
    }
    if (c.compression == kRgb || c.compression == kBitfields || c.compression == kAlphaBitfields)
        return data >= ((c.width * c.bitCount + 31) / 32) * 4 * c.height;
    if (c.compression == kRle8 || c.compression == kRle4) {
        if (c.bitCount != (c.compression == kRle8 ? 8 : 4)) return false;
        if (c.sizeImage != 0 && data < c.sizeImage) return false;
        if (!file.seek(c.offBits)) return false;
        return runsFitPicture(file.read(c.sizeImage != 0 ? c.sizeImage : data), c);
    }
    return true;
}

// A JPEG file ends with its end-of-image marker; a cut file lacks it.
bool jpegComplete(QFile& file) {
    const qint64 size = file.size();
    const qint64 tail = qMin(size, kJpegTailSearch);
    if (!file.seek(size - tail)) return false;
    const QByteArray end = file.read(tail);
    return end.contains(QByteArrayLiteral("\xFF\xD9"));
}

int openErrorNumber(int err) {
    switch (err) {
        case ENOENT:
            return kErrFileNotFound;
        case EACCES:
        case EPERM:
            return kErrPermissionDenied;
        case EMFILE:
        case ENFILE:
            return kErrTooManyFiles;
        default:
            return kErrPathAccess;
    }
}

// Opens `path` for reading only when it is a plain file. Opening never waits: a pipe or a device
// in the file's place is refused, not waited on or read without end.
int openRegularFile(const QString& path, QFile& file) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return openErrorNumber(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kErrPathAccess;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return kErrPathAccess;
    }
    return 0;
}

}  // namespace

int loadBackgroundPicture(const QString& path, QImage& image) {
    image = QImage();
    QFile file;
    if (int e = openRegularFile(path, file); e != 0) return e;
    if (file.size() == 0) return kErrInvalidPicture;

    // Refuse a picture too large to hold, or cut short, before a single pixel is decoded.
    if (file.peek(2) == QByteArrayLiteral("BM")) {
        BitmapClaim claim;
        if (!readBitmapClaim(file, claim)) return kErrInvalidPicture;
        if (tooLarge(claim.width, claim.height)) return kErrOutOfMemory;
        if (!bitmapComplete(file, claim)) return kErrInvalidPicture;
        if (!file.seek(0)) return kErrDeviceIo;
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(kBackPicAllocationLimitMb);
    if (!reader.canRead()) return kErrInvalidPicture;
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        if (claimed.isEmpty()) return kErrInvalidPicture;
        if (tooLarge(claimed.width(), claimed.height())) return kErrOutOfMemory;
    }
    if (reader.format() == "jpeg") {
        if (!jpegComplete(file)) return kErrInvalidPicture;
        if (!file.seek(0)) return kErrDeviceIo;
    }

    QImage read = reader.read();
    if (read.isNull())
        return reader.error() == QImageReader::DeviceError ? kErrDeviceIo : kErrInvalidPicture;
    if (read.width() > kBackPicMaxSide || read.height() > kBackPicMaxSide) return kErrOutOfMemory;
    image = std::move(read);
    return 0;
}

QString backgroundMissingText(const QString& folder) {
    return QCoreApplication::translate("Background",
                                       "背景にしたい画像を\"BackPic.bmp\"というファイルにして\"%1\""
                                       "というフォルダに入れると"
                                       "背景が変えられます。")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

QImage fitBackground(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace mirelo::platform
