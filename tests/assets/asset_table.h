// The expected inventory of the asset files, shared by the format and loading tests.
#pragma once

#include <QString>
#include <vector>

namespace mirelo::tests {

// A row of the inventory that the tests check the asset files against. The path has no ":/mirelo/"
// prefix, so a test that opens the file through Qt must add it.
struct PictureFile {
    QString path;  // in the resource collection
    int width, height;
    // False is a claim too: the format test compares for equality, so a file marked false must
    // differ from the standard palette.
    bool standardPalette;
};

inline std::vector<PictureFile> bitmapFiles() {
    std::vector<PictureFile> files;
    // Number 29 is skipped on purpose: the loading test expects no bitmap under it.
    for (int n = 21; n <= 28; ++n)
        files.push_back({QStringLiteral("bitmaps/bitmap%1.bmp").arg(n), 60, 80, false});
    files.push_back({QStringLiteral("bitmaps/bitmap30.bmp"), 149, 121, true});
    for (int n = 31; n <= 33; ++n)
        files.push_back({QStringLiteral("bitmaps/bitmap%1.bmp").arg(n), 149, 52, true});
    files.push_back({QStringLiteral("bitmaps/banner.bmp"), 321, 41, true});
    files.push_back({QStringLiteral("bitmaps/title_logo.bmp"), 333, 111, false});
    return files;
}

// Icons with one picture each; the hi-score icon (two pictures) is tested on its own.
inline std::vector<PictureFile> singleIconFiles() {
    std::vector<PictureFile> files;
    for (int i = 0; i < 19; ++i)
        files.push_back(
            {QStringLiteral("icons/master%1.ico").arg(i, 2, 10, QLatin1Char('0')), 32, 32, true});
    // The same with their colour's mark (the player's option); the empty and the spoiled flask
    // have no colour and no marked picture.
    for (int i = 0; i < 19; ++i)
        if (i != 4 && i != 5)
            files.push_back(
                {QStringLiteral("icons/master%1_mark.ico").arg(i, 2, 10, QLatin1Char('0')), 32, 32,
                 true});
    for (const char* name : {"saru0", "saru1", "sara", "app"})
        files.push_back({QStringLiteral("icons/%1.ico").arg(QLatin1String(name)), 32, 32, true});
    for (const char* name :
         {"waku_left", "waku_divider", "waku_top", "waku_bottom", "waku_corner_tl",
          "waku_corner_tr", "waku_corner_bl", "waku_corner_br", "waku_joint_bottom",
          "waku_joint_top", "waku_joint_top2", "waku_spout"})
        files.push_back({QStringLiteral("icons/%1.ico").arg(QLatin1String(name)), 16, 16, true});
    return files;
}

struct SoundFile {
    int number;
    // At 8-bit mono a sample is one byte, so this is also the size of the data chunk.
    int samples;
    int fmtSize;
};

inline std::vector<SoundFile> soundFiles() {
    return {{10, 2114, 18}, {11, 2133, 18}, {12, 2950, 18},
            {13, 5469, 16}, {14, 4022, 18}, {15, 1445, 18}};
}

}  // namespace mirelo::tests
