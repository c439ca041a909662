// The version window frmVer: black, the program's icon, name, version text and legal notice.
#include "windows/frmver.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QWindow>

#include "mirelo_version.h"
#include "platform/resources.h"
#include "windows/window_routines.h"
#include "windows/twips.h"

namespace mirelo::windows {

namespace {

// Builds a small fixed-size window from the layout values below, which px, pxRect and pxPoint turn
// into pixels, and closes it on a click on its background or when the user turns to another window
// of the program. Leaving is noticed in two ways: by the focus signal, which counts only once this
// window has had the focus, and by an event filter on the application, which sees a press before
// its target does. Closing also deletes the window.
constexpr int kClientWidth = 4635;
constexpr int kClientHeight = 1260;

struct LabelSpec {
    const char* name;
    int left, top;
    double points;
    bool bold, italic;
    QRgb colour;
};
// lblVer(0..2), each sized to its text.
constexpr LabelSpec kLabels[3] = {
    {"lblVer_0", 1320, 240, 20.25, true, true, qRgb(255, 255, 0)},
    {"lblVer_1", 2160, 600, 12.0, false, false, qRgb(255, 255, 255)},
    {"lblVer_2", 1320, 960, 12.0, false, false, qRgb(255, 255, 255)},
};
struct Picture {
    int left, top, width, height;
};
constexpr Picture kIcon{480, 360, 480, 480};

// Sets the role in all three groups, so that the colour stays the same when the window is inactive
// or disabled.
void setColour(QWidget& widget, QPalette::ColorRole role, QRgb colour) {
    QPalette pal = widget.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, role, QColor(colour));
    widget.setPalette(pal);
}

}  // namespace

// The minor number is padded with zeros to two digits: 1 and 5 give "version1.05", 1 and 12
// "version1.12".
QString versionText(int major, int minor) {
    return QCoreApplication::translate("FrmVer", "version%1.%2")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'));
}
int programVersionMajor() { return MIRELO_VERSION_MAJOR; }
int programVersionMinor() { return MIRELO_VERSION_MINOR; }
// Short enough to fit the version window from where it starts there.
QString legalNotice() { return QStringLiteral("© 2026 Mirelo developers"); }

FrmVer::FrmVer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmVer");
    setAttribute(Qt::WA_DeleteOnClose);
    // An information window: the program ends with its last other window even while it is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Mirelo"));
    setFixedSize(px(kClientWidth), px(kClientHeight));
    setAutoFillBackground(true);
    setColour(*this, QPalette::Window, qRgb(0, 0, 0));

    imgIcon_ = new QLabel(this);
    imgIcon_->setObjectName("imgIcon");
    imgIcon_->setGeometry(pxRect(kIcon.left, kIcon.top, kIcon.width, kIcon.height));
    imgIcon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgIcon_->setPixmap(QPixmap::fromImage(platform::applicationIconImage()));

    const QString texts[3] = {QStringLiteral("Mirelo"), QStringLiteral("version"), legalNotice()};
    // Later children are stacked above earlier ones, so counting down leaves label 0 on top where
    // labels overlap.
    for (int i = 2; i >= 0; --i) {
        const LabelSpec& item = kLabels[i];
        auto* label = new QLabel(texts[i], this);
        label->setObjectName(QString::fromLatin1(item.name));
        label->setFont(gameFont(Face::PGothic, item.points, item.bold, item.italic));
        setColour(*label, QPalette::WindowText, item.colour);
        label->move(pxPoint(item.left, item.top));
        label->adjustSize();
        labels_[i] = label;
    }

    // The load handler.
    CenterForm(*this);
    // The longer text needs a second adjustSize, or the label would keep the width of the bare
    // "version".
    labels_[1]->setText(versionText(programVersionMajor(), programVersionMinor()));
    labels_[1]->adjustSize();

    // Qt drops this connection and the filter below when the window is destroyed, so the
    // destructor has nothing to undo.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FrmVer::focusWindowChanged);
    // The system reports the focus moving only after the press's click has been handled.
    QCoreApplication::instance()->installEventFilter(this);
}

FrmVer::~FrmVer() = default;

QLabel* FrmVer::lblVer(int index) const {
    return index >= 0 && index < 3 ? labels_[index] : nullptr;
}

void FrmVer::focusWindowChanged(QWindow* focused) {
    if (!focused) return;  // the program itself lost the focus: another program is in front
    if (focused == windowHandle()) {
        // Until this is set, focus reports about other windows are ignored; one that comes while
        // this window is still opening would otherwise close it.
        hadFocus_ = true;
    } else if (hadFocus_ && isVisible()) {
        close();
    }
}

bool FrmVer::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of the application's other objects too, QWindows among them:
    // isWidgetType guards the cast below.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        const Qt::WindowType type = window->windowType();
        const bool takesFocus = type != Qt::Popup && type != Qt::ToolTip &&
                                !window->testAttribute(Qt::WA_ShowWithoutActivating) &&
                                !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // Closing here is possible because WA_DeleteOnClose deletes later, from the event loop:
        // `this` is still valid for the return, which lets the press go on to its window.
        if (window != this && window->isVisible() && takesFocus) close();
    }
    return QWidget::eventFilter(watched, event);
}

bool FrmVer::onBackground(const QPoint& pos) const {
    // The icon counts as background; the labels take their clicks and do nothing with them.
    const QWidget* child = childAt(pos);
    return child == nullptr || child == imgIcon_;
}

void FrmVer::mousePressEvent(QMouseEvent* event) {
    // A plain label ignores the press, and Qt then passes it on to this window, so the position
    // has to tell a label from the background.
    pressedOnBackground_ =
        event->button() == Qt::LeftButton && onBackground(event->position().toPoint());
    event->accept();
}

void FrmVer::mouseReleaseEvent(QMouseEvent* event) {
    // The release comes here even when the mouse was dragged outside. There childAt finds no
    // child, which onBackground would take for background, so the rect test is needed.
    const bool click = pressedOnBackground_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint()) &&
                       onBackground(event->position().toPoint());
    pressedOnBackground_ = false;
    event->accept();
    if (click) close();
}

}  // namespace mirelo::windows
