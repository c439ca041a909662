// The accessors of the pictures and sounds compiled into the program as Qt resources.
#include "platform/resources.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <array>

#include "core/game.h"

// Registers the resource collection. Referencing its initialiser from here also makes the linker
// keep the collection whenever a program uses these accessors from the static library.
static void initMireloAssets() { Q_INIT_RESOURCE(mirelo_assets); }

namespace mirelo::platform {

using namespace core;

namespace {

void ensureRegistered() {
    static const bool registered = (initMireloAssets(), true);
    (void)registered;
}

QString resourcePath(const QString& file) { return QStringLiteral(":/mirelo/") + file; }

quint32 le32(const uchar* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}
quint16 le16(const uchar* p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }

// A bitmap of the collection's own kind (uncompressed, 4 or 8 bits a pixel with a colour table)
// read here, to the pixels and colours Qt's reader gives: Qt's image reader looks through every
// image plugin installed before it reads a file, which the title window's first frame would wait
// for. Anything else gives a null image, for Qt's reader to take.
QImage readPlainBitmap(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 54 || b[0] != 'B' || b[1] != 'M') return {};
    const quint32 offBits = le32(b + 10);
    const quint32 headerSize = le32(b + 14);
    if (headerSize < 40 || 14 + qsizetype(headerSize) > n) return {};
    const auto width = static_cast<qint32>(le32(b + 18));
    const auto height = static_cast<qint32>(le32(b + 22));
    const int bits = le16(b + 28);
    const quint32 compression = le32(b + 30);
    const quint32 used = le32(b + 46);
    if (width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096 ||
        le16(b + 26) != 1 || (bits != 4 && bits != 8) || compression != 0)
        return {};
    const int colours = used ? static_cast<int>(used) : 1 << bits;
    if (colours > (1 << bits)) return {};
    const qsizetype table = 14 + headerSize;
    const int rows = height < 0 ? -height : height;
    const qsizetype stride = ((qsizetype(width) * bits + 31) / 32) * 4;
    if (table + 4 * colours > n || offBits < table + 4 * colours ||
        qsizetype(offBits) + stride * rows > n)
        return {};
    QImage img(width, rows, QImage::Format_Indexed8);
    if (img.isNull()) return {};
    QList<QRgb> palette(colours);
    for (int i = 0; i < colours; ++i) {
        const uchar* c = b + table + 4 * i;
        palette[i] = qRgb(c[2], c[1], c[0]);
    }
    img.setColorTable(palette);
    for (int y = 0; y < rows; ++y) {
        const uchar* src = b + offBits + stride * (height < 0 ? y : rows - 1 - y);
        uchar* dst = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int index = bits == 8 ? src[x] : (x & 1 ? src[x / 2] & 0x0f : src[x / 2] >> 4);
            if (index >= colours) return {};
            dst[x] = static_cast<uchar>(index);
        }
    }
    img.setDotsPerMeterX(static_cast<int>(le32(b + 38)));
    img.setDotsPerMeterY(static_cast<int>(le32(b + 42)));
    return img;
}

