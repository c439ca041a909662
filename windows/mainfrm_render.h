// Paints the game window from the game's screen model, element by element in the layout's order.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <array>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/game.h"
#include "windows/mainfrm_enlarge.h"
#include "windows/mainfrm_layout.h"

class QPainter;

namespace mirelo::windows {

class MainFrmRenderer {
public:
    MainFrmRenderer();

    // The window's persistent drawing surface: until this is called it shows only the window's
    // background colour, afterwards the 189 bands on it as well.
    void paintBands() { bandsPainted_ = true; }
    // The drawing surface alone at 1x, as the window shows it where no element covers it.
    QPixmap surface() const;

    // BackPic's picture, already fitted to its rectangle; a null image clears it.
    void setBackPicture(const QImage& fitted) { backPic_ = fitted; }
    const QImage& backPicture() const { return backPic_; }

    // The tile pictures with the colour marks, or the game's own.
    void setColourMarks(bool on);
    bool colourMarks() const { return colourMarks_; }
    // The captions in colours that read at 4.5:1 on every band of the board, or the game's own.
    void setHighContrast(bool on);
    bool highContrast() const { return highContrast_; }
    // A caption over the board in front of everything (the paused game's "一時停止"); an empty
    // text shows none. Returns where it was and where it is now, to be repainted.
    QRegion setOverlay(const QString& text, const layout::CaptionColours& colours);
    QRect overlayRect() const;

    // Paints everything that overlaps `region` (logical pixels) onto `p`.
    void paint(QPainter& p, const core::Screen& screen, const QRegion& region) const;

    // Where a label's text lands, in logical pixels.
    QRect readoutRect(const layout::Item& item, const QString& text) const;
    QRect messageRect(const core::MessageLabel& label) const;

    // What differs on screen between two states of the screen model: every element whose look
    // changed, where it was and where it is, in logical pixels, overlapping pieces merged into one.
    std::vector<QRect> changedRects(const core::Screen& before, const core::Screen& after) const;

    static QString readoutText(const layout::Row& row, const core::Screen& screen);

private:
    // A label's text drawn once into a transparent image at one scale, redrawn only when the
    // text or the scale changes.
    // Only the part that holds ink is kept: at 3x the margins would be most of what is blended.
    struct TextImage {
        QString text;
        qreal dpr = 0;
        QImage image;
        QPoint inkOffset;  // where the kept part lay in the whole image, in its pixels
    };

    // What the opaque elements hide: the drawing surface behind them all, and for each shape
    // what the opaque elements in front of it hide of it.
    struct Cover {
        QRegion all;
        std::vector<std::pair<const layout::Item*, QRegion>> inFrontOf;
        const QRegion& inFront(const layout::Item& item) const;
    };

    struct Canvas;
    void paintSurface(const Canvas& c, const QRegion& region) const;
    Cover opaqueCover(const core::Screen& screen) const;
    void paintItem(const Canvas& c, const layout::Item& item, const core::Screen& screen,
                   const QRegion& region, const Cover& cover) const;
    void paintText(const Canvas& c, const layout::Item& item, const QString& text, QPoint at,
                   bool message) const;
    const QImage* bitmap(int number) const;
    const QImage& master(int index) const;
    const QImage& waku(int index) const;
    const QImage& saru(int pose) const;
    const QImage& tray() const;
    int textWidth(bool message, const QString& text) const;

    // `picture` scaled to fill `target` (logical pixels) at the canvas's scale.
    void drawScaled(const Canvas& c, const QImage& picture, const QRect& target) const;
    // A scaled copy of `size` device pixels, kept so that a repaint copies pixels instead of
    // scaling them again.
    const QImage& scaledPicture(const QImage& picture, const QSize& size, const Canvas& c) const;
    // A picture of few colours at 32 bits, made once: for scales the enlarger does not serve.
    const QImage& at32Bits(const QImage& picture) const;

    void paintOverlay(const Canvas& c, const QRegion& region) const;

    bool bandsPainted_ = false;
    bool colourMarks_ = false;
    bool highContrast_ = false;
    QString overlay_;
    // The overlay's two labels, in the look of the game's captions.
    layout::Row overlayRows_[2];
    layout::Item overlayItems_[2];
    mutable Enlarger enlarger_;
    mutable std::map<std::tuple<qint64, int, int>, QImage> scaled_;
    mutable std::map<qint64, QImage> at32Bits_;
    // The pictures, each decoded when first painted.
    mutable std::array<QImage, 17> waku_;
    mutable std::array<qint64, 17> wakuSources_{};  // the decoded picture each one came from
    mutable std::array<QImage, core::kMasterCount> master_;
    mutable std::array<QImage, 2> saru_;
    mutable QImage tray_;
    mutable std::map<int, QImage> bitmaps_;
    QImage backPic_;
    QFont readoutFont_;
    QFont messageFont_;
    QFontMetrics readoutMetrics_;
    QFontMetrics messageMetrics_;
    // Text widths, measured once for each text.
    mutable QHash<QString, int> readoutWidths_, messageWidths_;
    mutable std::map<const layout::Item*, TextImage> texts_;
};

}  // namespace mirelo::windows
