// The ranking file: load and its partial results, save and its failures, names, error messages.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/ranking_file.h"
#include "tests/support/box_answerer.h"
#include "tests/support/qt_offscreen_main.h"
#include "windows/message_boxes.h"

namespace mirelo::platform {

using namespace core;
namespace {

// ---- helpers ----

template <size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names.push_back(n.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// A table whose every field differs from every field the test files hold.
Ranking oldTable() {
    Ranking r;
    for (int i = 0; i < kRankCount; ++i) {
        r[i].Name = "old" + std::to_string(i);
        r[i].Score = 9000 + i;
        r[i].Level = static_cast<int16_t>(90 + i);
    }
    return r;
}

// The file's 15 lines for the table newTable() below.
std::vector<std::string> newLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < kRankCount; ++i) {
        lines.push_back("name" + std::to_string(i));
        lines.push_back(" " + std::to_string(100 * (i + 1)) + " ");
        lines.push_back(" " + std::to_string(i + 1) + " ");
    }
    return lines;
}

// The value of field f (entry f / 3; name, score, level) as newLines() gives it or as oldTable().
void expectField(const Ranking& r, int f, bool fresh) {
    const int i = f / 3;
    const Ranking old = oldTable();
    switch (f % 3) {
        case 0:
            EXPECT_EQ(r[i].Name, fresh ? "name" + std::to_string(i) : old[i].Name) << f;
            break;
        case 1:
            EXPECT_EQ(r[i].Score, fresh ? 100 * (i + 1) : old[i].Score) << f;
            break;
        case 2:
            EXPECT_EQ(r[i].Level, fresh ? i + 1 : old[i].Level) << f;
            break;
    }
}

std::string joinLines(const std::vector<std::string>& lines, size_t count, bool lastEnded = true) {
    std::string s;
    for (size_t k = 0; k < count; ++k) {
        s += lines[k];
        if (k + 1 < count || lastEnded) s += "\r\n";
    }
    return s;
}

bool sameTable(const Ranking& a, const Ranking& b) {
    for (int i = 0; i < kRankCount; ++i)
        if (a[i].Name != b[i].Name || a[i].Score != b[i].Score || a[i].Level != b[i].Level)
            return false;
    return true;
}

class RankingFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name = kRankingFileName) const {
        return dir_.path().toStdString() + "/" + name;
    }
    std::string folder() const { return dir_.path().toStdString(); }
    int load(Ranking& r, const std::string& p) {
        return loadRankingFile(r, QString::fromStdString(p));
    }
    int save(const Ranking& r, const std::string& p) {
        return saveRankingFile(r, QString::fromStdString(p));
    }
    QTemporaryDir dir_;
};

// ---- load ----

TEST_F(RankingFile, MissingFileIsError53AndChangesNothing) {
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrFileNotFound);
    EXPECT_TRUE(sameTable(r, oldTable()));
}

TEST_F(RankingFile, WellFormedFileFillsEveryField) {
    writeFile(path(), joinLines(newLines(), 15));
    Ranking r = oldTable();
    ASSERT_EQ(load(r, path()), 0);
    for (int f = 0; f < 15; ++f) expectField(r, f, true);
}

// A file of k lines, with or without a line end after the last: the first k fields take their
// new values, the rest keep their old ones, and anything short of 15 lines is read past its end.
TEST_F(RankingFile, ShortFilesKeepWhatWasReadBeforeTheEnd) {
    for (bool lastEnded : {true, false}) {
        for (size_t k = 0; k <= 15; ++k) {
            SCOPED_TRACE(::testing::Message() << k << " lines, last ended " << lastEnded);
            writeFile(path(), joinLines(newLines(), k, lastEnded));
            Ranking r = oldTable();
            EXPECT_EQ(load(r, path()), k == 15 ? 0 : kErrPastEndOfFile);
            for (int f = 0; f < 15; ++f) expectField(r, f, static_cast<size_t>(f) < k);
        }
    }
}

TEST_F(RankingFile, FourteenLinesLoadAllButEntry4sLevelAndTheNextSaveWritesFifteen) {
    writeFile(path(), joinLines(newLines(), 14));
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrPastEndOfFile);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].Name, "name" + std::to_string(i));
        EXPECT_EQ(r[i].Score, 100 * (i + 1));
        EXPECT_EQ(r[i].Level, i + 1);
    }
    EXPECT_EQ(r[4].Name, "name4");
    EXPECT_EQ(r[4].Score, 500);
    EXPECT_EQ(r[4].Level, 94);
    ASSERT_EQ(save(r, path()), 0);
    std::vector<std::string> lines = newLines();
    lines[14] = " 94 ";
    EXPECT_EQ(readFile(path()), joinLines(lines, 15));
}

TEST_F(RankingFile, EmptyFileIsReadPastItsEnd) {
    writeFile(path(), "");
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrPastEndOfFile);
    EXPECT_TRUE(sameTable(r, oldTable()));
}

TEST_F(RankingFile, LinesAfterTheFifteenthAreIgnored) {
    std::vector<std::string> lines = newLines();
    lines.push_back("extra");
    lines.push_back(bytes("\0\xFF garbage \r\r"));
    lines.push_back("99999999999999999");
    writeFile(path(), joinLines(lines, lines.size()));
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), 0);
    for (int f = 0; f < 15; ++f) expectField(r, f, true);
}

// An overflow stops the load at its field: that field keeps its old value.
TEST_F(RankingFile, NumberTooLargeForItsFieldIsAnOverflow) {
    struct Case {
        int field;  // the line that overflows
        const char* line;
    };
    const Case cases[] = {
        {8, " 40000 "},       // entry 2's level
        {14, "32768"},        // entry 4's level
        {2, "-32769"},        // entry 0's level
        {1, " 2147483648 "},  // entry 0's score
        {10, "&HFFFFFFFF"},   // entry 3's score
        {4, "1E10"},          // entry 1's score
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines = newLines();
        lines[static_cast<size_t>(c.field)] = c.line;
        writeFile(path(), joinLines(lines, 15));
        Ranking r = oldTable();
        EXPECT_EQ(load(r, path()), kErrOverflow);
        for (int f = 0; f < 15; ++f) expectField(r, f, f < c.field);
    }
}

