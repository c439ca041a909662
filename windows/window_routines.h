// Routines every window shares: centring and the Japanese font faces.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace mirelo::windows {

// Centres `window` on its screen, in twips, with halves rounded to the even neighbour. Where
// windows cannot place themselves (Wayland: a top-level window's move() does nothing) the window's
// place is left to the compositor, which centres it or not as it sees fit.
void CenterForm(QWidget& window);
// QWidget::activateWindow, at once when the desktop allows (platform::activationIsSafe), else
// once the keyboard has moved on, at the program's next turns of its event loop.
void activateWhenSafe(QWidget& window);
// Whether the program can place its top-level windows on this platform (X11 and offscreen can,
// Wayland cannot: there only the compositor places windows).
bool windowsPlaceThemselves();
// The computation behind CenterForm: (screen - window) / 2, halves to even.
int centredOffset(int screenTwips, int windowTwips);

// Makes the window faces the game names ("ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝")
// resolve to Debian's IPA fonts. Call once after the application object exists.
void installFontSubstitutions();

// A font of one of the game's faces at a point size as laid out at 96 dpi: the pixel size is
// points * 96 / 72 rounded, so 15.75 pt is 21 pixels at 1x whatever the screen reports.
enum class Face { PGothic, Mincho, PMincho };
QFont gameFont(Face face, double points, bool bold = false, bool italic = false);
// The family a game font names for a window face: its IPA face, or where that is not installed
// the first installed Japanese-capable face; the window face's own name when there is none (the
// substitutions then decide). The second form takes the window face's name.
QString standInFamily(Face face);
QString standInFamily(const QString& windowsName);

}  // namespace mirelo::windows
