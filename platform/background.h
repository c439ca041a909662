// The background picture "BackPic.bmp": read safely from any file, fitted to its rectangle.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace mirelo::platform {

inline constexpr char kBackPicFileName[] = "BackPic.bmp";
// The most a background picture may take in memory once decoded; larger claims are refused
// before any pixel is read.
inline constexpr int kBackPicAllocationLimitMb = 64;
inline constexpr int kBackPicMaxSide = 8192;

// Reads the picture at `path` into `image`. Returns 0, or the error number of the failure
// (kErrFileNotFound when there is no such file); `image` is left null on failure.
int loadBackgroundPicture(const QString& path, QImage& image);

// The notice shown when the background file is missing: it names the folder the game reads it
// from.
QString backgroundMissingText(const QString& folder);

// Scales a picture to fill `size` (device pixels), pixel for pixel without smoothing.
QImage fitBackground(const QImage& picture, const QSize& size);

}  // namespace mirelo::platform
