// The signals that end a program politely (SIGTERM, SIGINT, SIGHUP), delivered as a Qt signal.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace mirelo::platform {

// While it lives, SIGTERM, SIGINT and SIGHUP no longer kill the process: the handler only writes
// the signal's number into a pipe, and the event loop reads it and emits received() on the main
// thread, where the program ends in order. A second signal before the program has ended ends it
// at once, as the signal would. One at a time; the old handlers come back with its end.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    // False when the pipe or a handler could not be set up (the signals then act as before).
    bool installed() const { return installed_; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

// Ends the process as the signal would have ended it, once the program has done its part.
[[noreturn]] void endBySignal(int signalNumber);

}  // namespace mirelo::platform
