// An X server of the test's own: Xvfb on a free display, stopped with the object.
#pragma once

#include <sys/types.h>

namespace mirelo::testing {

class XvfbServer {
public:
    // Starts Xvfb with one screen of `geometry` (width x height x depth). running() tells whether
    // it came up (there may be no Xvfb on the machine).
    explicit XvfbServer(const char* geometry = "1920x1440x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0; }
    // The display number n of ":n".
    int display() const { return display_; }
    // The server's process.
    pid_t pid() const { return pid_; }
    // Ends the server (as a display that goes away).
    void stop();

private:
    pid_t pid_ = 0;
    int display_ = -1;
};

}  // namespace mirelo::testing
