// The title window SplashForm: black, framed by grey lines, with the animated title and buttons.
#include "windows/splashform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <memory>

#include "platform/ranking_file.h"
#include "platform/resources.h"
#include "windows/window_routines.h"
#include "windows/colours.h"
#include "windows/frmver.h"
#include "windows/twips.h"
#include "windows/message_boxes.h"

namespace mirelo::windows {

using namespace core;

namespace {

constexpr int kClientWidth = 6780;
constexpr int kClientHeight = 3975;
constexpr int kLetterInterval = 200;  // ms per letter frame

struct ButtonSpec {
    int left, top, width, height;
    const char* caption;
};
// Command1(0..4) by index.
constexpr ButtonSpec kButtons[5] = {
    {2280, 3480, 2175, 375, QT_TRANSLATE_NOOP("SplashForm", "ゲーム スタート")}, {5520, 3480, 1095, 375, "End"},
    {120, 3480, 1095, 375, QT_TRANSLATE_NOOP("SplashForm", "ハイスコア")},       {1200, 3480, 1095, 375, QT_TRANSLATE_NOOP("SplashForm", "バージョン")},
    {4440, 3480, 1095, 375, QT_TRANSLATE_NOOP("SplashForm", "ヘルプ")},
};
// The drawing order, front to back: where neighbours overlap by a pixel, the earlier one covers.
constexpr int kFrontToBack[5] = {SplashForm::kEnd, SplashForm::kHelp, SplashForm::kStart,
                                 SplashForm::kVersion, SplashForm::kHiScore};
// The keyboard order under Tab.
constexpr int kTabOrder[5] = {SplashForm::kStart, SplashForm::kHelp, SplashForm::kEnd,
                              SplashForm::kHiScore, SplashForm::kVersion};

struct LineSpec {
    int x1, y1, x2, y2;
};
// Line(0..3): top, bottom, left and right edge.
constexpr LineSpec kLines[4] = {
    {0, 0, 6780, 0},
    {0, 3960, 6780, 3960},
    {0, 0, 0, 3975},
    {6770, 0, 6770, 3975},
};
constexpr QRgb kLineColour = colours::kLightGrey;

struct Place {
    int left, top, width, height;
};
constexpr Place kImage1{960, 960, 4995, 1665};
constexpr Place kImgC{2400, 1200, 900, 1200};
constexpr Place kLabel1{1680, 2640, 0, 0};  // sized to its text
constexpr QRgb kNoticeColour = colours::kLightViolet;
constexpr double kNoticePoints = 12.0;

}  // namespace

SplashForm::SplashForm(Ranking& ranking, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ranking_(ranking) {
    setObjectName("SplashForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QCoreApplication::translate("SplashForm", "Mirelo Ver%1.%2")
                       .arg(programVersionMajor())
                       .arg(programVersionMinor(), 2, 10, QLatin1Char('0')));
    setFixedSize(px(kClientWidth), px(kClientHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // Back to front: the logo, the letter in its gap, the notice.
    image1_ = new QLabel(this);
    image1_->setObjectName("Image1");
    image1_->setGeometry(pxRect(kImage1.left, kImage1.top, kImage1.width, kImage1.height));
    image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image1_->setPixmap(QPixmap::fromImage(platform::titleLogoPicture()));

    imgC_ = new QLabel(this);
    imgC_->setObjectName("imgC");
    imgC_->setGeometry(pxRect(kImgC.left, kImgC.top, kImgC.width, kImgC.height));
    imgC_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The design picture is the first frame of the turn.
    imgC_->setPixmap(letterFrame(1));

    label1_ = new QLabel(legalNotice(), this);
    label1_->setObjectName("Label1");
    label1_->setFont(gameFont(Face::PGothic, kNoticePoints));
    QPalette notice = label1_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        notice.setColor(group, QPalette::WindowText, QColor(kNoticeColour));
    label1_->setPalette(notice);
    label1_->move(pxPoint(kLabel1.left, kLabel1.top));
    label1_->adjustSize();

    for (QLabel* clickable : {image1_, imgC_, label1_}) clickable->installEventFilter(this);

    for (int i = 0; i < 5; ++i) {
        const ButtonSpec& item = kButtons[i];
        auto* button = new QPushButton(QCoreApplication::translate("SplashForm", item.caption), this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setGeometry(pxRect(item.left, item.top, item.width, item.height));
        button->setAutoDefault(true);  // Enter presses the button that has the focus
        // The platform's default font at its own size, in the face a Japanese desktop gives
        // its windows: the captions are kana, which the Latin default face would have to find
        // in a fallback font, searched through every installed font at each start.
        QFont face = button->font();
        face.setFamilies({standInFamily(Face::PGothic)});
        button->setFont(face);
        buttons_[i] = button;
    }
    for (int i = 4; i >= 0; --i) buttons_[kFrontToBack[i]]->raise();
    for (int i = 0; i + 1 < 5; ++i) setTabOrder(buttons_[kTabOrder[i]], buttons_[kTabOrder[i + 1]]);
    buttons_[kStart]->setFocus(Qt::OtherFocusReason);

    connect(buttons_[kStart], &QPushButton::clicked, this, &SplashForm::startRequested);
    connect(buttons_[kEnd], &QPushButton::clicked, this, &QWidget::close);
    connect(buttons_[kHiScore], &QPushButton::clicked, this, &SplashForm::hiScoreRequested);
    connect(buttons_[kVersion], &QPushButton::clicked, this, &SplashForm::versionRequested);
    connect(buttons_[kHelp], &QPushButton::clicked, this, &SplashForm::helpRequested);

    timer1_.setInterval(kLetterInterval);
    connect(&timer1_, &QTimer::timeout, this, &SplashForm::advanceLetter);
    // Enabled at start; its clock runs once the window is on the screen.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SplashForm::focusWindowChanged);
}

SplashForm::~SplashForm() = default;

const QPixmap& SplashForm::letterFrame(int frame) {
    QPixmap& pm = letterFrames_[static_cast<size_t>(frame - 1)];
    if (pm.isNull())
        pm = QPixmap::fromImage(
            platform::loadBitmapResource(platform::kFirstLetterBitmap + frame - 1));
    return pm;
}

void SplashForm::load() {
    CenterForm(*this);
    loadRanking(ranking_, this);
}

QPushButton* SplashForm::command1(int index) const {
    return index >= 0 && index < 5 ? buttons_[index] : nullptr;
}

void SplashForm::advanceLetter() {
    frame_ = frame_ >= platform::kLetterFrames ? 1 : frame_ + 1;
    imgC_->setPixmap(letterFrame(frame_));
}

void SplashForm::focusWindowChanged(QWindow* focused) {
    programFocus_ = focused != nullptr;
    if (focused) enabled_ = focused == windowHandle();
    syncClock();
}

void SplashForm::activatedByProgram() {
    if (closed_) return;
    enabled_ = true;
    programFocus_ = true;
    syncClock();
}

void SplashForm::syncClock() {
    const QWindow* w = windowHandle();
    const bool seen = isVisible() && !isMinimized() && w && w->isExposed();
    const bool run = enabled_ && !closed_ && programFocus_ && seen;
    if (run && !timer1_.isActive())
        timer1_.start();
    else if (!run)
        timer1_.stop();
}

void SplashForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Mapping, unmapping and minimising reach the window as exposure changes, not the widget.
    if (!watchingWindow_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
    syncClock();
}

void SplashForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncClock();
}

void SplashForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) syncClock();
}

void SplashForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closed_) return;
    closed_ = true;
    enabled_ = false;
    timer1_.stop();
    if (saveOnClose_) {
        // The window stays on the screen under the save's message (if any) until it is answered,
        // then closes.
        // 0: inside the save; 1: answered there (no message); 2: waiting for the message.
        auto state = std::make_shared<int>(0);
        QPointer<SplashForm> self(this);
        saveRanking(ranking_, this, [state, self] {
            if (*state == 2 && self) self->close();
            *state = 1;
        });
        emit rankingSaved();
        if (*state == 0) {
            *state = 2;
            event->ignore();
        }
    }
}

void SplashForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(kLineColour), 1));
    for (const LineSpec& line : kLines)
        painter.drawLine(pxPoint(line.x1, line.y1), pxPoint(line.x2, line.y2));
}

bool SplashForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        syncClock();  // the window has taken its new state in already
        return false;
    }
    if (watched == image1_ || watched == imgC_ || watched == label1_) {
        if (event->type() == QEvent::MouseButtonPress) return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton &&
                widget->rect().contains(mouse->position().toPoint()))
                emit versionRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mirelo::windows
