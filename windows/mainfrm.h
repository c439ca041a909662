// The game window MainFrm: board, side panel, menus; drawn from the game's screen model.
#pragma once

#include <QMainWindow>

#include "core/game.h"
#include "shell/services.h"

namespace mirelo::windows {

class MainFrm : public QMainWindow {
    Q_OBJECT
public:
    MainFrm(Game& game, shell::ShellServices& services, QWidget* parent = nullptr);
    ~MainFrm() override;

    // The load handler. Returns false when another copy of the program runs: the message has
    // been shown and the caller ends the program at once.
    bool load();

    // (the rest is the game window's own)
};

}  // namespace mirelo::windows
