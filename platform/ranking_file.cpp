// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#include "platform/ranking_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <algorithm>
#include <optional>
#include <set>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ranking_number.h"

namespace mirelo::platform {

using namespace core;

namespace {

// ICU's table for the Japanese Windows code page (Shift_JIS and windows-31j are the same here).
constexpr char kCodePage[] = "CP932";

// No line the game writes comes near this; a longer one is a broken file (or a device that never
// ends a line), not something to hold in memory.
constexpr size_t kMaxLineBytes = 1 << 20;

struct SystemError {
    int err;
    int number;
};
constexpr SystemError kSystemErrors[] = {
    {ENOENT, kErrFileNotFound},    {EACCES, kErrPermissionDenied},  {EPERM, kErrPermissionDenied},
    {EROFS, kErrPermissionDenied}, {ETXTBSY, kErrPermissionDenied}, {ENOSPC, kErrDiskFull},
    {EDQUOT, kErrDiskFull},        {EFBIG, kErrDiskFull},           {EIO, kErrDeviceIo},
    {ENOMEM, kErrOutOfMemory},     {EMFILE, kErrTooManyFiles},      {ENFILE, kErrTooManyFiles},
    {EISDIR, kErrPathAccess},      {ENOTDIR, kErrPathAccess},       {ENAMETOOLONG, kErrPathAccess},
    {ELOOP, kErrPathAccess},       {EBUSY, kErrPathAccess},         {EINVAL, kErrPathAccess},
    {ENXIO, kErrPathAccess},
};

int errorNumberOf(int err) {
    for (const SystemError& e : kSystemErrors)
        if (e.err == err) return e.number;
    return kErrDeviceIo;
}

// Reads a file line by line: a line ends at its CR, an LF right after the CR is skipped, and the
// last line may end at the end of the file. A lone LF is part of its line.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // 0 and the line; kErrPastEndOfFile when no byte is left; another error number otherwise.
    int next(std::string& line) {
        line.clear();
        if (int e = fill(); e != 0) return e;
        if (empty()) return kErrPastEndOfFile;
        for (;;) {
            if (empty()) {
                if (int e = fill(); e != 0) return e;
                if (empty()) return 0;  // the last line, ended by the end of the file
            }
            const char c = buffer_[pos_++];
            if (c == '\r') break;
            if (line.size() >= kMaxLineBytes) return kErrBadRecordLength;
            line.push_back(c);
        }
        if (empty())
            if (int e = fill(); e != 0) return e;
        if (!empty() && buffer_[pos_] == '\n') ++pos_;
        return 0;
    }

private:
    bool empty() const { return pos_ == length_; }

    // Refills an empty buffer; at the end of the file it stays empty.
    int fill() {
        if (!empty() || atEnd_) return 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errorNumberOf(errno);
            pos_ = 0;
            length_ = static_cast<size_t>(n);
            atEnd_ = n == 0;
            return 0;
        }
    }

    int fd_;
    char buffer_[16384];
    size_t pos_ = 0;
    size_t length_ = 0;
    bool atEnd_ = false;
};

// Each field takes its new value only once its line has been read and its value fits.
int readEntries(LineReader& reader, Ranking& ranking) {
    std::string line;
    for (RankRec& rec : ranking) {
        if (int e = reader.next(line); e != 0) return e;
        rec.Name = line;
        if (int e = reader.next(line); e != 0) return e;
        const std::optional<int32_t> score = scoreValue(line);
        if (!score) return kErrOverflow;
        rec.Score = *score;
        if (int e = reader.next(line); e != 0) return e;
        const std::optional<int16_t> level = levelValue(line);
        if (!level) return kErrOverflow;
        rec.Level = *level;
    }
    return 0;
}

int writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorNumberOf(errno);
        if (n == 0) return kErrDiskFull;
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

// Links followed before a chain counts as a loop.
constexpr int kMaxLinks = 40;

// The file a save writes: the name itself, or where its links lead. `exists` tells whether a
// regular file is there now (with its status in `st`) or a new one is to be made.
struct Target {
    std::string file;
    bool exists = false;
    struct stat st {};
};

