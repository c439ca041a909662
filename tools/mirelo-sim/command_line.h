// mirelo-sim's command line: the file to replay, --verify, --help and --version.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mirelo::tools::sim {

struct SimOptions {
    bool verify = false;  // compare the final state with the recorded one instead of tracing
    std::string file;     // "-" for standard input
};

// Reads the arguments (the program name first), the way the game's own parser reads its:
// options anywhere, short ones compacted ("-hv"), "--" ending the options, "-" a file name.
// Returns the status the program ends with at once: 0 after --help or --version (printed on
// `out`), 2 after an unknown option, a value given to a flag, or not exactly one FILE (the
// reason and the usage on `err`). Returns nothing when the file is to be replayed.
std::optional<int> parseSimCommandLine(const std::vector<std::string>& arguments,
                                       SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mirelo::tools::sim
