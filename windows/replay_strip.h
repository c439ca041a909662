// The strip of controls under the board while a recording is watched: pause, speed, steps,
// seeking, and the position bar with the tick and the time.
#pragma once

#include <QSlider>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QAction;
class QLabel;
class QToolButton;

namespace mirelo::windows {

// What the strip asks of the replay.
enum class ReplayCommand {
    ToStart,
    PreviousPause,
    TickBack,
    PauseOrGoOn,
    TickForward,
    NextPause,
    ToEnd,
    Slower,
    Faster,
};
inline constexpr int kReplayCommandCount = 9;

// A slider that jumps to where it is clicked (not a page at a time) and says each value the
// viewer picks, by clicking or dragging.
class PositionBar : public QSlider {
    Q_OBJECT
public:
    explicit PositionBar(QWidget* parent = nullptr);

signals:
    void picked(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(const QPoint& at);
    bool dragging_ = false;
};

class ReplayStrip : public QWidget {
    Q_OBJECT
public:
    explicit ReplayStrip(QWidget* parent = nullptr);

    // Where the replay stands: the tick of `ticks` and the time of `totalMs`, at 1x.
    void showPosition(int64_t tick, int64_t ticks, int64_t ms, int64_t totalMs);
    // The speed as a power of two (-2 for 1/4x to 4 for 16x).
    void showSpeed(int power);
    void showHeld(bool held);

    QAction* action(ReplayCommand command) const {
        return actions_[static_cast<size_t>(command)];
    }
    PositionBar* bar() const { return bar_; }
    QLabel* positionLabel() const { return position_; }
    QLabel* speedLabel() const { return speed_; }

signals:
    void command(ReplayCommand command);
    // The viewer picked tick `tick` on the bar.
    void tickPicked(int64_t tick);

private:
    std::array<QAction*, kReplayCommandCount> actions_{};
    PositionBar* bar_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* speed_ = nullptr;
};

// "m:ss.s" for `ms`.
QString replayTime(int64_t ms);

}  // namespace mirelo::windows
