// The background picture: the corpus of good and broken files, and the settings item around it.
#include "platform/background.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/errors.h"
#include "platform/paths.h"
#include "support.h"
#include "windows/mainfrm_layout.h"
#include "windows/twips.h"

namespace mirelo::test {
namespace {

using G = windows::MenuGroup;

// MIRELO_BACKPIC_CORPUS has to be a string literal, because it is joined with "/" while compiling.
// Nothing here looks at the disk, so a name without a file passes through, which the
// kErrFileNotFound row relies on.
QString corpus(const char* name) {
    return QStringLiteral(MIRELO_BACKPIC_CORPUS "/") + QLatin1String(name);
}

// One picture and what loading it must return: error is 0 for a picture that loads, otherwise the
// exact platform error number.
struct FileCase {
    const char* name;
    int error;
};
// Two tests walk this table: the loader test takes every row, the window test only those whose
// error is neither 0 nor kErrFileNotFound. A new good picture has to be 64 by 48 pixels, since the
// loader test checks that size for each row with error 0.
const FileCase kFiles[] = {
    {"good_4bpp.bmp", 0},
    {"good_24bpp.bmp", 0},
    {"good_png_named.bmp", 0},
    {"good_jpeg_named.bmp", 0},
    {"good_rle8.bmp", 0},
    {"good_rle4.bmp", 0},
    {"empty.bmp", platform::kErrInvalidPicture},
    {"text.bmp", platform::kErrInvalidPicture},
    {"random_bytes.bmp", platform::kErrInvalidPicture},
    {"file_header_only.bmp", platform::kErrInvalidPicture},
    {"info_header_cut.bmp", platform::kErrInvalidPicture},
    {"truncated_pixels.bmp", platform::kErrInvalidPicture},
    {"truncated_4bpp.bmp", platform::kErrInvalidPicture},
    {"zero_width.bmp", platform::kErrInvalidPicture},
    {"bad_pixel_offset.bmp", platform::kErrInvalidPicture},
    {"zero_bit_count.bmp", platform::kErrInvalidPicture},
    {"huge_claim.bmp", platform::kErrOutOfMemory},
    {"huge_claim_narrow.bmp", platform::kErrOutOfMemory},
    {"huge_claim_topdown.bmp", platform::kErrOutOfMemory},
    {"huge_claim.png", platform::kErrOutOfMemory},
    {"rle8_truncated.bmp", platform::kErrInvalidPicture},
    {"rle8_overrun.bmp", platform::kErrInvalidPicture},
    {"rle4_garbage.bmp", platform::kErrInvalidPicture},
    {"bitfields_zero_masks.bmp", platform::kErrInvalidPicture},
    {"truncated.png", platform::kErrInvalidPicture},
    {"truncated.jpeg.bmp", platform::kErrInvalidPicture},
    {"no_such_file.bmp", platform::kErrFileNotFound},
};

TEST(BackgroundFile, GoodPicturesLoadAndBrokenOnesGiveTheirErrorNumber) {
    for (const FileCase& c : kFiles) {
        // A new image for each row, so that a picture left from an earlier good row cannot hide
        // what a failed load does to its output.
        QImage image;
        EXPECT_EQ(platform::loadBackgroundPicture(corpus(c.name), image), c.error) << c.name;
        // Number and image have to agree: the image is null exactly when the number is not 0.
        EXPECT_EQ(image.isNull(), c.error != 0) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(image.size(), QSize(64, 48)) << c.name;
        }
    }
}

TEST(BackgroundFile, CompressedBitmapsShowTheSamePixelsAsThePlainOne) {
    QImage plain;
    ASSERT_EQ(platform::loadBackgroundPicture(corpus("good_4bpp.bmp"), plain), 0);
    for (const char* name : {"good_rle8.bmp", "good_rle4.bmp"}) {
        QImage packed;
        ASSERT_EQ(platform::loadBackgroundPicture(corpus(name), packed), 0) << name;
        // Both are brought to one pixel format first, so that the comparison is about the colours
        // shown and not about how each file's pixels are stored.
        EXPECT_EQ(packed.convertToFormat(QImage::Format_RGB32),
                  plain.convertToFormat(QImage::Format_RGB32))
            << name;
    }
}

TEST(BackgroundFile, AFolderOrAnUnreadableFileIsAnError) {
    QTemporaryDir dir;
    QImage image;
    // The folder bears the picture's own name, so the path exists but cannot be read as a file;
    // that must give kErrPathAccess, not "file not found".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("BackPic.bmp")));
    EXPECT_EQ(platform::loadBackgroundPicture(dir.filePath(QStringLiteral("BackPic.bmp")), image),
              platform::kErrPathAccess);
    const QString locked = dir.filePath(QStringLiteral("locked.bmp"));
    ASSERT_TRUE(QFile::copy(corpus("good_24bpp.bmp"), locked));
    // An empty permission set takes every read bit away. The copy is of a good picture, so only
    // the permissions can make the load fail.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    // Trying to open the file tells whether the permissions count for this user; root, for one,
    // reads it regardless. The folder check above has already run by then.
    if (probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "running as a user that reads any file";
    EXPECT_EQ(platform::loadBackgroundPicture(locked, image), platform::kErrPermissionDenied);
}

// Loads `path` on a thread of its own. A load still blocked after a while is released by opening
// the pipe's other end, and reported as blocked.
int loadWithoutBlocking(const QString& path, bool& blocked) {
    // launch::async makes the load start at once on its own thread; a deferred one would not run
    // until get(), and wait_for would never report it ready.
    auto load = std::async(std::launch::async, [path] {
        QImage image;
        return platform::loadBackgroundPicture(path, image);
    });
    blocked = load.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    if (blocked) {
        // With O_NONBLOCK this open fails at once when nobody is reading the pipe, so the helper
        // cannot get stuck itself. When a reader is waiting, the open lets it go on and the close
        // then gives it end of file.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // The result comes back even after a blocked load, so a caller has to check the flag as well
    // as the number.
    return load.get();
}

TEST(BackgroundFile, APipeOrADeviceIsRefusedWithoutWaitingForIt) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("BackPic.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Three ways a read can go wrong: the pipe has no writer, so a plain open would wait;
    // /dev/zero never ends; /dev/null ends at once and would look like an empty file.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        bool blocked = false;
        EXPECT_EQ(loadWithoutBlocking(path, blocked), platform::kErrPathAccess);
        EXPECT_FALSE(blocked);
    }
}

TEST(BackgroundFile, FittingStretchesPixelForPixel) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 0, 255));
    // Each source pixel covers 321 / 2 = 160.5 columns: 0 to 159 are red and 161 to 320 blue.
    // Column 160 is shared by both, so it is not checked. Exact colours right beside it show that
    // nothing is blended.
    const QImage fitted = platform::fitBackground(two, QSize(321, 361));
    ASSERT_EQ(fitted.size(), QSize(321, 361));
    EXPECT_EQ(fitted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(fitted.pixel(159, 360), qRgb(255, 0, 0));
    EXPECT_EQ(fitted.pixel(161, 0), qRgb(0, 0, 255));
    EXPECT_EQ(fitted.pixel(320, 200), qRgb(0, 0, 255));
}

