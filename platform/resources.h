// The pictures and sounds the program carries inside itself, reached by number or by element.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

namespace mirelo::platform {

// The title letter's turning frames are bitmap resources 21..28.
inline constexpr int kFirstLetterBitmap = 21;
inline constexpr int kLetterFrames = 8;
// The six sounds are data resources of type "SOUND" numbered from 10.
inline constexpr int kFirstSoundResource = 10;

// Bitmap resources 21..28 (the title letter's frames) and 30..33 (portrait, banner frames),
// decoded once and shared. A null image for any other number.
QImage loadBitmapResource(int number);
// The raw bytes of a data resource; type "SOUND" with numbers 10..15 (whole WAVE files).
// Empty for anything else.
QByteArray loadDataResource(int number, const char* type);

// Design pictures of the window elements, each decoded once and shared.
QImage masterPicture(int index);  // Master(0..18), 32 x 32 with transparency
// The same with its colour's mark (the player's option); the pictures of no colour (the empty
// and the spoiled flask) have none and come as they are.
QImage masterPicture(int index, bool marked);
bool masterHasMark(int index);
QImage saruPicture(int pose);     // Saru(0) front, Saru(1) back
QImage trayPicture();             // Sara
QImage wakuPicture(int index);    // Waku(0..15) frame pieces, 16 x 16; Waku(16) the banner
QImage titleLogoPicture();        // Image1 of the title window, 333 x 111
QImage titleLetterPicture();      // imgC's design picture (the same as bitmap resource 21)
QIcon applicationIcon();          // the windows' icon
QImage applicationIconImage();    // the same picture, 32 x 32, for the version window
QIcon rankIcon();                 // the hi-score window's icon (32 x 32 and 16 x 16)

// The raw bytes of one file of the collection, by its path in it ("icons/app.ico",
// "sounds/sound13.wav"); empty when there is no such file. The files lie under ":/mirelo/",
// which is registered once any accessor here has been called.
QByteArray assetFileBytes(const QString& path);

}  // namespace mirelo::platform