TEST_F(RankingFile, NumberLinesFollowTheValueRule) {
    std::vector<std::string> lines = newLines();
    lines[1] = "12.5";
    lines[4] = "13.5";
    lines[7] = " 100000 ";
    lines[10] = "letters";
    lines[13] = "- 1 2";
    lines[2] = "&H1F";
    lines[5] = "\t&O17\t";
    lines[8] = "1E3";
    lines[11] = "";
    lines[14] = bytes("4\n2");
    writeFile(path(), joinLines(lines, 15));
    Ranking r = oldTable();
    ASSERT_EQ(load(r, path()), 0);
    const int scores[] = {12, 14, 100000, 0, -12};
    const int levels[] = {31, 15, 1000, 0, 42};
    for (int i = 0; i < kRankCount; ++i) {
        EXPECT_EQ(r[i].Score, scores[i]) << i;
        EXPECT_EQ(r[i].Level, levels[i]) << i;
    }
}

// A line ends at its CR; only an LF right after it is skipped; a lone LF belongs to its line.
TEST_F(RankingFile, LineEndsAreCrWithAnOptionalLf) {
    // Lines: "a", "b", " 1 " | "x\ny", "\n 2\n3 ", " 4 " | "", "", " 5 " | "", "\n", (end)
    const std::string content = bytes(
        "a\rb\r\n 1 \r\n"
        "x\ny\r\n\n 2\n3 \r\n 4 \r\n"
        "\r\r\n 5 \r\r\n"
        "\n\r\n");
    writeFile(path(), content);
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrPastEndOfFile);
    EXPECT_EQ(r[0].Name, "a");
    EXPECT_EQ(r[0].Score, 0);
    EXPECT_EQ(r[0].Level, 1);
    EXPECT_EQ(r[1].Name, "x\ny");
    EXPECT_EQ(r[1].Score, 23);
    EXPECT_EQ(r[1].Level, 4);
    EXPECT_EQ(r[2].Name, "");
    EXPECT_EQ(r[2].Score, 0);
    EXPECT_EQ(r[2].Level, 5);
    EXPECT_EQ(r[3].Name, "");
    EXPECT_EQ(r[3].Score, 0);
    EXPECT_EQ(r[3].Level, 93);
    EXPECT_EQ(r[4].Name, "old4");
}

TEST_F(RankingFile, BinaryBytesInNamesAreKeptAsTheyAre) {
    std::vector<std::string> lines = newLines();
    lines[0] = bytes("\0\x01\x1A\x1C\x7F\x80\xFF\n\t");
    lines[3] = std::string("\x81");  // a lead byte with no second byte
    lines[7] = bytes("\0 12");       // a number line starting with a NUL reads as 0
    writeFile(path(), joinLines(lines, 15));
    Ranking r = oldTable();
    ASSERT_EQ(load(r, path()), 0);
    EXPECT_EQ(r[0].Name, lines[0]);
    EXPECT_EQ(r[1].Name, lines[3]);
    EXPECT_EQ(r[2].Name, "name2");
    EXPECT_EQ(r[2].Score, 0);
}

TEST_F(RankingFile, Cp932NamesLoadAndShowAsTyped) {
    std::vector<std::string> lines = newLines();
    lines[0] = "\x8E\x52\x93\x63\x91\xBE\x98\x59";  // 山田太郎
    lines[3] = "\xB1\xB2\xB3";                      // ｱｲｳ
    lines[6] = "\x87\x40\x81\x60";                  // ①～
    lines[9] = "   ";
    lines[12] = "\"a, b\", 'c'";
    writeFile(path(), joinLines(lines, 15));
    Ranking r = oldTable();
    ASSERT_EQ(load(r, path()), 0);
    EXPECT_EQ(decodeName(r[0].Name), QString::fromUtf8("山田太郎"));
    EXPECT_EQ(decodeName(r[1].Name), QString::fromUtf8("ｱｲｳ"));
    EXPECT_EQ(decodeName(r[2].Name), QString::fromUtf8("①～"));
    EXPECT_EQ(r[3].Name, "   ");
    EXPECT_EQ(r[4].Name, "\"a, b\", 'c'");
}

TEST_F(RankingFile, OverLongLineIsABadRecordLength) {
    std::vector<std::string> lines = newLines();
    lines[3] = std::string(2 << 20, 'x');
    writeFile(path(), joinLines(lines, 15));
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrBadRecordLength);
    for (int f = 0; f < 15; ++f) expectField(r, f, f < 3);
}

TEST_F(RankingFile, SomethingOtherThanAFileIsRefused) {
    ASSERT_TRUE(QDir(QString::fromStdString(folder())).mkdir(kRankingFileName));
    Ranking r = oldTable();
    EXPECT_EQ(load(r, path()), kErrPathAccess);
    EXPECT_EQ(save(r, path()), kErrPathAccess);
    EXPECT_TRUE(sameTable(r, oldTable()));

    // A pipe is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(load(r, path("pipe")), kErrPathAccess);
    EXPECT_EQ(load(r, "/dev/zero"), kErrPathAccess);
    EXPECT_TRUE(sameTable(r, oldTable()));
}

// Random files, biased towards the bytes that matter: whatever the load makes of them, it
// reports a known error or none, and a table it loaded whole saves and loads back unchanged.
TEST_F(RankingFile, AnyFileLoadsSafelyAndWhatLoadedSavesBackTheSame) {
    const std::string alphabet = bytes("\r\n\r\n \t0123456789.-+&HOhoEeD,x\0\x81\x40\xFF\x1A");
    std::mt19937 random(12345);
    int wholeLoads = 0;
    for (int n = 0; n < 400; ++n) {
        std::string content;
        const size_t length = std::uniform_int_distribution<size_t>(0, 300)(random);
        for (size_t k = 0; k < length; ++k)
            content.push_back(
                alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)]);
        writeFile(path(), content);
        Ranking r = oldTable();
        const int e = load(r, path());
        ASSERT_TRUE(e == 0 || e == kErrOverflow || e == kErrPastEndOfFile) << e;
        for (const RankRec& rec : r) ASSERT_EQ(rec.Name.find('\r'), std::string::npos);
        if (e != 0) continue;
        ++wholeLoads;
        ASSERT_EQ(save(r, path("again")), 0);
        Ranking back;
        ASSERT_EQ(load(back, path("again")), 0);
        ASSERT_TRUE(sameTable(r, back)) << n;
        ASSERT_EQ(readFile(path("again")), rankingFileBytes(r));
    }
    EXPECT_GT(wholeLoads, 0);
}

