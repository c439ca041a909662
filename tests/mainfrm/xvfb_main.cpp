// Runs the screenshot tests on an X server of their own: starts Xvfb on a free display, kills it.
// The screen is large enough for the game window at 3x.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "xvfb_support.h"

extern char** environ;

namespace mirelo::test {
bool gHaveDisplay = false;
}

namespace {

constexpr int kFirstDisplay = 71;
constexpr int kLastDisplay = 199;
constexpr auto kServerStartTimeout = std::chrono::seconds(10);

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

pid_t gServer = 0;

void stopServer() {
    if (gServer > 0) {
        ::kill(gServer, SIGTERM);
        int status = 0;
        ::waitpid(gServer, &status, 0);
        gServer = 0;
    }
}

// Starts Xvfb on the first free display; returns its number, or -1.
int startServer() {
    for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (exists(socket) || exists(lock)) continue;
        const std::string display = ":" + std::to_string(n);
        const char* argv[] = {"Xvfb",      display.c_str(), "-screen",  "0",    "1920x1440x24",
                              "-nolisten", "tcp",           "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc =
            posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;  // no Xvfb on this machine
        const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;  // it gave up (display taken)
            if (exists(socket)) {
                gServer = pid;
                return n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The 2x copy: already on the display its parent started.
    if (argc > 1 && std::strcmp(argv[1], mirelo::test::kScaledChildArg) == 0) {
        QApplication app(argc, argv);
        return mirelo::test::runScaledChild(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    static QTemporaryDir* runtime = new QTemporaryDir;
    std::atexit([] { delete runtime; });
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");

    const int display = startServer();
    if (display >= 0) {
        qputenv("DISPLAY", (":" + std::to_string(display)).c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        mirelo::test::gHaveDisplay = true;
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // the tests skip themselves
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopServer();
    return result;
}
