// The one place where twips become pixels: 15 twips to a pixel at 1x.
#pragma once

#include <QRect>
#include <QPoint>

namespace mirelo::windows {

inline constexpr int kTwipsPerPixel = 15;

// Twips to logical pixels (Qt scales logical pixels to device pixels for high-DPI screens).
// Rounds to nearest so that edges like 4815 wide land on whole pixels (321).
constexpr int px(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
inline QRect pxRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(left + width) - px(left), px(top + height) - px(top));
}
inline QPoint pxPoint(int x, int y) { return QPoint(px(x), px(y)); }

}  // namespace mirelo::windows