// A game window whose program folder is a temporary one.
struct BackRig : Rig {
    QTemporaryDir dir;
    // The base Rig and dir are both built before this body runs, so the window and the folder
    // exist by now.
    BackRig() { frm->setBackgroundFolder(dir.path() + QLatin1Char('/')); }
    void put(const char* corpusName) {
        // QFile::copy does not overwrite, so an earlier picture has to go first. It does not
        // matter if there was none.
        QFile::remove(dir.filePath(QStringLiteral("BackPic.bmp")));
        // A failed ASSERT leaves only put(), not the test that called it.
        ASSERT_TRUE(QFile::copy(corpus(corpusName), dir.filePath(QStringLiteral("BackPic.bmp"))));
    }
    QRgb pixelAt(QPoint p) {
        // Pending drawing has to reach the view before the grab, or the pixel could be from before
        // the last change.
        frm->flushScreen();
        return frm->view()->grab().toImage().pixel(p);
    }
};

const QPoint kOpenBoard(55, 201);  // between two columns, where only the background shows

TEST(BackgroundItem, OnShowsThePictureAndOffShowsTheBandsAgain) {
    BackRig rig;
    rig.emptyBoard();
    rig.put("good_24bpp.bmp");
    const QRgb band = windows::layout::band(72).colour;
    // Checked before the picture is switched on, so that the later "not equal" really shows a
    // change at this point.
    EXPECT_EQ(rig.pixelAt(kOpenBoard), band);
    rig.trigger(G::mnu_2, 1);
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_2, 1));
    EXPECT_FALSE(rig.frm->renderer().backPicture().isNull());
    EXPECT_NE(rig.pixelAt(kOpenBoard), band);
    rig.trigger(G::mnu_2, 1);
    EXPECT_FALSE(rig.frm->isChecked(G::mnu_2, 1));
    EXPECT_TRUE(rig.frm->renderer().backPicture().isNull());
    EXPECT_EQ(rig.pixelAt(kOpenBoard), band);
}

