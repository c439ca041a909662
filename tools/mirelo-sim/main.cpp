// mirelo-sim: plays a scenario file against the game core as it is read and prints the trace,
// or verifies a recording's final state.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "scenario/simulator.h"
#include "tools/mirelo-sim/command_line.h"

namespace {

// The bytes of an open file as they come, through `read` (no buffer of its own). The trace of
// what has been read goes out before the next read, which may wait for a stream's writer.
mirelo::scenario::LineReader::ReadFunction readFrom(int fd) {
    return [fd](char* buffer, size_t size, std::string& error) -> int64_t {
        std::cout.flush();
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            error = std::string("cannot be read on: ") + std::strerror(errno);
            return -1;
        }
    };
}

}  // namespace

int main(int argc, char** argv) {
    namespace scenario = mirelo::scenario;
    mirelo::tools::sim::SimOptions options;
    if (const auto status = mirelo::tools::sim::parseSimCommandLine(
            std::vector<std::string>(argv, argv + argc), options, std::cout, std::cerr))
        return *status;
    const bool stdinput = options.file == "-";
    const int fd = stdinput ? STDIN_FILENO : ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    int openError = fd < 0 ? errno : ::fstat(fd, &st) != 0 ? errno : 0;
    if (openError == 0 && S_ISDIR(st.st_mode)) openError = EISDIR;
    if (openError != 0) {
        std::cerr << "mirelo-sim: cannot read " << options.file << ": " << std::strerror(openError)
                  << '\n';
        return scenario::kExitMalformed;
    }
    // A named regular file is held to the limit, also when it grows while it is read; a stream
    // (standard input, a pipe) is played as it comes, a line at a time.
    std::optional<uint64_t> limit;
    if (!stdinput && S_ISREG(st.st_mode)) {
        limit = scenario::kMaxInputBytes;
        if (static_cast<uint64_t>(st.st_size) > *limit) {
            std::cerr << "mirelo-sim: " << options.file << ": larger than 64 MiB ("
                      << scenario::kMaxInputBytes << " bytes), the most a scenario file may hold\n";
            return scenario::kExitMalformed;
        }
    }
    scenario::LineReader input(readFrom(fd), limit);
    std::ios::sync_with_stdio(false);
    if (options.verify) return scenario::verifyRecording(input, options.file, std::cout, std::cerr);
    const int status = scenario::runScenario(input, options.file, std::cout, std::cerr);
    if (status == scenario::kExitOutputFailed) std::cerr << "mirelo-sim: cannot write the trace\n";
    return status;
}
