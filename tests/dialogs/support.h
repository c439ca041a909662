// Shared helpers of the dialogs' tests: answering message boxes and waiting for windows.
#pragma once

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace mirelo::testing {

// Watches for message boxes while it lives, records their texts and answers them with OK.
class MessageBoxAnswerer : public QObject {
public:
    // With `echo`, each text is also printed on standard output as "message: <text>" before the
    // box is answered (a child process that may end inside the answer).
    explicit MessageBoxAnswerer(bool echo = false) : echo_(echo) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start();
    }
    const QStringList& texts() const { return texts_; }

private:
    void answer() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
            box->setProperty("answered", true);
            texts_ << box->text();
            if (echo_) {
                std::printf("message: %s\n", box->text().toUtf8().constData());
                std::fflush(stdout);
            }
            box->accept();
        }
    }
    QTimer timer_;
    QStringList texts_;
    bool echo_ = false;
};

// Runs `step` once the event loop runs a modal window of type T, then stops looking.
template <typename T>
void whenModal(std::function<void(T*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(modal);
        }
    });
    timer->start();
}

// A fresh working folder for the test, restored afterwards (the ranking file lives there).
class ScratchFolder {
public:
    ScratchFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScratchFolder() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace mirelo::testing
