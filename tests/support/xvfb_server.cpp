// Starts Xvfb on a free display of its own choosing and waits until it takes connections; stops it.
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace mirelo::testing {

namespace {
constexpr auto kServerStartTimeout = std::chrono::seconds(15);
}  // namespace

// Xvfb picks the display itself (-displayfd) and writes its number once it takes connections: a
// display chosen by looking for a free one first could be taken by a server started beside it in
// the meantime, and two test programs would then share one.
XvfbServer::XvfbServer(const char* geometry) {
    int report[2];
    if (::pipe(report) != 0) return;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    if (pid == 0) {
        ::close(report[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(report[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry, "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);  // no Xvfb on this machine
    }
    ::close(report[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd fd{report[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t got = ::read(report[0], buffer, sizeof buffer);
        if (got <= 0) break;  // it gave up
        number.append(buffer, static_cast<size_t>(got));
    }
    ::close(report[0]);
    if (number.find('\n') == std::string::npos) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return;
    }
    pid_ = pid;
    display_ = std::atoi(number.c_str());
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

}  // namespace mirelo::testing
