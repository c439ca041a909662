// Shared helpers of the dialogs' tests: answering message boxes and waiting for windows.
#pragma once

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace mirelo::testing {

// Answers every message box shown while it lives with OK and records its text as it shows. The
// answer is posted as the box shows, so it comes once the program is back in its event loop.
// With `echo`, each text is also printed on standard output as "message: <text>" (a child
// process that may end inside the answer).
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(bool echo = false) : echo_(echo) { qApp->installEventFilter(this); }
    ~MessageBoxAnswerer() override {
        qApp->removeEventFilter(this);
        // The answers posted and not yet handled are given; nothing stays open for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        for (const QPointer<QMessageBox>& box : boxes_)
            if (box && box->isVisible()) box->reject();
    }
    const QStringList& texts() const { return texts_; }
    // Waits until `count` boxes have shown (a box over a window that is not on the screen yet
    // shows once the window is); false after `ms` without them.
    bool waitForTexts(qsizetype count, int ms = 5000) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(ms);
        shown_ = &loop;
        while (texts_.size() < count && timeout.isActive()) loop.exec();
        shown_ = nullptr;
        return texts_.size() >= count;
    }
    // Waits until every box shown so far has been answered; false after `ms` without it.
    bool waitAnswered(int ms = 5000) {
        for (const QPointer<QMessageBox>& box : boxes_) {
            if (!box || !box->isVisible()) continue;
            QSignalSpy finished(box.data(), &QDialog::finished);
            if (!finished.wait(ms)) return false;
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && !box->property("answered").toBool()) {
            box->setProperty("answered", true);
            texts_ << box->text();
            boxes_.emplace_back(box);
            if (echo_) {
                std::printf("message: %s\n", box->text().toUtf8().constData());
                std::fflush(stdout);
            }
            QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
            if (shown_) shown_->quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList texts_;
    std::vector<QPointer<QMessageBox>> boxes_;
    bool echo_ = false;
    QEventLoop* shown_ = nullptr;
};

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
