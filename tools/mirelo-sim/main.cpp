// mirelo-sim: replays a scenario file against the game core and prints the trace, or verifies
// a recording's final state.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/mirelo-sim/command_line.h"
#include "scenario/simulator.h"

namespace {

// Reads a whole file, or standard input for "-". Returns false with errno's text in `error`.
bool readAll(const std::string& path, std::string& text, std::string& error) {
    const bool stdinput = path == "-";
    std::FILE* file = stdinput ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    if (failed) error = std::strerror(errno);
    if (!stdinput) std::fclose(file);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    namespace sim = mirelo::sim;
    sim::SimOptions options;
    if (const auto status = sim::parseSimCommandLine(std::vector<std::string>(argv, argv + argc),
                                                     options, std::cout, std::cerr))
        return *status;
    std::string text, error;
    if (!readAll(options.file, text, error)) {
        std::cerr << "mirelo-sim: cannot read " << options.file << ": " << error << '\n';
        return sim::kExitMalformed;
    }
    std::ios::sync_with_stdio(false);
    if (options.verify) return sim::verifyRecording(text, std::cout, std::cerr);
    const int status = sim::runScenario(text, std::cout, std::cerr);
    if (status == sim::kExitOutputFailed) std::cerr << "mirelo-sim: cannot write the trace\n";
    return status;
}
