// mirelo-sim: replays a scenario file against the game core and prints the trace.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/mirelo_sim/simulator.h"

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
    if (argc != 2) {
        std::cerr << "usage: mirelo-sim FILE   (FILE may be - for standard input)\n";
        return mirelo::sim::kExitMalformed;
    }
    std::string text, error;
    if (!readAll(argv[1], text, error)) {
        std::cerr << "mirelo-sim: cannot read " << argv[1] << ": " << error << '\n';
        return mirelo::sim::kExitMalformed;
    }
    std::ios::sync_with_stdio(false);
    const int status = mirelo::sim::runScenario(text, std::cout, std::cerr);
    if (status == mirelo::sim::kExitOutputFailed)
        std::cerr << "mirelo-sim: cannot write the trace\n";
    return status;
}
