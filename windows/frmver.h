// The version window frmVer: icon, name, version and legal notice; closes itself when left.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QWindow;

namespace mirelo::windows {

// "version" + major (at least one digit) + "." + minor (at least two digits).
QString versionText(int major, int minor);
// The program's own version, as the build defines it.
int programVersionMajor();
int programVersionMinor();
// The legal notice line shown by the title and version windows.
QString legalNotice();

class FrmVer : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its load handler: centred, the version text filled in.
    // It deletes itself when closed and does not keep the program running on its own.
    explicit FrmVer(QWidget* parent = nullptr);
    ~FrmVer() override;

    // lblVer(0) the name, lblVer(1) the version text, lblVer(2) the notice.
    QLabel* lblVer(int index) const;
    QLabel* imgIcon() const { return imgIcon_; }

public slots:
    // The program's focus window changed. Once this window has had the focus, another window
    // of the program taking it closes this one; the program losing the focus (nullptr) does not.
    void focusWindowChanged(QWindow* focused);

protected:
    // A press on another window of the program closes this one at once, as that window takes
    // the focus with the press: the click that follows may ask for a new version window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onBackground(const QPoint& pos) const;

    QLabel* labels_[3] = {};
    QLabel* imgIcon_ = nullptr;
    bool hadFocus_ = false;
    bool pressedOnBackground_ = false;
};

}  // namespace mirelo::windows