TEST(BackgroundItem, OffAlwaysSucceedsAlsoWithoutAPicture) {
    BackRig rig;
    {
        // The block ends this answerer before the next one is made, so that the second counts only
        // boxes from switching off.
        BoxAnswerer ok(QMessageBox::Ok);
        rig.trigger(G::mnu_2, 1);  // no file: the notice
    }
    BoxAnswerer none(QMessageBox::Ok);
    // The failed load left the item marked, so this second trigger switches it off.
    rig.trigger(G::mnu_2, 1);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(rig.frm->isChecked(G::mnu_2, 1));
}

TEST(BackgroundItem, AMissingFileGivesTheNoticeAndTheMarkStays) {
    BackRig rig;
    BoxAnswerer ok(QMessageBox::Ok);
    rig.trigger(G::mnu_2, 1);
    ASSERT_EQ(ok.count(), 1);
    // The folder the game reads the picture from, not a Windows program's.
    const QString folder = QDir::cleanPath(platform::ProgramFiles::running().backgroundFolder());
    // cleanPath drops a trailing slash, so the folder stands in the quotes without one. The
    // expected name comes from ProgramFiles, not from rig.dir, which BackRig sets as the folder to
    // read.
    EXPECT_EQ(ok.box().text,
              QString::fromUtf8("背景にしたい画像を\"BackPic.bmp\"というファイルにして\"") +
                  folder + QString::fromUtf8("\"というフォルダに入れると背景が変えられます。"));
    EXPECT_EQ(ok.box().caption, QStringLiteral("Mirelo"));
    EXPECT_EQ(ok.box().icon, QMessageBox::NoIcon);
    EXPECT_EQ(ok.box().buttons, QMessageBox::Ok);
    // The mark follows the player's choice, not the load: it is on while there is no picture.
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_2, 1));
    EXPECT_TRUE(rig.frm->renderer().backPicture().isNull());
}

TEST(BackgroundItem, ABrokenFileGivesTheErrorMessageNeverACrash) {
    for (const FileCase& c : kFiles) {
        // Good pictures open no error box, and a missing file gives the notice, which has its own
        // test.
        if (c.error == 0 || c.error == platform::kErrFileNotFound) continue;
        SCOPED_TRACE(c.name);
        // A new window for each row, because the item toggles: in a shared one every second
        // trigger would switch the background off and load nothing.
        BackRig rig;
        rig.put(c.name);
        BoxAnswerer ok(QMessageBox::Ok);
        rig.trigger(G::mnu_2, 1);
        ASSERT_EQ(ok.count(), 1);
        QString want = platform::errorMessageText(c.error);
        // The box shows line feeds where the message text has carriage returns: "a\rb" is expected
        // as "a\nb".
        want.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(ok.box().text, want);
        EXPECT_EQ(ok.box().caption, QStringLiteral("Mirelo"));
        EXPECT_EQ(ok.box().buttons, QMessageBox::Ok);
        EXPECT_TRUE(rig.frm->isChecked(G::mnu_2, 1));
        EXPECT_TRUE(rig.frm->renderer().backPicture().isNull());
    }
}

TEST(BackgroundItem, APipeNamedLikeThePictureGivesTheErrorMessageAtOnce) {
    BackRig rig;
    const QString fifo = rig.dir.filePath(QStringLiteral("BackPic.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Were the window to wait on the pipe, this writer would release it after a while, so that
    // the test fails instead of hanging.
    std::atomic<bool> done{false};
    // Waits up to 100 times 100 ms, about 10 seconds, but looks at done each round, so a quick
    // pass costs one short sleep at most. It uses done and fifo by reference and must be joined
    // before they go.
    std::thread release([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    });
    BoxAnswerer ok(QMessageBox::Ok);
    const auto start = std::chrono::steady_clock::now();
    rig.trigger(G::mnu_2, 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // No ASSERT may stand between starting the thread and this join: it would return early and
    // destroy a thread still joinable, which ends the whole program.
    done = true;
    release.join();
    // The limit equals the writer's waiting time, to tell a trigger that returned by itself from
    // one the writer had to release.
    EXPECT_LT(waited, std::chrono::seconds(10));
    ASSERT_EQ(ok.count(), 1);
    QString want = platform::errorMessageText(platform::kErrPathAccess);
    want.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_EQ(ok.box().text, want);
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_2, 1));
    EXPECT_TRUE(rig.frm->renderer().backPicture().isNull());
}

}  // namespace
}  // namespace mirelo::test
