// Recordings that cannot be written: a folder removed or replaced by a file mid-game, a full disk
// (a file size limit). Each is said, the first in a message box, and no empty file is left; the
// game plays on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include "tests/mainfrm/support.h"
#include "windows/mainfrm.h"
#include "windows/mainfrm_record.h"

namespace mirelo::replay_test {

using namespace core;
namespace {

// A game window recording into `folder`, its timer held off: the test runs the ticks.
struct RecordingRig {
    explicit RecordingRig(const QString& folder) : frm(new windows::MainFrm(game, services)) {
        frm->recordInto(folder);
        frm->setWaitMilliseconds(1);
        if (!frm->load()) throw std::runtime_error("load failed");
        game.setTimerEnabled(true);
        frm->gameTimer().stop();
    }
    ~RecordingRig() {
        if (frm && !frm->unloaded()) delete frm.data();
        test::settle();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(test::tickThrough(*frm));
    }
    Game game;
    test::FakeServices services;
    QPointer<windows::MainFrm> frm;
};

// The message boxes open now; closes them.
int closeBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        ++n;
        box->accept();
    }
    test::settle();
    return n;
}

// Writes of more than a few bytes fail as on a full disk while this lives.
class FullDisk {
public:
    FullDisk() {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tiny = saved_;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
};

TEST(RecordingErrors, EachIsSaidTheFirstInOneBoxAndTheGamePlaysOn) {
    enum class Fault { FolderRemoved, FolderBecomesAFile, DiskFull };
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        {"the folder removed mid-game", Fault::FolderRemoved},
        {"the folder replaced by a file", Fault::FolderBecomesAFile},
        {"a full disk", Fault::DiskFull},
    };
    closeBoxes();
    int boxes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("recordings"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const qsizetype before = windows::recordingFailures().size();
        QString file;
        {
            RecordingRig rig(folder);
            file = rig.frm->recording().fileName();
            ASSERT_FALSE(file.isEmpty());
            rig.ticks(30);
            if (c.fault != Fault::DiskFull) {
                ASSERT_TRUE(QDir(folder).removeRecursively());
            }
            if (c.fault == Fault::FolderBecomesAFile) {
                QFile blocker(folder);
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            }
            {
                std::unique_ptr<FullDisk> full;
                if (c.fault == Fault::DiskFull) full = std::make_unique<FullDisk>();
                // The close writes the recording.
                EXPECT_TRUE(rig.frm->close());
            }
            test::settle();
        }
        const QStringList failures = windows::recordingFailures();
        ASSERT_EQ(failures.size(), before + 1);
        EXPECT_TRUE(failures.back().contains(file)) << failures.back().toStdString();
        // No empty recording is left behind (a later write, once the disk has room, is whole).
        EXPECT_FALSE(QFile::exists(file) && QFileInfo(file).size() == 0) << file.toStdString();
        boxes += closeBoxes();

        // The next game in the same folder: it cannot be recorded either, and plays on.
        if (c.fault == Fault::DiskFull) continue;
        RecordingRig next(folder);
        EXPECT_FALSE(next.frm->recording().active());
        next.ticks(20);
        EXPECT_EQ(next.game.ticksRun(), 20);
        EXPECT_EQ(windows::recordingFailures().size(), before + 2);
        boxes += closeBoxes();
    }
    // Said once: the first failure's box, none after it.
    EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace mirelo::replay_test
