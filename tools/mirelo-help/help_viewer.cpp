// The help viewer's window: one help file (HTML) in a browser, closed with Esc or Ctrl+W.
#include "tools/mirelo-help/help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelo::help {

namespace {
// Keys that close the window, as a help window usually closes.
const QKeySequence kCloseKeys[] = {QKeySequence(Qt::Key_Escape),
                                   QKeySequence(Qt::CTRL | Qt::Key_W)};
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 600;
constexpr int kPageMarginPx = 12;
// Japanese faces first, so the viewer's own messages read as well as the help file.
constexpr char kDefaultStyle[] =
    "body { font-family: \"IPAPGothic\", \"IPAGothic\", \"Noto Sans CJK JP\", sans-serif;"
    " font-size: 11pt; }";
}  // namespace

QString defaultViewerTitle() {
    return QStringLiteral("Mirelo ヘルプ");
}

QString unreadableReason(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("ファイル名が空です。");
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("ファイルが見つかりません。");
    if (info.isDir()) return QStringLiteral("ファイルではなくフォルダです。");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("ファイルを読み込めません（%1）。").arg(file.errorString());
    if (file.size() == 0) return QStringLiteral("ファイルが空です。");
    if (file.size() > kMaxHelpFileBytes)
        return QStringLiteral("ファイルが大きすぎます（%1 バイト）。").arg(file.size());
    return {};
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Links inside the file move within it; links to web pages go to the user's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);
    browser_->document()->setDefaultStyleSheet(QString::fromUtf8(kDefaultStyle));
    browser_->document()->setDocumentMargin(kPageMarginPx);
    for (const QKeySequence& keys : kCloseKeys) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::updateTitle);
    resize(kStartWidth, kStartHeight);
    setWindowTitle(defaultViewerTitle());
    setFocusProxy(browser_);
}

bool HelpViewer::openFile(const QString& path) {
    const QString reason = unreadableReason(path);
    if (!reason.isEmpty()) {
        showProblem(QStringLiteral("ヘルプファイルを表示できません。"), path, reason);
        return false;
    }
    problem_.clear();
    // Loading through the source keeps relative links and pictures working beside the file.
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                        QTextDocument::HtmlResource);
    updateTitle();
    return true;
}

void HelpViewer::showArgumentProblem(int fileCount) {
    const QString reason = fileCount == 0
                               ? QStringLiteral("表示するヘルプファイルが指定されていません。")
                               : QStringLiteral("ヘルプファイルは1つだけ指定してください。");
    showProblem(QStringLiteral("ヘルプを表示できません。"), QString(), reason);
}

void HelpViewer::showAndActivate() {
    show();
    raise();
    activateWindow();
    browser_->setFocus(Qt::ActiveWindowFocusReason);
}

void HelpViewer::showProblem(const QString& headline, const QString& path, const QString& reason) {
    problem_ = reason;
    QString html = QStringLiteral("<h2>%1</h2>").arg(headline.toHtmlEscaped());
    if (!path.isEmpty()) html += QStringLiteral("<p>ファイル: %1</p>").arg(path.toHtmlEscaped());
    html += QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped());
    html += QStringLiteral("<p>Esc キーか Ctrl+W でこのウィンドウを閉じます。</p>");
    browser_->clear();
    browser_->setHtml(QStringLiteral("<html><body>%1</body></html>").arg(html));
    setWindowTitle(defaultViewerTitle());
}

void HelpViewer::updateTitle() {
    const QString title = browser_->documentTitle().trimmed();
    setWindowTitle(title.isEmpty() || !problem_.isEmpty() ? defaultViewerTitle() : title);
}

}  // namespace mirelo::help