// ---- save ----

TEST_F(RankingFile, EmptyTableSavesAsFiveEmptyGroups) {
    ASSERT_EQ(save(Ranking{}, path()), 0);
    std::string expected;
    for (int i = 0; i < kRankCount; ++i) expected += "\r\n 0 \r\n 0 \r\n";
    EXPECT_EQ(readFile(path()), expected);
}

TEST_F(RankingFile, NumbersAreWrittenWithTheirBlanks) {
    Ranking r{};
    r[0] = {"Youre Name", 12345, 3};
    r[1] = {"", -7, -1};
    r[2] = {"x", 2147483647, 32767};
    r[3] = {"y", -2147483647 - 1, -32768};
    ASSERT_EQ(save(r, path()), 0);
    EXPECT_EQ(readFile(path()),
              "Youre Name\r\n 12345 \r\n 3 \r\n"
              "\r\n-7 \r\n-1 \r\n"
              "x\r\n 2147483647 \r\n 32767 \r\n"
              "y\r\n-2147483648 \r\n-32768 \r\n"
              "\r\n 0 \r\n 0 \r\n");
}

// A well-formed file comes back byte for byte, even where its names are no valid CP932.
TEST_F(RankingFile, LoadThenSaveLeavesAWellFormedFileUnchanged) {
    const std::string content = bytes(
        "\x80\xA0\xFD\xFE\xFF\r\n 12345 \r\n 9 \r\n"
        "\x85\x40\x81\x20\x1A\x1C\x7F\r\n 100 \r\n 3 \r\n"
        "\x8E\x52\x93\x63\xB1 \n\t\0\r\n-5 \r\n-1 \r\n"
        "   \r\n 0 \r\n 0 \r\n"
        "\"q\", \x81\r\n 2147483647 \r\n 32767 \r\n");
    writeFile(path(), content);
    Ranking r;
    ASSERT_EQ(load(r, path()), 0);
    ASSERT_EQ(save(r, path("copy")), 0);
    EXPECT_EQ(readFile(path("copy")), content);
    // Over the same file too.
    ASSERT_EQ(save(r, path()), 0);
    EXPECT_EQ(readFile(path()), content);
}

TEST_F(RankingFile, SaveReplacesTheFileAndLeavesNothingElse) {
    writeFile(path(), "an older and much longer file than the one about to be written\r\n");
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    ASSERT_EQ(save(oldTable(), path()), 0);
    EXPECT_EQ(readFile(path()), rankingFileBytes(oldTable()));
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
    struct stat st;
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RankingFile, SaveThroughALinkRenewsItsTarget) {
    writeFile(path("real.rnk"), "old");
    ASSERT_EQ(::symlink("real.rnk", path().c_str()), 0);
    ASSERT_EQ(save(oldTable(), path()), 0);
    struct stat st;
    ASSERT_EQ(::lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(path("real.rnk")), rankingFileBytes(oldTable()));
}

TEST_F(RankingFile, NameWithACrCannotShiftTheLines) {
    Ranking r{};
    r[0].Name = "a\rb";
    ASSERT_EQ(save(r, path()), 0);
    Ranking back = oldTable();
    ASSERT_EQ(load(back, path()), 0);
    EXPECT_EQ(back[0].Name, "ab");
    EXPECT_EQ(back[4].Level, 0);
}

// Runs the calling thread's file access as an ordinary user, so that permissions count even for
// root (changing the file system user away from 0 drops the capabilities that bypass them).
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (::geteuid() != 0) return;
        ::setfsuid(65534);
        changed_ = true;
    }
    ~AsOrdinaryUser() {
        if (changed_) ::setfsuid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool changed_ = false;
};

// Whether creating a file in `folder` is refused now.
bool creationRefused(const std::string& folder) {
    const std::string probe = folder + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

TEST_F(RankingFile, SaveIntoAReadOnlyFolderLeavesTheOldFileWhole) {
    const std::string inner = path("inner");
    ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);  // the ordinary user may pass through
    const std::string file = inner + "/" + kRankingFileName;
    const std::string before = joinLines(newLines(), 15);
    writeFile(file, before);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);  // the file itself may be written
    ASSERT_EQ(::chmod(inner.c_str(), 0555), 0);
    int e = 0;
    bool refused = false;
    {
        AsOrdinaryUser user;
        refused = creationRefused(inner);
        if (refused) e = save(oldTable(), file);
    }
    ::chmod(inner.c_str(), 0755);
    if (!refused) GTEST_SKIP() << "a read-only folder is still writable here";
    EXPECT_EQ(e, kErrPermissionDenied);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(folderEntries(inner), std::vector<std::string>{kRankingFileName});
}

TEST_F(RankingFile, ReadOnlyFileIsNotReplacedAndUnreadableFileNotRead) {
    const std::string before = joinLines(newLines(), 15);
    writeFile(path(), before);
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);  // the folder itself would take a new file
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    int saved = 0;
    {
        AsOrdinaryUser user;
        saved = save(oldTable(), path());
    }
    ASSERT_EQ(::chmod(path().c_str(), 0), 0);
    int loaded = 0;
    bool enforced = false;
    Ranking r = oldTable();
    {
        AsOrdinaryUser user;
        const int probe = ::open(path().c_str(), O_RDONLY);
        enforced = probe < 0;
        if (probe >= 0) ::close(probe);
        loaded = load(r, path());
    }
    ::chmod(folder().c_str(), 0700);
    ::chmod(path().c_str(), 0644);
    if (!enforced) GTEST_SKIP() << "file permissions are not enforced here";
    EXPECT_EQ(saved, kErrPermissionDenied);
    EXPECT_EQ(loaded, kErrPermissionDenied);
    EXPECT_TRUE(sameTable(r, oldTable()));
    EXPECT_EQ(readFile(path()), before);
}

