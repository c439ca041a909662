// The title window SplashForm: logo with the turning letter, the notice line and five buttons.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>

#include "core/game.h"
#include "platform/resources.h"

class QCloseEvent;
class QHideEvent;
class QShowEvent;
class QLabel;
class QPaintEvent;
class QPushButton;
class QWindow;

namespace mirelo::windows {

class SplashForm : public QWidget {
    Q_OBJECT
public:
    // Command1's indexes.
    enum Command { kStart = 0, kEnd = 1, kHiScore = 2, kVersion = 3, kHelp = 4 };

    // Builds the window in its design state; load() runs its load handler.
    explicit SplashForm(core::Ranking& ranking, QWidget* parent = nullptr);
    ~SplashForm() override;

    // The load handler: centred on the screen, then the ranking read from its file (a failure
    // shows its message; the window comes up whatever happens).
    void load();

    // Whether the close writes the ranking (the program's other ways of ending turn it off).
    void setSaveOnClose(bool save) { saveOnClose_ = save; }

    int frame() const { return frame_; }
    // Timer1's enabled state, as activation sets it.
    bool animating() const { return enabled_; }
    // Whether its clock actually runs: enabled, and the letter can be seen (the window shown and
    // not minimised or unmapped, the program holding the focus).
    bool ticking() const { return timer1_.isActive(); }
    QPushButton* command1(int index) const;
    QLabel* imgC() const { return imgC_; }
    QLabel* image1() const { return image1_; }
    QLabel* label1() const { return label1_; }

signals:
    void startRequested();
    void hiScoreRequested();
    void versionRequested();  // the version button, or a click on the logo, letter or notice
    void helpRequested();
    // The close has written the ranking (whatever the outcome of the write).
    void rankingSaved();

public slots:
    // Timer1's tick: the letter turns one frame on, 8 wrapping to 1.
    void advanceLetter();
    // Activation among the program's own windows: this window taking the focus starts the
    // letter, another window of the program taking it stops it; the program losing the focus
    // to another program (nullptr) leaves it enabled, its clock paused until the focus returns.
    void focusWindowChanged(QWindow* focused);
    // The program has made this window its active one again (a modal window or the game window
    // in front of it has closed). The letter turns even when the system reports no change of
    // focus, as when the focus had already landed here while a modal window blocked it.
    void activatedByProgram();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Frame 1..8 of the letter's turn, each decoded the first time it is shown.
    const QPixmap& letterFrame(int frame);
    // Starts or stops the clock so that it runs only while Timer1 is enabled and the letter can
    // be seen: a letter nobody sees wakes nothing.
    void syncClock();

    core::Ranking& ranking_;
    std::array<QPixmap, platform::kLetterFrames> letterFrames_;
    QTimer timer1_;
    bool enabled_ = true;       // Timer1's enabled state
    bool programFocus_ = true;  // the focus is in one of the program's windows
    bool watchingWindow_ = false;
    int frame_ = 0;
    QPushButton* buttons_[5] = {};
    QLabel* image1_ = nullptr;
    QLabel* imgC_ = nullptr;
    QLabel* label1_ = nullptr;
    bool saveOnClose_ = true;
    bool closed_ = false;
};

}  // namespace mirelo::windows