// A regular file, or a missing name in an existing folder, reached through at most kMaxLinks
// links; a device, pipe, socket or folder in the way, a dangling link into nowhere or a loop
// gives kErrPathAccess.
int resolveTarget(const std::string& path, Target& target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return errorNumberOf(errno);
            struct stat folder;
            if (::stat(folderOf(current).c_str(), &folder) != 0)
                return hop == 0 ? errorNumberOf(errno) : kErrPathAccess;
            if (!S_ISDIR(folder.st_mode)) return kErrPathAccess;
            target.file = current;
            target.exists = false;
            return 0;
        }
        if (S_ISREG(st.st_mode)) {
            target.file = current;
            target.exists = true;
            target.st = st;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) return kErrPathAccess;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return errorNumberOf(errno);
        if (static_cast<size_t>(n) >= link.size()) return kErrPathAccess;
        link.resize(static_cast<size_t>(n));
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    return kErrPathAccess;
}

// Judged by the mode bits first: a file nobody may write stays as it is, even for root.
int checkWritable(const Target& target) {
    if (!target.exists) return 0;
    if ((target.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return kErrPermissionDenied;
    if (::faccessat(AT_FDCWD, target.file.c_str(), W_OK, AT_EACCESS) != 0)
        return errorNumberOf(errno);
    return 0;
}

// The lock every save of every copy takes: an flock on "<file>.lock" beside the file written.
// The system lets go of it when its holder dies, however it dies; the holder removes the file
// before it lets go, and a taker checks that the file it locked is still the one by that name.
class SaveLock {
public:
    explicit SaveLock(const std::string& file) : name_(file + ".lock") {}
    ~SaveLock() {
        if (fd_ < 0) return;
        ::unlink(name_.c_str());
        ::close(fd_);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Never waits: a lock held by someone else gives kRankingBusy at once, and the caller tries
    // again later (a stuck holder must not freeze the window).
    int take() {
        for (;;) {
            const int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) return errorNumberOf(errno);
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held, named;
                if (::fstat(fd, &held) == 0 && ::stat(name_.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    fd_ = fd;
                    return 0;
                }
                ::close(fd);  // its holder removed it meanwhile: lock the new one
                continue;
            }
            const int err = errno;
            ::close(fd);
            if (err == EINTR) continue;
            if (err != EWOULDBLOCK) return errorNumberOf(err);
            return kRankingBusy;
        }
    }

private:
    std::string name_;
    int fd_ = -1;
};

// Resolves the file and takes its lock; then resolves it again, so that what the save reads and
// replaces is what the lock guards.
int lockTarget(const QString& path, Target& target, std::unique_ptr<SaveLock>& lock) {
    const std::string name = QFile::encodeName(path).toStdString();
    if (int e = resolveTarget(name, target); e != 0) return e;
    if (int e = checkWritable(target); e != 0) return e;
    lock = std::make_unique<SaveLock>(target.file);
    if (int e = lock->take(); e != 0) return e;
    Target now;
    if (int e = resolveTarget(name, now); e != 0) return e;
    if (now.file != target.file) return kErrPathAccess;
    target = now;
    return checkWritable(target);
}

std::string temporaryOf(const Target& target) { return target.file + ".tmp"; }

// Opens the one temporary afresh: whatever a killed save left under that name goes first.
int createTemporary(const Target& target, int& fd) {
    const std::string temporary = temporaryOf(target);
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return errorNumberOf(errno);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errorNumberOf(errno);
    if (target.exists) {
        // The renewed file keeps the old one's permissions and, for root, its owner. Renewed with
        // other ones the file could lock its player out (root's own, or readable by all): then
        // nothing is written and the old file stays.
        int kept = ::fchmod(fd, target.st.st_mode & 07777);
        if (kept == 0 && ::geteuid() == 0) kept = ::fchown(fd, target.st.st_uid, target.st.st_gid);
        if (kept != 0) {
            const int e = errorNumberOf(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            fd = -1;
            return e;
        }
    }
    return 0;
}

// Ends a write into the temporary: on disk, then renamed to `name`, the folder synced so that
// the rename lasts too. On failure the temporary goes and `name` is untouched.
int finishTemporary(const Target& target, int fd, int result, const std::string& name) {
    const std::string temporary = temporaryOf(target);
    if (result == 0 && ::fsync(fd) != 0) result = errorNumberOf(errno);
    if (::close(fd) != 0 && result == 0) result = errorNumberOf(errno);
    if (result == 0 && ::rename(temporary.c_str(), name.c_str()) != 0)
        result = errorNumberOf(errno);
    if (result != 0) {
        ::unlink(temporary.c_str());
        return result;
    }
    const int folder = ::open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int writeTable(const Target& target, const std::string& bytes) {
    int fd = -1;
    if (int e = createTemporary(target, fd); e != 0) return e;
    return finishTemporary(target, fd, writeAll(fd, bytes), target.file);
}

// Keeps the file's bytes, as they are, as "<file>.bak" (replacing an older one) without copying
// them: a second name for the same file, which the write that follows then replaces under the
// first name. Where the file system has no second names, the file is renamed; the write that
// follows puts the new one in its place. Either way no byte is read or written, whatever size.
int keepBackup(const Target& target) {
    const std::string backup = target.file + ".bak";
    const std::string temporary = backup + ".tmp";
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return errorNumberOf(errno);
    if (::link(target.file.c_str(), temporary.c_str()) == 0) {
        if (::rename(temporary.c_str(), backup.c_str()) == 0) return 0;
        const int e = errorNumberOf(errno);
        ::unlink(temporary.c_str());
        return e;
    }
    if (::rename(target.file.c_str(), backup.c_str()) != 0) return errorNumberOf(errno);
    return 0;
}

// ---- what a save could not write: the pending files beside the ranking file

// "<file>.pending.<time>.<process>.<n>": one file for each save that met the lock, written
// without the lock (a new name each time, so no two writers meet) and renamed into place whole.
constexpr char kPendingInfix[] = ".pending.";
// Bounds on what is read back: the game writes one to five entries into each.
constexpr int kMaxPendingFiles = 64;
constexpr int kMaxPendingEntries = 16;
constexpr off_t kMaxPendingBytes = 64 * 1024;

// An entry's three lines as the ranking file holds them.
void appendEntry(std::string& bytes, const RankRec& rec) {
    // A CR would end the name early and shift every later line. No name read from a file or
    // typed into the name box holds one, and no CP932 character contains the byte.
    for (char c : rec.Name)
        if (c != '\r') bytes.push_back(c);
    bytes += "\r\n";
    bytes += numberLine(rec.Score);
    bytes += "\r\n";
    bytes += numberLine(rec.Level);
    bytes += "\r\n";
}

std::string encodedPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The pending files of the ranking file at `path`: `first` (this run's own, those still there)
// before any other, then the others oldest first (their names sort by time) up to the bound, so
// that a pile of other copies' files never hides this run's own entries.
std::vector<std::string> pendingFiles(const QString& path,
                                      const std::vector<std::string>& first = {}) {
    const std::string file = encodedPath(path);
    const std::string folder = folderOf(file);
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string stem = base + kPendingInfix;
    std::vector<std::string> found;
    for (const std::string& own : first) {
        struct stat st;
        if (::lstat(own.c_str(), &st) == 0) found.push_back(own);
    }
    int others = 0;
    const QStringList names = QDir(QFile::decodeName(QByteArray::fromStdString(folder)))
                                  .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const std::string n = QFile::encodeName(name).toStdString();
        if (n.compare(0, stem.size(), stem) != 0 || n.size() < 4 ||
            n.compare(n.size() - 4, 4, ".tmp") == 0)
            continue;
        // Named as writePending names it, so that a run knows its own.
        const std::string pending = file + n.substr(base.size());
        if (std::find(first.begin(), first.end(), pending) != first.end()) continue;
        found.push_back(pending);
        if (++others >= kMaxPendingFiles) break;
    }
    return found;
}

// Says once in a run that the pending file `file` cannot be read, and why: it is left where it
// is, for whoever can read it (another user's file in a shared folder, say).
void reportUnreadPending(const std::string& file, const char* why) {
    static std::set<std::string> reported;
    if (!reported.insert(file).second) return;
    std::fprintf(stderr,
                 "mirelo: the pending ranking entries in %s cannot be read (%s); the file is left "
                 "where it is\n",
                 file.c_str(), why);
}

// The entries of one pending file, read by the ranking file's own line rules; nothing when the
// file cannot be read (gone meanwhile, another user's, not a small regular file), so that the
// caller leaves it where it is.
std::optional<std::vector<RankRec>> readPending(const std::string& file) {
    std::vector<RankRec> entries;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        // Another copy placed and removed it meanwhile: nothing to say.
        if (errno != ENOENT) reportUnreadPending(file, std::strerror(errno));
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPendingBytes) {
        reportUnreadPending(file, "not a small regular file");
        ::close(fd);
        return std::nullopt;
    }
    {
        LineReader reader(fd);
        std::string line;
        while (static_cast<int>(entries.size()) < kMaxPendingEntries) {
            RankRec rec;
            if (reader.next(line) != 0) break;
            rec.Name = line;
            if (reader.next(line) != 0) break;
            const std::optional<int32_t> score = scoreValue(line);
            if (reader.next(line) != 0) break;
            const std::optional<int16_t> level = levelValue(line);
            if (!score || !level) break;
            rec.Score = *score;
            rec.Level = *level;
            entries.push_back(rec);
        }
    }
    ::close(fd);
    return entries;
}

void placeEntry(Ranking& table, const RankRec& entry) {
    const int row = placeInRanking(table, entry.Score, entry.Level);
    if (row >= 0) table[static_cast<size_t>(row)].Name = entry.Name;
}

// Writes `entries` into a new pending file; returns its name, or nothing when it failed.
std::optional<std::string> writePending(const QString& path, const std::vector<RankRec>& entries,
                                        int serial) {
    std::string bytes;
    for (const RankRec& rec : entries) appendEntry(bytes, rec);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%013lld.%d.%d",
                  static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                  static_cast<int>(::getpid()), serial);
    const std::string name = encodedPath(path) + kPendingInfix + stamp;
    const std::string temporary = name + ".tmp";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return std::nullopt;
    int result = writeAll(fd, bytes);
    if (result == 0 && ::fsync(fd) != 0) result = errorNumberOf(errno);
    if (::close(fd) != 0 && result == 0) result = errorNumberOf(errno);
    if (result == 0 && ::rename(temporary.c_str(), name.c_str()) != 0) result = errno;
    if (result != 0) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    const int folder = ::open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return name;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool sameTable(const Ranking& a, const Ranking& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Name != b[i].Name || a[i].Score != b[i].Score || a[i].Level != b[i].Level)
            return false;
    return true;
}

// The character an input method types, and the one CP932 stores in its place.
struct InputMethodForm {
    char16_t typed;
    char16_t stored;
};
constexpr InputMethodForm kInputMethodForms[] = {
    {u'\u301C', u'\uFF5E'},  // wave dash: fullwidth tilde, 81 60
    {u'\u2212', u'\uFF0D'},  // minus sign: fullwidth hyphen-minus, 81 7C
    {u'\u2014', u'\u2015'},  // em dash: horizontal bar, 81 5C
    {u'\u2016', u'\u2225'},  // double vertical line: parallel to, 81 61
    {u'\u00AC', u'\uFFE2'},  // not sign: fullwidth not sign, 81 CA
    {u'\u00A2', u'\uFFE0'},  // cent sign: fullwidth cent sign, 81 91
    {u'\u00A3', u'\uFFE1'},  // pound sign: fullwidth pound sign, 81 92
    {u'\u00A5', u'\uFFE5'},  // yen sign: fullwidth yen sign, 81 8F
};

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

int loadRankingFile(Ranking& ranking, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Not blocking on open, so that a pipe in the file's place is refused rather than waited on.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errorNumberOf(errno);
    int result = 0;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result = errorNumberOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = kErrPathAccess;
    } else {
        try {
            LineReader reader(fd);
            result = readEntries(reader, ranking);
        } catch (const std::bad_alloc&) {
            result = kErrOutOfMemory;
        }
    }
    ::close(fd);
    return result;
}

std::string rankingFileBytes(const Ranking& ranking) {
    std::string bytes;
    for (const RankRec& rec : ranking) appendEntry(bytes, rec);
    return bytes;
}

int saveRankingFile(const Ranking& ranking, const QString& path) {
    std::string bytes;
    try {
        bytes = rankingFileBytes(ranking);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    Target target;
    std::unique_ptr<SaveLock> lock;
    if (int e = lockTarget(path, target, lock); e != 0) return e;
    return writeTable(target, bytes);
}

int RankingFile::load(Ranking& table) {
    const int result = loadRankingFile(table, path_);
    known_ = table;
    added_.clear();
    own_.clear();
    shown_.clear();
    // What earlier saves could not write shows at once; the next save writes it.
    for (const std::string& pending : pendingFiles(path_)) {
        const std::optional<std::vector<RankRec>> entries = readPending(pending);
        if (!entries) continue;
        for (const RankRec& entry : *entries) placeEntry(table, entry);
        shown_.push_back(pending);
    }
    return result;
}

void RankingFile::entryAdded(const RankRec& entry) { added_.push_back({entry, false}); }

bool RankingFile::changed(const Ranking& table) const {
    return !added_.empty() || !shown_.empty() || !known_ || !sameTable(*known_, table);
}

void RankingFile::keepPending() {
    std::vector<RankRec> entries;
    for (const Added& a : added_)
        if (!a.kept) entries.push_back(a.entry);
    if (entries.empty()) return;
    const std::optional<std::string> name = writePending(path_, entries, ++serial_);
    if (!name) return;
    for (Added& a : added_) a.kept = true;
    own_.push_back(*name);
}

int RankingFile::save(Ranking& table) {
    try {
        Target target;
        std::unique_ptr<SaveLock> lock;
        if (int e = lockTarget(path_, target, lock); e != 0) {
            if (e == kRankingBusy) keepPending();
            return e;
        }
        // Every copy's pending entries are written with this table, then their files go. An
        // entry of this run kept in a pending file is placed from that file, or not at all when
        // another copy has written it already (its file is gone).
        const std::vector<std::string> pending = pendingFiles(path_, own_);
        Ranking written = table;
        bool whole = false;
        if (target.exists) {
            Ranking now{};
            const QString file = QFile::decodeName(QByteArray::fromStdString(target.file));
            const int read = loadRankingFile(now, file);
            if (read == 0) {
                whole = true;
                written = now;
            } else if (read != kErrFileNotFound) {
                if (int e = keepBackup(target); e != 0) return e;
            }
        }
        // Only a file whose entries are in the table written is removed after the write.
        std::vector<std::string> placed;
        for (const std::string& p : pending) {
            // A table not read from the file holds what this run has shown or placed already.
            if (!whole && (contains(shown_, p) || contains(own_, p))) {
                placed.push_back(p);
                continue;
            }
            const std::optional<std::vector<RankRec>> entries = readPending(p);
            if (!entries) continue;
            for (const RankRec& entry : *entries) placeEntry(written, entry);
            placed.push_back(p);
        }
        if (whole)
            for (const Added& a : added_)
                if (!a.kept) placeEntry(written, a.entry);
        if (int e = writeTable(target, rankingFileBytes(written)); e != 0) return e;
        for (const std::string& p : placed) ::unlink(p.c_str());
        table = written;
        known_ = written;
        added_.clear();
        own_.clear();
        shown_.clear();
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
}

RankingFile& programRankingFile(const Ranking& table) {
    static const Ranking* owner = nullptr;
    static std::optional<RankingFile> file;
    if (owner != &table || !file) {
        owner = &table;
        file.emplace(rankingFilePath());
    }
    return *file;
}

QString decodeName(const std::string& bytes) {
    QStringDecoder decoder(kCodePage);
    QString name;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            // The same in CP932; ICU's table would swap 0x1A, 0x1C and 0x7F among themselves.
            name += QChar(b);
            ++i;
            continue;
        }
        // One character at a time, so that a bad byte costs one U+FFFD and the next byte is read
        // afresh, and a lead byte at the end is not held back for more input.
        const bool pair = isLeadByte(b) && i + 1 < bytes.size() &&
                          isTrailByte(static_cast<unsigned char>(bytes[i + 1]));
        const size_t length = pair ? 2 : 1;
        QString c;
        if (decoder.isValid()) {
            decoder.resetState();
            c = decoder(QByteArrayView(bytes.data() + i, static_cast<qsizetype>(length)));
            if (decoder.hasError() || c.size() != 1) c.clear();
        }
        name += c.isEmpty() ? QString(QChar(QChar::ReplacementCharacter)) : c;
        i += length;
    }
    return name;
}

QString inputMethodToCodePage(const QString& text) {
    QString mapped = text;
    for (QChar& c : mapped)
        for (const InputMethodForm& form : kInputMethodForms)
            if (c.unicode() == form.typed) c = QChar(form.stored);
    return mapped;
}

bool encodeName(const QString& typed, std::string& bytes) {
    const QString name = inputMethodToCodePage(typed);
    for (char32_t c : name.toUcs4())
        if (isControl(c)) return false;
    QStringEncoder encoder(kCodePage);
    if (!encoder.isValid()) return false;
    const QByteArray encoded = encoder(name);
    if (encoder.hasError()) return false;
    std::string result(encoded.constData(), static_cast<size_t>(encoded.size()));
    // Anything the table only maps by a near likeness would come back as another character.
    if (decodeName(result) != name) return false;
    bytes = std::move(result);
    return true;
}

bool isStorableName(const QString& name) {
    std::string bytes;
    return encodeName(name, bytes);
}

QString storablePart(const QString& text) {
    QString kept;
    for (char32_t c : inputMethodToCodePage(text).toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (isStorableName(one)) kept += one;
    }
    return kept;
}

}  // namespace mirelo::platform
