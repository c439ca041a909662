// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/game.h"

namespace mirelo::platform {

inline constexpr char kRankingFileName[] = "Mirelo.Rnk";
// What a save returns when another program holds the lock beside the file: nothing was written,
// try again later. No error number: the file itself is fine.
inline constexpr int kRankingBusy = -1;

// Fills `ranking` from the file at `path`. Returns 0, or the error number of the failure; the
// entries and fields read before it keep their new values, the rest their old ones.
int loadRankingFile(core::Ranking& ranking, const QString& path);
// Writes exactly `ranking`, atomically: under the lock beside the file (kRankingBusy at once
// when another program holds it), into the one temporary
// "<file>.tmp" beside it, renamed over it. Only a regular file is replaced; a link is followed
// only to a regular file or to a missing name in an existing folder, anything else gives 75;
// a file without any write permission bit gives 70, for root too. Returns 0 or the error
// number; on failure the previous file is left whole.
int saveRankingFile(const core::Ranking& ranking, const QString& path);

// One run's dealings with a ranking file: what the file held when this run last read or wrote
// it, and the entries this run placed since. A save never throws away an entry another copy of
// the game (or anything else) has put into the file meanwhile.
class RankingFile {
public:
    explicit RankingFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // The load rules into `table`; what the table then holds is what this run knows of the file.
    // The entries of pending files (below) are placed into `table` as well, for the next save.
    int load(core::Ranking& table);
    // RankIn placed `entry` (the name entry has named it): the next save places it again into
    // whatever the file holds by then.
    void entryAdded(const core::RankRec& entry);
    // Under the lock: the file is read again; when it reads whole, the entries added since the
    // last save are placed into it as RankIn would and that table is written; when it does not
    // (missing, short, broken), `table` is written, and a file that could not be read whole is
    // kept first as "<file>.bak" (a second name or a rename, never a copy). On success `table`
    // becomes what was written.
    // The lock is never waited for: when another program holds it, the entries added and not
    // yet kept go into a new pending file "<file>.pending.<time>.<process>.<n>" beside the
    // file (written without the lock, renamed into place whole), so that they outlive this run
    // however it ends, and kRankingBusy is returned. Every save places the entries of every
    // pending file it finds (any copy's, oldest first) as RankIn would, then removes them.
    int save(core::Ranking& table);
    // Whether `table` holds anything the file may lack: added entries not yet written, or any
    // difference from what this run last read or wrote.
    bool changed(const core::Ranking& table) const;

    // Pending files were found at the load: a save is due.
    bool pendingFound() const { return !shown_.empty(); }

private:
    struct Added {
        core::RankRec entry;
        bool kept;  // in a pending file of this run
    };
    void keepPending();

    QString path_;
    std::optional<core::Ranking> known_;
    std::vector<Added> added_;
    std::vector<std::string> shown_;  // pending files placed into the table at the load
    std::vector<std::string> own_;    // pending files this run wrote
    int serial_ = 0;
};

// The program's ranking file for the program's table (the one the title window loads into);
// a table it has not loaded gets a fresh record of the file at rankingFilePath() (shell/paths.h).
RankingFile& programRankingFile(const core::Ranking& table);

// Names between the table (CP932 bytes) and the windows.
// Bytes that are no CP932 character show as U+FFFD; bytes below 0x80 are their ASCII selves.
QString decodeName(const std::string& bytes);
// Returns false when `name` holds a character that CP932 cannot encode or a control character.
// On failure `bytes` is left as it was. The characters inputMethodToCodePage() maps are taken as
// what they map to.
bool encodeName(const QString& name, std::string& bytes);
// Japanese input methods on Linux type some characters in a form CP932's table does not hold
// (the wave dash U+301C for U+FF5E, the minus sign U+2212 for U+FF0D, ...): each of them becomes
// the character CP932 stores for it. Everything else stays as it is.
QString inputMethodToCodePage(const QString& text);

// ---- additions ----

// The numbers the load and the save return (shell/error_message.h): 53 no such file (or
// folder), 62 fewer than 15 lines, 6 a number too large for its field, 59 a line of more than
// 1 MiB, 70 no permission (or a read-only file or file system), 61 the disk full, 75 not a
// plain file or a path that cannot be used, 67 no file handle left, 57 any other system error.
// Lines after the 15th are ignored.

// The hi-score window's name box: whether the text can be stored as it stands, so that what is
// stored is exactly what the player sees (no control characters such as line breaks, nothing
// that CP932 cannot encode, nothing that would come back as another character).
bool isStorableName(const QString& name);
// The text without the characters isStorableName refuses, for pasted text.
QString storablePart(const QString& text);

// The whole file as saveRankingFile writes it: for each entry its name, score and level line,
// each ended by CR LF.
std::string rankingFileBytes(const core::Ranking& ranking);

}  // namespace mirelo::platform
