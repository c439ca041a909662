// Starts Xvfb on a free display and waits for its socket; stops it again.
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

namespace mirelo::testing {

namespace {

constexpr int kFirstDisplay = 71;
constexpr int kLastDisplay = 199;
constexpr auto kServerStartTimeout = std::chrono::seconds(10);

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

XvfbServer::XvfbServer(const char* geometry) {
    for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
        // Formatted rather than concatenated: GCC 12 at -O3 warns falsely on the latter.
        char socket[64], lock[64], display[16];
        std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
        std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
        std::snprintf(display, sizeof display, ":%d", n);
        if (exists(socket) || exists(lock)) continue;
        const char* argv[] = {"Xvfb",      display, "-screen",  "0",    geometry,
                              "-nolisten", "tcp",   "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc =
            posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return;  // no Xvfb on this machine
        const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;  // it gave up (display taken)
            if (exists(socket)) {
                pid_ = pid;
                display_ = n;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

}  // namespace mirelo::testing
