// The named colours the windows' layouts are drawn in.
#pragma once

#include <QRgb>

namespace mirelo::windows::colours {

inline constexpr QRgb kYellow = qRgb(255, 255, 0);
inline constexpr QRgb kWhite = qRgb(255, 255, 255);
inline constexpr QRgb kBlack = qRgb(0, 0, 0);
inline constexpr QRgb kRed = qRgb(255, 0, 0);
inline constexpr QRgb kBlue = qRgb(0, 0, 255);
inline constexpr QRgb kMagenta = qRgb(255, 0, 255);
inline constexpr QRgb kOrange = qRgb(255, 128, 0);
inline constexpr QRgb kLightGrey = qRgb(192, 192, 192);
inline constexpr QRgb kLightViolet = qRgb(192, 192, 255);

}  // namespace mirelo::windows::colours
