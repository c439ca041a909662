// The title window SplashForm: logo with the turning letter, the notice line and five buttons.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>

#include "core/game.h"
#include "platform/resources.h"

class QCloseEvent;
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
    explicit SplashForm(Ranking& ranking, QWidget* parent = nullptr);
    ~SplashForm() override;

    // The load handler: centred on the screen, then the ranking read from its file (a failure
    // shows its message; the window comes up whatever happens).
    void load();

    // Whether the close writes the ranking (the program's other ways of ending turn it off).
    void setSaveOnClose(bool save) { saveOnClose_ = save; }

    int frame() const { return frame_; }
    bool animating() const { return timer1_.isActive(); }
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
    // to another program (nullptr) changes nothing.
    void focusWindowChanged(QWindow* focused);
    // The program has made this window its active one again (a modal window or the game window
    // in front of it has closed). The letter turns even when the system reports no change of
    // focus, as when the focus had already landed here while a modal window blocked it.
    void activatedByProgram();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Frame 1..8 of the letter's turn, each decoded the first time it is shown.
    const QPixmap& letterFrame(int frame);

    Ranking& ranking_;
    std::array<QPixmap, shell::kLetterFrames> letterFrames_;
    QTimer timer1_;
    int frame_ = 0;
    QPushButton* buttons_[5] = {};
    QLabel* image1_ = nullptr;
    QLabel* imgC_ = nullptr;
    QLabel* label1_ = nullptr;
    bool saveOnClose_ = true;
    bool closed_ = false;
};

}  // namespace mirelo::windows