// A tmpfs of its own in a mount namespace of this thread: gone with the process whatever happens.
class PrivateTmpfs {
public:
    explicit PrivateTmpfs(const std::string& where, const char* options) : where_(where) {
        if (::mkdir(where.c_str(), 0755) != 0) return;
        if (::unshare(CLONE_NEWNS) != 0) return;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    }
    ~PrivateTmpfs() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    bool makeReadOnly() {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string where_;
    bool mounted_ = false;
};

TEST_F(RankingFile, SaveOntoAFullDiskLeavesTheOldFileWhole) {
    const std::string mountPoint = path("small");
    PrivateTmpfs fs(mountPoint, "size=64k");
    if (!fs.mounted()) GTEST_SKIP() << "no permission to mount a small file system";
    const std::string file = mountPoint + "/" + kRankingFileName;
    const std::string before = joinLines(newLines(), 15);
    writeFile(file, before);
    {
        // Fill what is left.
        const int fd = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    EXPECT_EQ(save(oldTable(), file), kErrDiskFull);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(folderEntries(mountPoint), (std::vector<std::string>{kRankingFileName, "filler"}));
}

TEST_F(RankingFile, SaveOntoAReadOnlyFileSystemLeavesTheOldFileWhole) {
    const std::string mountPoint = path("frozen");
    PrivateTmpfs fs(mountPoint, "size=64k");
    if (!fs.mounted()) GTEST_SKIP() << "no permission to mount a small file system";
    const std::string file = mountPoint + "/" + kRankingFileName;
    const std::string before = joinLines(newLines(), 15);
    writeFile(file, before);
    ASSERT_TRUE(fs.makeReadOnly());
    EXPECT_EQ(save(oldTable(), file), kErrPermissionDenied);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(folderEntries(mountPoint), std::vector<std::string>{kRankingFileName});
}

// A write cut short without any special rights: a file size limit below the file's size.
TEST_F(RankingFile, WriteCutShortLeavesTheOldFileWhole) {
    const std::string before = joinLines(newLines(), 15);
    writeFile(path(), before);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int e = save(oldTable(), path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(e, kErrDiskFull);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
}

TEST_F(RankingFile, SaveIntoAMissingFolderFails) {
    EXPECT_EQ(save(oldTable(), path("nowhere/") + kRankingFileName), kErrFileNotFound);
}

// ---- what a save may replace ----

struct FileKind {
    bool exists;
    bool link;
    bool regular;
    bool fifo;
};

FileKind kindOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {false, false, false, false};
    return {true, S_ISLNK(st.st_mode), S_ISREG(st.st_mode), S_ISFIFO(st.st_mode)};
}

// Only a regular file is replaced, or a new one made: through a link only when it leads to a
// regular file or to a missing name in an existing folder. Anything else is error 75 and stays.
TEST_F(RankingFile, OnlyARegularFileOrAMissingNameIsWritten) {
    struct Case {
        const char* what;
        std::function<void()> make;
        int error;
        const char* written;  // the file that gets the table, when the save succeeds
    };
    const Case cases[] = {
        {"a pipe", [this] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }, kErrPathAccess,
         nullptr},
        {"a link to a pipe",
         [this] {
             ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
             ASSERT_EQ(::symlink("pipe", path().c_str()), 0);
         },
         kErrPathAccess, nullptr},
        {"a link to a link to a pipe",
         [this] {
             ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
             ASSERT_EQ(::symlink("pipe", path("middle").c_str()), 0);
             ASSERT_EQ(::symlink(path("middle").c_str(), path().c_str()), 0);
         },
         kErrPathAccess, nullptr},
        {"a link loop",
         [this] {
             ASSERT_EQ(::symlink("other", path().c_str()), 0);
             ASSERT_EQ(::symlink(kRankingFileName, path("other").c_str()), 0);
         },
         kErrPathAccess, nullptr},
        {"a link to itself", [this] { ASSERT_EQ(::symlink(kRankingFileName, path().c_str()), 0); },
         kErrPathAccess, nullptr},
        {"a dangling link into a missing folder",
         [this] { ASSERT_EQ(::symlink("gone/x.rnk", path().c_str()), 0); }, kErrPathAccess,
         nullptr},
        {"a link to a folder",
         [this] {
             ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
             ASSERT_EQ(::symlink("sub", path().c_str()), 0);
         },
         kErrPathAccess, nullptr},
        {"a dangling link to a missing name",
         [this] { ASSERT_EQ(::symlink("new.rnk", path().c_str()), 0); }, 0, "new.rnk"},
        {"a link to a link to a regular file",
         [this] {
             writeFile(path("real.rnk"), joinLines(newLines(), 15));
             ASSERT_EQ(::symlink("real.rnk", path("middle").c_str()), 0);
             ASSERT_EQ(::symlink("middle", path().c_str()), 0);
         },
         0, "real.rnk"},
    };
    for (const Case& c : cases) {
        for (const bool program : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (program ? " (the program's save)" : ""));
            // Each case in an empty folder.
            ASSERT_TRUE(QDir(dir_.path()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(dir_.path()));
            c.make();
            const std::vector<std::string> before = folderEntries(folder());
            std::vector<FileKind> kinds;
            for (const std::string& name : before) kinds.push_back(kindOf(path(name)));
            const bool writtenExisted = c.written && kindOf(path(c.written)).exists;
            Ranking r = oldTable();
            int e = 0;
            if (program) {
                platform::RankingFile file(QString::fromStdString(path()));
                e = file.save(r);
            } else {
                e = save(r, path());
            }
            EXPECT_EQ(e, c.error);
            std::vector<std::string> after = before;
            if (c.written && !writtenExisted) after.push_back(c.written);
            std::sort(after.begin(), after.end());
            EXPECT_EQ(folderEntries(folder()), after);
            for (size_t k = 0; k < before.size(); ++k) {
                const FileKind now = kindOf(path(before[k]));
                EXPECT_EQ(now.link, kinds[k].link) << before[k];
                EXPECT_EQ(now.fifo, kinds[k].fifo) << before[k];
            }
            // The program's save keeps a whole file's table; a new file gets this run's.
            if (c.written) {
                EXPECT_EQ(readFile(path(c.written)), program && writtenExisted
                                                         ? joinLines(newLines(), 15)
                                                         : rankingFileBytes(oldTable()));
            }
        }
    }
}

// Root may write any file, but a file with no write permission at all is not the game's to
// replace.
TEST_F(RankingFile, AFileNobodyMayWriteIsRefusedForRootToo) {
    const std::string before = joinLines(newLines(), 15);
    writeFile(path(), before);
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    EXPECT_EQ(save(oldTable(), path()), kErrPermissionDenied);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
}

// A save is killed at random moments again and again, most often between its write and its
// rename: what is left is the whole file, and at most the one temporary and the lock, which the
// next save takes over.
int saveForever(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[2]);
    Ranking r = oldTable();
    std::printf("saving\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        r[0].Score = n;
        if (saveRankingFile(r, file) != 0) return 1;
    }
}
const mirelo::testing::ChildMode kSaveForever("--save-forever", saveForever, false);

