// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#include "shell/ranking_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>

#include "shell/error_message.h"
#include "shell/paths.h"
#include "shell/ranking_number.h"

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

// A new file beside `target`, named after it with a random ending, created with the usual
// permissions (0666 less the umask). Returns the descriptor or -1 with errno set.
int createTemporary(const std::string& target, std::string& temporary) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + ".tmp";
        for (int k = 0; k < 6; ++k) temporary.push_back(kLetters[pick(random)]);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file to replace: a symbolic link is followed, so the link stays and its target is renewed.
std::string replacedFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(name.constData(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return name.toStdString();
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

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
    const std::string target = replacedFile(path);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return kErrPathAccess;
    // A file made read-only stays as it is, as it would for a program writing into it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errorNumberOf(errno);

    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return errorNumberOf(errno);
    if (exists) {
        // The renewed file keeps the old one's permissions and, where allowed, its owner.
        (void)::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    int result = writeAll(fd, bytes);
    if (result == 0 && ::fsync(fd) != 0) result = errorNumberOf(errno);
    if (::close(fd) != 0 && result == 0) result = errorNumberOf(errno);
    if (result == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = errorNumberOf(errno);
    if (result != 0) {
        ::unlink(temporary.c_str());
        return result;
    }
    // Makes the rename itself last; a failure here leaves the new file in place all the same.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
}

void loadRanking(Ranking& ranking, QWidget* parent) {
    if (int e = loadRankingFile(ranking, rankingFilePath()); e != 0) showErrorMessage(parent, e);
}

void saveRanking(const Ranking& ranking, QWidget* parent) {
    if (int e = saveRankingFile(ranking, rankingFilePath()); e != 0) showErrorMessage(parent, e);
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

bool encodeName(const QString& name, std::string& bytes) {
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
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (isStorableName(one)) kept += one;
    }
    return kept;
}

}  // namespace mirelo::shell
