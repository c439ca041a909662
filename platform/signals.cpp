// The self-pipe behind EndSignals: the handler writes one byte, the event loop does the rest.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace mirelo::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];

volatile sig_atomic_t gReceived = 0;

// Only async-signal-safe work: one write, errno kept. A full pipe already holds a wake-up. A
// second signal while the first is being handled (a save that hangs) ends the process at once.
void onSignal(int signalNumber) {
    if (gReceived) {
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    gReceived = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    (void)!::write(gPipe[1], &byte, 1);
    errno = saved;
}

void closePipe() {
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (gPipe[0] >= 0) return;  // another one is installed
    gReceived = 0;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t k = 0; k < std::size(kSignals); ++k)
        ::sigaction(kSignals[k], &action, &gPrevious[k]);
    installed_ = true;
}

EndSignals::~EndSignals() {
    if (!installed_) return;
    for (size_t k = 0; k < std::size(kSignals); ++k)
        ::sigaction(kSignals[k], &gPrevious[k], nullptr);
    delete notifier_;
    closePipe();
}

void EndSignals::readPipe() {
    unsigned char bytes[16];
    const ssize_t n = ::read(gPipe[0], bytes, sizeof bytes);
    // Several signals at once end the program once: the first one counts.
    if (n > 0) emit received(bytes[0]);
}

void endBySignal(int signalNumber) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

}  // namespace mirelo::platform