TEST_F(RankingFile, KilledSavesLeaveTheFileWholeAndNoPileOfTemporaries) {
    ASSERT_EQ(save(oldTable(), path()), 0);
    std::mt19937 random(7);
    for (int kill = 0; kill < 60; ++kill) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-forever"), QString::fromStdString(path())});
        ASSERT_TRUE(child.waitForStarted(20000));
        ASSERT_TRUE(child.waitForReadyRead(20000));
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(20000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the save ended by itself";
        Ranking back;
        ASSERT_EQ(load(back, path()), 0) << "after kill " << kill;
        for (const std::string& name : folderEntries(folder())) {
            ASSERT_TRUE(name == kRankingFileName ||
                        name == std::string(kRankingFileName) + ".tmp" ||
                        name == std::string(kRankingFileName) + ".lock")
                << name << " after kill " << kill;
        }
    }
    ASSERT_EQ(save(oldTable(), path()), 0);
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
    EXPECT_EQ(readFile(path()), rankingFileBytes(oldTable()));
}

// ---- the bare name in the current folder, with the message box ----

// Enters a folder for the length of a test and comes back.
class InFolder {
public:
    explicit InFolder(const QString& folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~InFolder() { QDir::setCurrent(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString previous_;
};

// Runs `action`, answering every message box it shows with OK as it shows (the answer is
// posted, and given once the action has returned); returns their captions and texts.
template <typename Action>
std::vector<std::pair<QString, QString>> answeringBoxes(Action action) {
    std::vector<std::pair<QString, QString>> seen;
    {
        testing::BoxAnswerer answerer;
        action();
        for (const testing::SeenBox& box : answerer.seen())
            seen.emplace_back(box.caption, box.text);
    }
    return seen;
}

TEST_F(RankingFile, BareNameLoadAndSaveUseTheCurrentFolder) {
    InFolder in(dir_.path());
    writeFile(path(), joinLines(newLines(), 15));
    Ranking r = oldTable();
    auto boxes = answeringBoxes([&] { windows::loadRanking(r, nullptr); });
    EXPECT_TRUE(boxes.empty());
    for (int f = 0; f < 15; ++f) expectField(r, f, true);

    // A table that placed nothing writes back what the file holds now.
    std::vector<std::string> lines = newLines();
    lines[0] = "changed meanwhile";
    writeFile(path(), joinLines(lines, 15));
    boxes = answeringBoxes([&] { windows::saveRanking(r, nullptr); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readFile(path()), joinLines(lines, 15));
    EXPECT_EQ(r[0].Name, "changed meanwhile");
}

TEST_F(RankingFile, MissingFileShowsTheMessageWithItsNumber) {
    InFolder in(dir_.path());
    Ranking r = oldTable();
    const auto boxes = answeringBoxes([&] { windows::loadRanking(r, nullptr); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Mirelo"));
    EXPECT_EQ(boxes[0].second, QString::fromUtf8("エラー番号  53\nファイルが見つかりません。"));
    EXPECT_TRUE(sameTable(r, oldTable()));
}

TEST_F(RankingFile, ShortFileShowsTheMessageAndKeepsWhatWasRead) {
    InFolder in(dir_.path());
    writeFile(path(), joinLines(newLines(), 14));
    Ranking r = oldTable();
    const auto boxes = answeringBoxes([&] { windows::loadRanking(r, nullptr); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.startsWith(QString::fromUtf8("エラー番号  62\n")));
    for (int f = 0; f < 15; ++f) expectField(r, f, f < 14);
}

TEST_F(RankingFile, FailedSaveShowsTheMessage) {
    InFolder in(dir_.path());
    ASSERT_TRUE(QDir(dir_.path()).mkdir(kRankingFileName));
    Ranking r = oldTable();
    const auto boxes = answeringBoxes([&] { windows::saveRanking(r, nullptr); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.startsWith(QString::fromUtf8("エラー番号  75\n")));
}

// A file that does not load whole is kept, byte for byte, as "Mirelo.Rnk.bak" before the first
// save replaces it; the saves after it leave that copy alone.
TEST_F(RankingFile, AFileThatLoadedWithAnErrorIsKeptAsBakBeforeItIsReplaced) {
    InFolder in(dir_.path());
    std::vector<std::string> overLong = newLines();
    overLong[4] = std::string((1 << 20) + 10, '7');
    std::vector<std::string> overflow = newLines();
    overflow[7] = " 99999999999 ";
    const struct {
        int error;
        std::string content;
    } cases[] = {
        {kErrBadRecordLength, joinLines(overLong, 15)},
        {kErrPastEndOfFile, joinLines(newLines(), 11)},
        {kErrOverflow, joinLines(overflow, 15)},
    };
    const std::string bak = path(std::string(kRankingFileName) + ".bak");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        writeFile(bak, "an older copy");
        writeFile(path(), c.content);
        Ranking r{};
        auto boxes = answeringBoxes([&] { windows::loadRanking(r, nullptr); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].second.startsWith(QString::fromUtf8("エラー番号  %1\n").arg(c.error)));
        boxes = answeringBoxes([&] { windows::saveRanking(r, nullptr); });
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(readFile(bak), c.content);
        EXPECT_EQ(readFile(path()), rankingFileBytes(r));
        boxes = answeringBoxes([&] { windows::saveRanking(r, nullptr); });
        EXPECT_EQ(readFile(bak), c.content);
        EXPECT_EQ(
            folderEntries(folder()),
            (std::vector<std::string>{kRankingFileName, std::string(kRankingFileName) + ".bak"}));
    }
}

TEST_F(RankingFile, AWellFormedOrMissingFileMakesNoBak) {
    InFolder in(dir_.path());
    Ranking r{};
    answeringBoxes([&] { windows::loadRanking(r, nullptr); });
    answeringBoxes([&] { windows::saveRanking(r, nullptr); });
    answeringBoxes([&] { windows::loadRanking(r, nullptr); });
    answeringBoxes([&] { windows::saveRanking(r, nullptr); });
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
}

// The save reads the file again: this run's new entries go into what is there now, by RankIn's
// rules, and nothing of what is there is lost unless one of them pushes it out.
TEST_F(RankingFile, ASavePlacesThisRunsEntriesIntoWhatTheFileHoldsNow) {
    Ranking atStart{};
    atStart[0] = {"first", 100, 1};
    ASSERT_EQ(save(atStart, path()), 0);
    platform::RankingFile file(QString::fromStdString(path()));
    Ranking table{};
    ASSERT_EQ(file.load(table), 0);
    EXPECT_FALSE(file.changed(table));

    // This run: two games, placed as RankIn places them.
    const RankRec games[] = {{"mine", 300, 3}, {"low", 50, 1}};
    for (const RankRec& g : games) {
        const int row = placeInRanking(table, g.Score, g.Level);
        ASSERT_GE(row, 0);
        table[static_cast<size_t>(row)].Name = g.Name;
        file.entryAdded(table[static_cast<size_t>(row)]);
    }
    EXPECT_TRUE(file.changed(table));

    // Meanwhile another copy wrote four entries, one of them as good as this run's best.
    Ranking meanwhile{};
    meanwhile[0] = {"other", 300, 9};
    meanwhile[1] = {"first", 100, 1};
    meanwhile[2] = {"b", 80, 2};
    meanwhile[3] = {"c", 60, 2};
    meanwhile[4] = {"d", 55, 2};
    ASSERT_EQ(save(meanwhile, path()), 0);

    ASSERT_EQ(file.save(table), 0);
    Ranking expected{};
    expected[0] = {"mine", 300, 3};  // the newer of two equal scores goes first
    expected[1] = {"other", 300, 9};
    expected[2] = {"first", 100, 1};
    expected[3] = {"b", 80, 2};
    expected[4] = {"c", 60, 2};  // "low" (50) does not reach the file's entry 4 (55)
    Ranking back;
    ASSERT_EQ(load(back, path()), 0);
    EXPECT_TRUE(sameTable(back, expected));
    EXPECT_TRUE(sameTable(table, expected)) << "the table becomes what was written";
    EXPECT_FALSE(file.changed(table));

    // Placed once: the next save, with nothing new, writes back what the file holds.
    Ranking later = expected;
    later[4] = {"e", 58, 4};
    ASSERT_EQ(save(later, path()), 0);
    ASSERT_EQ(file.save(table), 0);
    ASSERT_EQ(load(back, path()), 0);
    EXPECT_TRUE(sameTable(back, later));
}

// Where the file cannot be read whole at the save, this run's table is written (and the old
// bytes kept); a missing file simply gets the table.
TEST_F(RankingFile, AFileMissingOrBrokenAtTheSaveGetsThisRunsTable) {
    platform::RankingFile file(QString::fromStdString(path()));
    Ranking table = oldTable();
    EXPECT_EQ(file.load(table), kErrFileNotFound);
    ASSERT_EQ(file.save(table), 0);
    EXPECT_EQ(readFile(path()), rankingFileBytes(oldTable()));

    writeFile(path(), "broken meanwhile\r\n");
    ASSERT_EQ(file.save(table), 0);
    EXPECT_EQ(readFile(path()), rankingFileBytes(oldTable()));
    EXPECT_EQ(readFile(path(std::string(kRankingFileName) + ".bak")), "broken meanwhile\r\n");
}

// Another program holding the lock beside the file, for as long as it lives.
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

std::vector<std::string> pendingIn(const std::vector<std::string>& entries) {
    std::vector<std::string> pending;
    for (const std::string& e : entries)
        if (e.rfind(std::string(kRankingFileName) + ".pending.", 0) == 0) pending.push_back(e);
    return pending;
}

// A holder that never lets go: the save says so at once, writes nothing into the file, and keeps
// the new entry in a pending file beside it; once the lock is free the next save (of this run or
// of any later one, from its load) places it by RankIn's rules and removes the pending file.
TEST_F(RankingFile, ABusyLockIsNotWaitedForAndTheEntryIsKeptBesideTheFile) {
    Ranking atStart{};
    atStart[0] = {"first", 100, 1};
    ASSERT_EQ(save(atStart, path()), 0);
    const std::string before = readFile(path());

    for (const bool sameRun : {true, false}) {
        SCOPED_TRACE(sameRun ? "this run saves again" : "the next run's load and save");
        ASSERT_EQ(save(atStart, path()), 0);
        platform::RankingFile file(QString::fromStdString(path()));
        Ranking table{};
        ASSERT_EQ(file.load(table), 0);
        const int row = placeInRanking(table, 300, 3);
        table[static_cast<size_t>(row)].Name = "mine";
        file.entryAdded(table[static_cast<size_t>(row)]);
        {
            LockHolder holder(path());
            ASSERT_TRUE(holder.held());
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(file.save(table), kRankingBusy);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
                << "the save waited for the holder";
            EXPECT_EQ(readFile(path()), before);
            EXPECT_EQ(pendingIn(folderEntries(folder())).size(), 1u);
            // Saved again while still held: the same entry is not kept twice.
            EXPECT_EQ(file.save(table), kRankingBusy);
            EXPECT_EQ(pendingIn(folderEntries(folder())).size(), 1u);
            EXPECT_TRUE(file.changed(table));
        }
        // Meanwhile another copy wrote an entry of its own.
        Ranking meanwhile = atStart;
        meanwhile[0] = {"other", 200, 2};
        meanwhile[1] = {"first", 100, 1};
        ASSERT_EQ(save(meanwhile, path()), 0);
        if (sameRun) {
            ASSERT_EQ(file.save(table), 0);
        } else {
            platform::RankingFile next(QString::fromStdString(path()));
            Ranking shown{};
            ASSERT_EQ(next.load(shown), 0);
            EXPECT_EQ(shown[0].Name, "mine") << "the pending entry shows at the load";
            EXPECT_TRUE(next.pendingFound());
            EXPECT_TRUE(next.changed(shown));
            ASSERT_EQ(next.save(shown), 0);
            EXPECT_FALSE(next.changed(shown));
            // The first run, still going, does not place it a second time.
            ASSERT_EQ(file.save(table), 0);
        }
        Ranking back{};
        ASSERT_EQ(load(back, path()), 0);
        EXPECT_EQ(back[0].Name, "mine");
        EXPECT_EQ(back[0].Score, 300);
        EXPECT_EQ(back[1].Name, "other");
        EXPECT_EQ(back[2].Name, "first");
        EXPECT_EQ(back[3].Name, "");
        EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{kRankingFileName});
    }
}

// More pending files than a save reads (other copies', older) never hide this run's own: the
// entry kept beside the file while the lock was held is in the table written and the one shown.
TEST_F(RankingFile, ThisRunsPendingEntryIsPlacedBeforeAPileOfOthers) {
    ASSERT_EQ(save(Ranking{}, path()), 0);
    {
        LockHolder holder(path());
        ASSERT_TRUE(holder.held());
        for (int i = 0; i < 100; ++i) {
            platform::RankingFile other(QString::fromStdString(path()));
            Ranking table{};
            ASSERT_EQ(other.load(table), 0);
            const RankRec entry{"other" + std::to_string(i), 100 + i, 1};
            other.entryAdded(entry);
            ASSERT_EQ(other.save(table), kRankingBusy);
        }
    }
    // (Two of them written within one millisecond share a name: this process is every copy.)
    ASSERT_GT(pendingIn(folderEntries(folder())).size(), 80u);
    platform::RankingFile file(QString::fromStdString(path()));
    Ranking table{};
    ASSERT_EQ(file.load(table), 0);
    const int row = placeInRanking(table, 9999, 9);
    ASSERT_EQ(row, 0);
    table[0].Name = "mine";
    file.entryAdded(table[0]);
    const std::vector<std::string> others = pendingIn(folderEntries(folder()));
    {
        LockHolder holder(path());
        ASSERT_EQ(file.save(table), kRankingBusy);
    }
    std::vector<std::string> own;
    for (const std::string& p : pendingIn(folderEntries(folder())))
        if (std::find(others.begin(), others.end(), p) == others.end()) own.push_back(p);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(file.save(table), 0);
    EXPECT_EQ(table[0].Name, "mine") << "the table shown after the save";
    EXPECT_EQ(table[0].Score, 9999);
    Ranking back{};
    ASSERT_EQ(load(back, path()), 0);
    EXPECT_EQ(back[0].Name, "mine") << "the file written";
    EXPECT_EQ(back[0].Score, 9999);
    const std::vector<std::string> left = pendingIn(folderEntries(folder()));
    EXPECT_EQ(std::find(left.begin(), left.end(), own.front()), left.end())
        << "this run's own pending file is still there";
    // The others beyond what one save reads wait for the next one.
    EXPECT_FALSE(left.empty());
}

// Another user's pending file that this user cannot read (a shared folder) is left where it is,
// not removed unread: its entry is placed by whoever can read it.
TEST_F(RankingFile, APendingFileThatCannotBeReadIsLeftWhereItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    const std::string theirs = path() + ".pending.0000000000001.1.1";
    writeFile(theirs, "RootEntry\r\n 5000 \r\n 1 \r\n");
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    {
        AsOrdinaryUser nobody;
        platform::RankingFile file(QString::fromStdString(path()));
        Ranking table{};
        EXPECT_EQ(file.load(table), kErrFileNotFound);
        EXPECT_EQ(table[0].Name, "") << "unreadable, so not shown";
        const int row = placeInRanking(table, 300, 3);
        table[static_cast<size_t>(row)].Name = "nobody";
        file.entryAdded(table[static_cast<size_t>(row)]);
        ASSERT_EQ(file.save(table), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(theirs)) << "removed unread";
    // Its owner's next run places it.
    platform::RankingFile owners(QString::fromStdString(path()));
    Ranking table{};
    ASSERT_EQ(owners.load(table), 0);
    ASSERT_EQ(owners.save(table), 0);
    Ranking back{};
    ASSERT_EQ(load(back, path()), 0);
    EXPECT_EQ(back[0].Name, "RootEntry");
    EXPECT_EQ(back[1].Name, "nobody");
    EXPECT_FALSE(std::filesystem::exists(theirs));
}

// A damaged file of 2 GB (sparse: it takes no room) is kept as ".bak" without a copy: the save
// neither reads it nor writes a second one.
TEST_F(RankingFile, AHugeDamagedFileIsKeptAsBakWithoutACopy) {
    const std::string file = path();
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
        ::close(fd);
    }
    struct stat damaged;
    ASSERT_EQ(::stat(file.c_str(), &damaged), 0);
    platform::RankingFile ranking(QString::fromStdString(file));
    Ranking table = oldTable();
    EXPECT_EQ(ranking.load(table), kErrBadRecordLength);
    table = oldTable();
    ASSERT_EQ(ranking.save(table), 0);
    struct stat bak;
    ASSERT_EQ(::stat((file + ".bak").c_str(), &bak), 0);
    EXPECT_EQ(bak.st_size, off_t(2) << 30);
    EXPECT_EQ(bak.st_ino, damaged.st_ino) << "the damaged file was copied, not kept";
    EXPECT_LE(bak.st_blocks, damaged.st_blocks);
    EXPECT_EQ(readFile(file), rankingFileBytes(oldTable()));
}

// A file with LF line ends only reads, by the file's rules, as one long first name holding the
// line feeds (error 62); what the save writes back reads again as the very same table.
TEST_F(RankingFile, AnLfOnlyFileIsWrittenBackAsATableThatReadsTheSame) {
    std::string lfOnly;
    for (int k = 0; k < 5; ++k) lfOnly += "name" + std::to_string(k) + "\n 100 \n 1 \n";
    for (const std::string& content : {lfOnly, lfOnly.substr(0, lfOnly.size() - 1),
                                       "\n" + lfOnly, std::string("\n\n\n")}) {
        SCOPED_TRACE(content);
        writeFile(path(), content);
        platform::RankingFile file(QString::fromStdString(path()));
        Ranking table = oldTable();
        EXPECT_EQ(file.load(table), kErrPastEndOfFile);
        EXPECT_EQ(table[0].Name, content);
        ASSERT_EQ(file.save(table), 0);
        Ranking back = Ranking{};
        ASSERT_EQ(load(back, path()), 0);
        EXPECT_TRUE(sameTable(back, table));
        EXPECT_EQ(readFile(path()), rankingFileBytes(table));
    }
}

// ---- names ----

struct DecodeCase {
    std::string bytes;
    QString name;
};

TEST(RankingName, DecodesCp932AndShowsBadBytesAsReplacements) {
    const QChar bad(QChar::ReplacementCharacter);
    const DecodeCase cases[] = {
        {"", ""},
        {"Youre Name", "Youre Name"},
        {"\x8E\x52\x93\x63\x91\xBE\x98\x59", QString::fromUtf8("山田太郎")},
        {"\xB1\xB2\xB3", QString::fromUtf8("ｱｲｳ")},
        {"\x87\x40\x81\x60\x82\xA0\x81\xE0", QString::fromUtf8("①～あ≒")},
        {"\\~", "\\~"},
        {bytes("\x1A\x1C\x7F\t\0"),
         QString(QChar(0x1A)) + QChar(0x1C) + QChar(0x7F) + QChar('\t') + QChar(0)},
        {"\x80", QString(bad)},
        {"\xA0\xFD\xFE\xFF", QString(4, bad)},
        {"a\x81", QString("a") + bad},
        {"\x81\x20", QString(bad) + QChar(' ')},
        {"\x81\x0A", QString(bad) + QChar('\n')},
        {"\x85\x40z", QString(bad) + QChar('z')},
        {"\xF0\x40", QString(QChar(0xE000))},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(decodeName(c.bytes), c.name) << ::testing::PrintToString(c.bytes);
}

struct EncodeCase {
    QString name;
    bool storable;
    std::string bytes;
};

TEST(RankingName, EncodesWhatCp932HoldsAndRefusesTheRest) {
    const EncodeCase cases[] = {
        {"", true, ""},
        {"Youre Name", true, "Youre Name"},
        {QString::fromUtf8("山田太郎"), true, "\x8E\x52\x93\x63\x91\xBE\x98\x59"},
        {QString::fromUtf8("ｱｲｳ"), true, "\xB1\xB2\xB3"},
        {QString::fromUtf8("①～あ≒"), true, "\x87\x40\x81\x60\x82\xA0\x81\xE0"},
        {"\\~ \"a, b\"", true, "\\~ \"a, b\""},
        {"a\nb", false, ""},
        {"a\r", false, ""},
        {"\t", false, ""},
        {QString(QChar(0)), false, ""},
        {QString(QChar(0x1A)), false, ""},
        {QString(QChar(0x7F)), false, ""},
        {QString(QChar(0x85)), false, ""},
        {QString::fromUtf8("é"), false, ""},
        {QString::fromUtf8("¦"), false, ""},
        {QString::fromUtf8("〰"), false, ""},
        {QString::fromUtf8("a😀"), false, ""},
        {QString(QChar(0x2028)), false, ""},
        {QString(QChar(0xD800)), false, ""},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::string out = "untouched";
        EXPECT_EQ(encodeName(c.name, out), c.storable);
        EXPECT_EQ(out, c.storable ? c.bytes : "untouched");
        EXPECT_EQ(isStorableName(c.name), c.storable);
        if (c.storable) {
            EXPECT_EQ(decodeName(out), c.name);
        }
    }
}

TEST(RankingName, StorablePartDropsWhatCannotBeStored) {
    EXPECT_EQ(storablePart(QString::fromUtf8("a\r\nb😀c¦山\t〜")), QString::fromUtf8("abc山～"));
    EXPECT_EQ(storablePart("Youre Name"), QString("Youre Name"));
}

// What Japanese input methods here type in place of the characters CP932's table holds: each is
// stored as the character CP932 has for it, and shows as that character when read back.
TEST(RankingName, InputMethodFormsAreStoredAsTheirCodePageCharacters) {
    struct Case {
        char16_t typed;
        char16_t stored;
        std::string bytes;
    };
    const Case cases[] = {
        {u'\u301C', u'\uFF5E', "\x81\x60"},  // wave dash
        {u'\u2212', u'\uFF0D', "\x81\x7C"},  // minus sign
        {u'\u2014', u'\u2015', "\x81\x5C"},  // em dash
        {u'\u2016', u'\u2225', "\x81\x61"},  // double vertical line
        {u'\u00AC', u'\uFFE2', "\x81\xCA"},  // not sign
        {u'\u00A2', u'\uFFE0', "\x81\x91"},  // cent sign
        {u'\u00A3', u'\uFFE1', "\x81\x92"},  // pound sign
        {u'\u00A5', u'\uFFE5', "\x81\x8F"},  // yen sign
    };
    for (const Case& c : cases) {
        const QString typed = QStringLiteral("a") + QChar(c.typed) + QStringLiteral("b");
        const QString stored = QStringLiteral("a") + QChar(c.stored) + QStringLiteral("b");
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(inputMethodToCodePage(typed), stored);
        std::string out;
        ASSERT_TRUE(encodeName(typed, out));
        EXPECT_EQ(out, "a" + c.bytes + "b");
        EXPECT_EQ(decodeName(out), stored);
        EXPECT_TRUE(isStorableName(typed));
        // The code page's own character is stored the same way.
        std::string own;
        ASSERT_TRUE(encodeName(stored, own));
        EXPECT_EQ(own, out);
    }
}

// ---- the error message ----

TEST(ErrorMessage, NumberWithItsBlankThenCrAndDescription) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {53, "エラー番号  53\rファイルが見つかりません。"},
        {62, "エラー番号  62\rファイルの終わりを越えて読み込もうとしました。"},
        {6, "エラー番号  6\rオーバーフローしました。"},
        {0, "エラー番号  0\rアプリケーション定義エラーです。"},
        {-1, "エラー番号 -1\rアプリケーション定義エラーです。"},
        {-53, "エラー番号 -53\rアプリケーション定義エラーです。"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorMessageText(c.number), QString::fromUtf8(c.text));
}

TEST(ErrorMessage, EveryKindOfFailureHasItsOwnDescription) {
    const int numbers[] = {kErrOverflow,        kErrOutOfMemory,   kErrFileNotFound,
                           kErrBadRecordLength, kErrDeviceIo,      kErrDiskFull,
                           kErrPastEndOfFile,   kErrTooManyFiles,  kErrPermissionDenied,
                           kErrPathAccess,      kErrInvalidPicture};
    const QString generic = errorDescription(-1);
    std::vector<QString> seen;
    for (int n : numbers) {
        const QString d = errorDescription(n);
        EXPECT_NE(d, generic) << n;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), d), 0) << n;
        seen.push_back(d);
    }
}

}  // namespace
}  // namespace mirelo::platform
