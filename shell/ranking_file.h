// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#pragma once

#include <QString>
#include <string>

#include "core/game.h"

class QWidget;

namespace mirelo::shell {

inline constexpr char kRankingFileName[] = "Mirelo.Rnk";

// Fills `ranking` from the file at `path`. Returns 0, or the error number of the failure; the
// entries and fields read before it keep their new values, the rest their old ones.
int loadRankingFile(Ranking& ranking, const QString& path);
// Writes the file atomically (a temporary beside it, renamed over it). Returns 0 or the error
// number; on failure the previous file is left whole.
int saveRankingFile(const Ranking& ranking, const QString& path);

// The title window's load and the program's end: the bare file name in the current folder, with
// the error message shown on failure.
void loadRanking(Ranking& ranking, QWidget* parent);
void saveRanking(const Ranking& ranking, QWidget* parent);

// Names between the table (CP932 bytes) and the windows.
// Bytes that are no CP932 character show as U+FFFD; bytes below 0x80 are their ASCII selves.
QString decodeName(const std::string& bytes);
// Returns false when `name` holds a character that CP932 cannot encode or a control character.
// On failure `bytes` is left as it was.
bool encodeName(const QString& name, std::string& bytes);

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
std::string rankingFileBytes(const Ranking& ranking);

}  // namespace mirelo::shell