// The pictures of an icon file of the collection's own kind (each 4 or 8 bits a pixel with a
// colour table, uncompressed, with its AND mask) read here, to what Qt's ICO reader gives:
// premultiplied ARGB, the masked pixels fully transparent, the rest opaque. Qt's reader is a
// plugin, and the colour conversion it applies the mask with builds the colour-space tables of
// the maths library; the game window's first frame needs its pieces of frame at once. Anything
// else gives nothing, for Qt's reader to take.
QList<QImage> readPlainIcon(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 6 || le16(b) != 0 || le16(b + 2) != 1) return {};
    const int count = le16(b + 4);
    if (count == 0 || 6 + 16 * qsizetype(count) > n) return {};
    QList<QImage> images;
    for (int i = 0; i < count; ++i) {
        const uchar* entry = b + 6 + 16 * i;
        const int width = entry[0] ? entry[0] : 256;
        const int height = entry[1] ? entry[1] : 256;
        const quint32 offset = le32(entry + 12);
        if (qsizetype(offset) + 40 > n) return {};
        const uchar* h = b + offset;
        const int bits = le16(h + 14);
        const quint32 used = le32(h + 32);
        if (le32(h) != 40 || static_cast<qint32>(le32(h + 4)) != width ||
            static_cast<qint32>(le32(h + 8)) != 2 * height || le16(h + 12) != 1 ||
            (bits != 4 && bits != 8) || le32(h + 16) != 0)
            return {};
        const int colours = used ? static_cast<int>(used) : 1 << bits;
        if (colours > (1 << bits)) return {};
        const qsizetype table = offset + 40;
        const qsizetype stride = ((qsizetype(width) * bits + 31) / 32) * 4;
        const qsizetype maskStride = ((qsizetype(width) + 31) / 32) * 4;
        const qsizetype pixels = table + 4 * colours;
        const qsizetype mask = pixels + stride * height;
        if (mask + maskStride * height > n) return {};
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return {};
        for (int y = 0; y < height; ++y) {
            const uchar* src = b + pixels + stride * (height - 1 - y);
            const uchar* andBits = b + mask + maskStride * (height - 1 - y);
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int index =
                    bits == 8 ? src[x] : (x & 1 ? src[x / 2] & 0x0f : src[x / 2] >> 4);
                if (index >= colours) return {};
                const uchar* c = b + table + 4 * index;
                const bool masked = andBits[x / 8] & (0x80 >> (x % 8));
                dst[x] = masked ? 0 : qRgb(c[2], c[1], c[0]);
            }
        }
        img.setText(QStringLiteral("_q_icoOrigDepth"), QString::number(bits));
        images.append(std::move(img));
    }
    return images;
}

// The pictures of the collection are BMP and ICO files, named for their format. Reading them as
// that format, without letting the reader guess, keeps it from loading every image plugin there
// is to ask each whether it knows the file.
QList<QImage> readImages(const QString& file) {
    ensureRegistered();
    if (file.endsWith(QLatin1String(".bmp"))) {
        QFile f(resourcePath(file));
        if (f.open(QIODevice::ReadOnly))
            if (QImage img = readPlainBitmap(f.readAll()); !img.isNull()) return {img};
    }
    if (file.endsWith(QLatin1String(".ico"))) {
        QFile f(resourcePath(file));
        if (f.open(QIODevice::ReadOnly))
            if (QList<QImage> icons = readPlainIcon(f.readAll()); !icons.isEmpty()) return icons;
    }
    const QByteArray format = file.endsWith(QLatin1String(".ico"))   ? "ico"
                              : file.endsWith(QLatin1String(".png")) ? "png"
                                                                     : "bmp";
    QImageReader reader(resourcePath(file), format);
    reader.setAutoDetectImageFormat(false);
    QList<QImage> images;
    do {
        QImage img = reader.read();
        if (img.isNull()) break;
        images.append(std::move(img));
    } while (reader.jumpToNextImage());
    return images;
}

// Every picture of a file, decoded the first time it is asked for; later calls share them.
const QList<QImage>& decodedImages(const QString& file) {
    static QHash<QString, QList<QImage>> decoded;
    auto it = decoded.constFind(file);
    if (it == decoded.constEnd()) it = decoded.insert(file, readImages(file));
    return *it;
}

QImage loadImage(const QString& file) {
    const QList<QImage>& images = decodedImages(file);
    return images.isEmpty() ? QImage() : images.first();
}

// An icon of every picture the file holds (the sizes a window manager may choose from).
QIcon loadIcon(const QString& file) {
    QIcon icon;
    for (const QImage& img : decodedImages(file)) icon.addPixmap(QPixmap::fromImage(img));
    return icon;
}

