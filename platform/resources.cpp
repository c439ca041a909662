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

namespace mirelo::shell {

namespace {

void ensureRegistered() {
    static const bool registered = (initMireloAssets(), true);
    (void)registered;
}

QString resourcePath(const QString& file) { return QStringLiteral(":/mirelo/") + file; }

// The pictures of the collection are BMP and ICO files, named for their format. Reading them as
// that format, without letting the reader guess, keeps it from loading every image plugin there
// is to ask each whether it knows the file.
QList<QImage> readImages(const QString& file) {
    ensureRegistered();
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

}  // namespace mirelo::shell
