// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#include "platform/ranking_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ranking_number.h"

namespace mirelo::shell {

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

// How long a save waits for another copy's save to end.
constexpr auto kLockWait = std::chrono::seconds(5);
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

    int take() {
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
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
            if (err != EWOULDBLOCK && err != EINTR) return errorNumberOf(err);
            // Another copy is saving; it takes a few milliseconds.
            if (std::chrono::steady_clock::now() >= deadline) return kErrPathAccess;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
        // The renewed file keeps the old one's permissions and, where allowed, its owner.
        (void)::fchmod(fd, target.st.st_mode & 07777);
        if (::geteuid() == 0) (void)::fchown(fd, target.st.st_uid, target.st.st_gid);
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

// Copies the file's bytes, as they are, to "<file>.bak" (replacing an older one).
int keepBackup(const Target& target) {
    const int in = ::open(target.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return errorNumberOf(errno);
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return kErrPathAccess;
    }
    int out = -1;
    int result = createTemporary(target, out);
    if (result != 0) {
        ::close(in);
        return result;
    }
    std::string block(65536, '\0');
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = errorNumberOf(errno);
        if (n <= 0) break;
        if ((result = writeAll(out, block.substr(0, static_cast<size_t>(n)))) != 0) break;
    }
    ::close(in);
    return finishTemporary(target, out, result, target.file + ".bak");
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
    for (const RankRec& rec : ranking) {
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
    return result;
}

void RankingFile::entryAdded(const RankRec& entry) { added_.push_back(entry); }

bool RankingFile::changed(const Ranking& table) const {
    return !added_.empty() || !known_ || !sameTable(*known_, table);
}

int RankingFile::save(Ranking& table) {
    try {
        Target target;
        std::unique_ptr<SaveLock> lock;
        if (int e = lockTarget(path_, target, lock); e != 0) return e;

        Ranking written = table;
        if (target.exists) {
            Ranking now{};
            const QString file = QFile::decodeName(QByteArray::fromStdString(target.file));
            const int read = loadRankingFile(now, file);
            if (read == 0) {
                written = now;
                for (const RankRec& entry : added_) {
                    const int row = placeInRanking(written, entry.Score, entry.Level);
                    if (row >= 0) written[static_cast<size_t>(row)].Name = entry.Name;
                }
            } else if (read != kErrFileNotFound) {
                if (int e = keepBackup(target); e != 0) return e;
            }
        }
        if (int e = writeTable(target, rankingFileBytes(written)); e != 0) return e;
        table = written;
        known_ = written;
        added_.clear();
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

}  // namespace mirelo::shell
