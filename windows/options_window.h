// The options window: the player's own choices beyond the game's design, and the keys.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "platform/settings.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace mirelo::windows {

struct PressedKey;

class OptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit OptionsWindow(const platform::Options& current, QWidget* parent = nullptr);
    ~OptionsWindow() override;

    // What the window shows now; taken by the caller when the player answers OK.
    const platform::Options& chosen() const { return options_; }

    // ---- looking inside (tests) ----
    QPushButton* keyButton(platform::KeyAction action) const;
    QCheckBox* colourMarksBox() const { return colourMarks_; }
    QCheckBox* highContrastBox() const { return highContrast_; }
    QCheckBox* focusPauseBox() const { return focusPause_; }
    QCheckBox* showPausedBox() const { return showPaused_; }
    QPushButton* defaultKeysButton() const { return defaults_; }
    // The action waiting for its key, if any.
    std::optional<platform::KeyAction> capturing() const { return capturing_; }

    // What the window shows for a binding (the game's own keys when it is the default).
    static QString keyLabel(platform::KeyAction action, const platform::KeyBinding& binding);
    // The text a key press is shown by once bound.
    static QString labelFor(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void startCapture(platform::KeyAction action);
    void endCapture();
    void keyPressed(const QKeyEvent& event);
    void showKeys();
    void readBoxes();

    platform::Options options_;
    std::optional<platform::KeyAction> capturing_;
    std::array<QPushButton*, platform::kKeyActionCount> keyButtons_{};
    QCheckBox* colourMarks_ = nullptr;
    QCheckBox* highContrast_ = nullptr;
    QCheckBox* focusPause_ = nullptr;
    QCheckBox* showPaused_ = nullptr;
    QPushButton* defaults_ = nullptr;
};

}  // namespace mirelo::windows
