// Paints the game window from the game's screen model, element by element in the layout's order.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <array>
#include <map>
#include <tuple>

#include "core/game.h"
#include "windows/mainfrm_layout.h"

class QPainter;

namespace mirelo::windows {

class MainFrmRenderer {
public:
    MainFrmRenderer();

    // The design pictures of the elements (frame, trays, monkey, tiles).
    void loadDesignPictures();
    // The numbered bitmaps the panel shows (portrait and banner frames).
    void loadPanelBitmaps();
    // The window's persistent drawing surface: its background colour and the 189 bands.
    void paintBands();
    const QPixmap& surface() const { return surface_; }

    // BackPic's picture, already fitted to its rectangle; a null image clears it.
    void setBackPicture(const QImage& fitted) { backPic_ = fitted; }
    const QImage& backPicture() const { return backPic_; }

    // Paints everything that overlaps `clip` (logical pixels) onto `p`.
    void paint(QPainter& p, const Screen& screen, const QRect& clip) const;

    // Where a label's text lands, in logical pixels.
    QRect readoutRect(const layout::Item& item, const QString& text) const;
    QRect messageRect(const MessageLabel& label) const;
    // The rectangle an element occupies on screen now, in logical pixels (sprites and moving
    // elements from the screen model).
    QRect itemRect(const layout::Item& item, const Screen& screen) const;

    static QString readoutText(const layout::Row& row, const Screen& screen);

private:
    void paintItem(QPainter& p, const layout::Item& item, const Screen& screen,
                   const QRect& clip) const;
    const QImage* bitmap(int number) const;

    // Scaled copies at the device pixel ratio of the last paint, so that a repaint copies pixels
    // instead of scaling them again.
    const QPixmap& surfaceAt(qreal dpr) const;
    const QImage& scaledPicture(const QImage& picture, const QRect& target, qreal dpr) const;

    QPixmap surface_;
    mutable QPixmap scaledSurface_;
    mutable std::map<std::tuple<qint64, int, int>, QImage> scaled_;
    std::array<QImage, 17> waku_;
    std::array<QImage, kMasterCount> master_;
    std::array<QImage, 2> saru_;
    QImage tray_;
    std::map<int, QImage> bitmaps_;
    QImage backPic_;
    QFont readoutFont_;
    QFont messageFont_;
    QFontMetrics readoutMetrics_;
    QFontMetrics messageMetrics_;
};

}  // namespace mirelo::windows
