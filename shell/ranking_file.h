// The ranking file "Mirelo.Rnk": 15 CR LF lines, names in CP932, read and written whole.
#pragma once

#include <QString>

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
QString decodeName(const std::string& bytes);
// Returns false when `name` holds a character that CP932 cannot encode or a control character.
bool encodeName(const QString& name, std::string& bytes);

}  // namespace mirelo::shell
