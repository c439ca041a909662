// Routines every window shares: centring, the program's folder, the Japanese font faces.
#include "windows/window_routines.h"
#include "platform/desktop.h"
#include "platform/platform_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/game.h"
#include "windows/twips.h"

namespace mirelo::windows {

using namespace core;

int centredOffset(int screenTwips, int windowTwips) {
    return static_cast<int>(roundHalfEven((static_cast<double>(screenTwips) - windowTwips) / 2.0));
}

bool windowsPlaceThemselves() { return !platform::onWayland(); }

void activateWhenSafe(QWidget& window) {
    if (platform::activationIsSafe()) {
        window.activateWindow();
        return;
    }
    // Asked again once the keyboard has moved on; goes with the window.
    auto* waiting = new QObject(&window);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, waiting, [waiting, &window] {
        if (!platform::activationIsSafe()) return;
        waiting->deleteLater();
        if (window.isVisible()) window.activateWindow();
    });
}

void CenterForm(QWidget& window) {
    // On Wayland the compositor places the window (sway centres floating windows, weston
    // cascades them); a move() there would only leave Qt with a position nobody sees.
    if (!windowsPlaceThemselves()) return;
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->geometry();
    const QRect frame = window.frameGeometry();
    const int tw = windows::kTwipsPerPixel;
    const int left = centredOffset(avail.width() * tw, frame.width() * tw);
    const int top = centredOffset(avail.height() * tw, frame.height() * tw);
    window.move(avail.left() + windows::px(left), avail.top() + windows::px(top));
}

namespace {
struct FaceName {
    Face face;
    const char* windowsName;  // the name the windows' layout uses
    const char* ipaName;      // Debian's IPA face that stands in for it
};
constexpr FaceName kFaces[] = {
    {Face::PGothic, "ＭＳ Ｐゴシック", "IPAPGothic"},
    {Face::Mincho, "ＭＳ 明朝", "IPAMincho"},
    {Face::PMincho, "ＭＳ Ｐ明朝", "IPAPMincho"},
};
// Japanese-capable faces tried after the IPA one, sans-serif and serif alike.
const QStringList kFallbacks = {"IPAGothic", "Noto Sans CJK JP", "VL PGothic",
                                "Droid Sans Fallback"};
}  // namespace

void installFontSubstitutions() {
    for (const FaceName& f : kFaces) {
        QStringList list{QString::fromUtf8(f.ipaName)};
        list += kFallbacks;
        QFont::insertSubstitutions(QString::fromUtf8(f.windowsName), list);
    }
}

QString standInFamily(Face face) {
    // Looked up once: the font database knows every installed family from its first use on.
    static QString chosen[std::size(kFaces)];
    for (size_t i = 0; i < std::size(kFaces); ++i) {
        const FaceName& f = kFaces[i];
        if (f.face != face) continue;
        if (chosen[i].isEmpty()) {
            QStringList candidates{QString::fromUtf8(f.ipaName)};
            candidates += kFallbacks;
            chosen[i] = QString::fromUtf8(f.windowsName);
            for (const QString& family : candidates)
                if (QFontDatabase::hasFamily(family)) {
                    chosen[i] = family;
                    break;
                }
        }
        return chosen[i];
    }
    return {};
}

QString standInFamily(const QString& windowsName) {
    for (const FaceName& f : kFaces)
        if (windowsName == QString::fromUtf8(f.windowsName)) return standInFamily(f.face);
    return windowsName;
}

QFont gameFont(Face face, double points, bool bold, bool italic) {
    QFont font;
    // The face itself, by the one name the font database knows it by: asked for by the window
    // face's name, or with more than one family, the database first sorts every installed font
    // to find fallbacks, at each size.
    font.setFamilies({standInFamily(face)});
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

}  // namespace mirelo::windows
