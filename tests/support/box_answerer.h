// The tests' message box answerer: answers each box as a player would and notes what it showed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace mirelo::testing {

// What a message box showed before the answerer dismissed it.
struct SeenBox {
    bool seen = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box shown while it lives by clicking `answer` (closing the box when it
// has no such button), and records each as it shows. The answer is posted as the box shows, so
// it comes once the program is back in its event loop: waitAnswered() waits for it. With `echo`,
// each text is also printed on standard output as "message: <text>" (for a child process that may
// end inside the answer).
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok, bool echo = false)
        : answer_(answer), echo_(echo) {
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override {
        qApp->removeEventFilter(this);
        // The answers posted and not yet handled are given; nothing stays open for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        for (const QPointer<QMessageBox>& box : boxes_)
            if (box && box->isVisible()) box->reject();
    }
    // The last box shown.
    const SeenBox& box() const { return seen_; }
    // The boxes shown so far, and their texts in order.
    int count() const { return static_cast<int>(texts_.size()); }
    const QStringList& texts() const { return texts_; }
    // Every box shown so far, in order.
    const std::vector<SeenBox>& seen() const { return all_; }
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
            seen_ = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            texts_ << box->text();
            all_.push_back(seen_);
            boxes_.emplace_back(box);
            if (echo_) {
                std::printf("message: %s\n", box->text().toUtf8().constData());
                std::fflush(stdout);
            }
            const QMessageBox::StandardButton answer = answer_;
            QMetaObject::invokeMethod(
                box,
                [box, answer] {
                    if (QAbstractButton* b = box->button(answer))
                        b->click();
                    else
                        box->reject();
                },
                Qt::QueuedConnection);
            if (shown_) shown_->quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMessageBox::StandardButton answer_;
    bool echo_ = false;
    SeenBox seen_;
    std::vector<SeenBox> all_;
    QStringList texts_;
    std::vector<QPointer<QMessageBox>> boxes_;
    QEventLoop* shown_ = nullptr;
};

}  // namespace mirelo::testing
