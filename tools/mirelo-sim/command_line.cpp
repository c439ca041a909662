// mirelo-sim's command line, read without Qt so the tool builds in the core-only presets.
#include "tools/mirelo-sim/command_line.h"

#include <string_view>

#include "mirelo_version.h"

namespace mirelo::tools::sim {
namespace {

// Turns the argument list into an exit status or a filled-in `options`. One pass sorts the
// arguments into flags and files and stops at the first error; the number of files is judged after
// it. Then one outcome is picked in a fixed order: error, help, version, replay. The usage text
// goes to `err` after an error and to `out` for --help, and `options` is written only when a
// replay follows.
std::string helpText(const std::string& program) {
    return "Usage: " + program +
           " [options] FILE\n"
           "Replays a Mirelo scenario against the game core and prints a trace of what the game "
           "did.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Displays help on commandline options.\n"
           "  -v, --version  Displays version information.\n"
           "  --verify       Replay a recording without its trace and compare the final state\n"
           "                 with the one recorded in it.\n"
           "\n"
           "Arguments:\n"
           "  FILE           The scenario or recording (- for standard input).\n"
           "\n"
           "Exit status: 0 done (--verify: the final state is the recorded one); 1 the trace\n"
           "could not be written (--verify: the final state differs); 2 a malformed scenario, a\n"
           "file that cannot be read or a wrong command line; 3 draws exhausted; 4 no free\n"
           "sprite; 5 the tick count is full; 6 --verify: the recording has no final state (it\n"
           "was cut short).\n";
}

}  // namespace

std::optional<int> parseSimCommandLine(const std::vector<std::string>& arguments,
                                       SimOptions& options, std::ostream& out, std::ostream& err) {
    const std::string program = arguments.empty() ? "mirelo-sim" : arguments.front();
    bool help = false, version = false, verify = false, optionsEnded = false;
    std::vector<std::string> files;
    std::string error;
    for (size_t k = 1; k < arguments.size() && error.empty(); ++k) {
        const std::string_view arg = arguments[k];
        // A lone "-" and an empty argument count as files. The empty test must stand before
        // `arg[0]`, as an empty view has no character to read.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.substr(0, 2) == "--") {
            const std::string_view body = arg.substr(2);
            // Without a '=' the name is the whole body. For "--verify=1" the name has 6 characters
            // and the body 8, and the unequal sizes show that a value was given.
            const std::string_view name = body.substr(0, body.find('='));
            if (name == "help" || name == "version" || name == "verify") {
                if (name.size() != body.size())
                    error = "Unexpected value after '--" + std::string(name) + "'.";
                else
                    (name == "help" ? help : name == "version" ? version : verify) = true;
            } else {
                error = "Unknown option '" + std::string(name) + "'.";
            }
        } else {
            // Short options may be run together: "-hv" is -h and -v.
            for (char c : arg.substr(1)) {
                if (c == 'h')
                    help = true;
                else if (c == 'v')
                    version = true;
                else {
                    // The break leaves only this inner loop; the outer one ends on its own test of
                    // `error`. In "-hx" help is already set, but the error wins below.
                    error = "Unknown option '" + std::string(1, c) + "'.";
                    break;
                }
            }
        }
    }
    // With help or version asked for, a missing or extra FILE is no error.
    if (error.empty() && !help && !version) {
        if (files.empty())
            error = "No FILE given.";
        else if (files.size() > 1)
            error = "Unexpected argument: " + files[1];
    }
    if (!error.empty()) {
        err << error << '\n' << helpText(program);
        return 2;
    }
    if (help) {
        out << helpText(program);
        return 0;
    }
    if (version) {
        out << "mirelo-sim " MIRELO_VERSION_STRING "\n";
        return 0;
    }
    options.verify = verify;
    // Exactly one file is left here: any other count has returned 2 above.
    options.file = files.front();
    return std::nullopt;
}

}  // namespace mirelo::tools::sim