// Waku(0..15): the frame piece shown by each element of the frame array.
constexpr std::array<const char*, 16> kWakuFiles = {
    "icons/waku_left.ico",          // 0 left bar
    "icons/waku_divider.ico",       // 1 divider
    "icons/waku_top.ico",           // 2 top bar
    "icons/waku_bottom.ico",        // 3 bottom bar
    "icons/waku_corner_tl.ico",     // 4
    "icons/waku_corner_tr.ico",     // 5
    "icons/waku_corner_bl.ico",     // 6
    "icons/waku_corner_br.ico",     // 7
    "icons/waku_divider.ico",       // 8 right bar, the same as the divider
    "icons/waku_joint_bottom.ico",  // 9
    "icons/waku_joint_top.ico",     // 10
    "icons/waku_joint_top.ico",     // 11
    "icons/waku_joint_top.ico",     // 12
    "icons/waku_joint_top2.ico",    // 13
    "icons/waku_joint_top2.ico",    // 14
    "icons/waku_spout.ico",         // 15 spout marker
};

constexpr int kLastPanelBitmap = kFirstBannerBitmap + kBannerFrames - 1;

}  // namespace

QImage loadBitmapResource(int number) {
    const bool letterFrame =
        number >= kFirstLetterBitmap && number < kFirstLetterBitmap + kLetterFrames;
    const bool sidePanel = number >= kPortraitBitmap && number <= kLastPanelBitmap;
    if (!letterFrame && !sidePanel) return QImage();
    return loadImage(QStringLiteral("bitmaps/bitmap%1.bmp").arg(number));
}

QByteArray loadDataResource(int number, const char* type) {
    if (type == nullptr || qstrcmp(type, "SOUND") != 0) return QByteArray();
    if (number < kFirstSoundResource || number >= kFirstSoundResource + kSoundCount)
        return QByteArray();
    return assetFileBytes(QStringLiteral("sounds/sound%1.wav").arg(number));
}

QImage masterPicture(int index) {
    if (index < 0 || index >= kMasterCount) return QImage();
    return loadImage(QStringLiteral("icons/master%1.ico").arg(index, 2, 10, QLatin1Char('0')));
}

bool masterHasMark(int index) { return index >= 0 && index < kMasterCount && index != 4 && index != 5; }

QImage masterPicture(int index, bool marked) {
    if (!marked || !masterHasMark(index)) return masterPicture(index);
    return loadImage(QStringLiteral("icons/master%1_mark.ico").arg(index, 2, 10, QLatin1Char('0')));
}

QImage saruPicture(int pose) {
    if (pose != 0 && pose != 1) return QImage();
    return loadImage(QStringLiteral("icons/saru%1.ico").arg(pose));
}

QImage trayPicture() { return loadImage(QStringLiteral("icons/sara.ico")); }

QImage wakuPicture(int index) {
    if (index == 16) return loadImage(QStringLiteral("bitmaps/banner.bmp"));
    if (index < 0 || index >= static_cast<int>(kWakuFiles.size())) return QImage();
    return loadImage(QString::fromLatin1(kWakuFiles[static_cast<std::size_t>(index)]));
}

QImage titleLogoPicture() { return loadImage(QStringLiteral("bitmaps/title_logo.bmp")); }

// The letter's design picture is the first animation frame itself, so the first tick shows no
// jump.
QImage titleLetterPicture() { return loadBitmapResource(kFirstLetterBitmap); }

// The desktop icon's PNGs, the design of "icons/app.ico" drawn at each size: Qt reads PNG itself,
// while the ICO reader is a plugin that the first window would wait for.
QIcon applicationIcon() {
    ensureRegistered();
    QIcon icon;
    // Whatever sizes the collection carries (the generator chooses them).
    const QString folder = QStringLiteral("hicolor");
    for (const QString& size : QDir(resourcePath(folder)).entryList(QDir::Dirs))
        for (const QImage& img : decodedImages(folder + QLatin1Char('/') + size + "/mirelo.png"))
            icon.addPixmap(QPixmap::fromImage(img));
    return icon;
}

QImage applicationIconImage() { return loadImage(QStringLiteral("icons/app.ico")); }

QIcon rankIcon() { return loadIcon(QStringLiteral("icons/rank.ico")); }

QByteArray assetFileBytes(const QString& path) {
    ensureRegistered();
    QFile file(resourcePath(path));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

}  // namespace mirelo::platform
