// Routines every window shares: centring, the program's folder, the Japanese font faces.
#include "shell/window_routines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <cmath>

#include "core/game.h"
#include "windows/twips.h"

namespace mirelo::shell {

// Works in double so that the subtraction cannot overflow and an odd difference keeps its half:
// 1001 and 300 give 350.5 for roundHalfEven to settle. A window larger than the screen gives a
// negative offset.
int centredOffset(int screenTwips, int windowTwips) {
    return static_cast<int>(roundHalfEven((static_cast<double>(screenTwips) - windowTwips) / 2.0));
}

void CenterForm(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The whole screen, panels included, not just the free area. Its left and top are added back
    // below, because a second monitor need not start at 0, 0.
    const QRect avail = screen->geometry();
    const QRect frame = window.frameGeometry();
    const int tw = windows::kTwipsPerPixel;
    const int left = centredOffset(avail.width() * tw, frame.width() * tw);
    const int top = centredOffset(avail.height() * tw, frame.height() * tw);
    window.move(avail.left() + windows::px(left), avail.top() + windows::px(top));
}

QString withTrailingSeparator(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    // Cuts a run of slashes at the end down to one and stops at a lone "/": "/opt/game//" becomes
    // "/opt/game/", while "/opt/game" gains its slash below.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')) &&
           path.at(path.size() - 2) == QLatin1Char('/'))
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString AppFolder() { return withTrailingSeparator(QCoreApplication::applicationDirPath()); }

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
        // The face's own IPA font goes first, so the shared fallbacks are tried only after it.
        QStringList list{QString::fromUtf8(f.ipaName)};
        list += kFallbacks;
        QFont::insertSubstitutions(QString::fromUtf8(f.windowsName), list);
    }
}

QFont gameFont(Face face, double points, bool bold, bool italic) {
    QFont font;
    for (const FaceName& f : kFaces)
        if (f.face == face)
            font.setFamilies({QString::fromUtf8(f.windowsName), QString::fromUtf8(f.ipaName)});
    // Sized in pixels at a fixed 96 per inch, whatever the screen reports: 9 points give 12
    // pixels, and 10 give 13.33, rounded to 13.
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

}  // namespace mirelo::shell
