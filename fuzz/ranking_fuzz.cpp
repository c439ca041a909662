// Fuzzes the ranking file: any file loads without fault, and what was loaded is saved and loads
// back the same.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/game.h"
#include "fuzz/check.h"
#include "fuzz/support.h"
#include "platform/errors.h"
#include "platform/ranking_file.h"

using mirelo::fuzz::check;

namespace {
// Order counts: entry i is compared only with entry i, so equal entries in other places make a
// different ranking.
bool sameRanking(const mirelo::core::Ranking& a, const mirelo::core::Ranking& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Name != b[i].Name || a[i].Score != b[i].Score || a[i].Level != b[i].Level)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mirelo::fuzz::ScratchFile scratch("ranking");
    // Built from the scratch path, so it carries the process number too and parallel jobs save to
    // separate files.
    static const QString saved = scratch.sibling(".saved");
    const QString& path = scratch.write(data, size);

    mirelo::core::Ranking loaded{};
    const int error = mirelo::platform::loadRankingFile(loaded, path);
    check(error == 0 || mirelo::fuzz::isKnownError(error), "an unknown error number");
    // A failed load does not end the run: whatever it left in `loaded` must still save, load
    // without error and compare equal.
    check(mirelo::platform::saveRankingFile(loaded, saved) == 0,
          "the loaded ranking could not be saved");
    // A fresh ranking, so that entries from the first load cannot hide ones the second load
    // missed.
    mirelo::core::Ranking again{};
    check(mirelo::platform::loadRankingFile(again, saved) == 0, "the saved ranking does not load");
    check(sameRanking(loaded, again), "the saved ranking loads as another");
    return 0;
}
