// The help viewer's window: one help file (HTML) in a browser, closed with Esc or Ctrl+W.
#include "tools/mirelo-help/help_viewer.h"
#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeySequence>
#include <QShortcut>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

namespace mirelo::tools::help {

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

QString defaultViewerTitle() { return QCoreApplication::translate("HelpViewer", "Mirelo ヘルプ"); }

namespace {

// Past this many tables around it, a byte would weigh more than any document may.
constexpr int kMaxTableNesting = 40;

// Reads the whole plain file at `path`, of at most `limit` bytes. Opening never waits, so a pipe
// or a device in the file's place is refused at once. Returns why it cannot, or an empty string.
QString readPlainFile(const QString& path, qint64 limit, QByteArray& bytes) {
    bytes.clear();
    if (path.isEmpty()) return QCoreApplication::translate("HelpViewer", "ファイル名が空です。");
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return QCoreApplication::translate("HelpViewer", "ファイルが見つかりません。");
        return QCoreApplication::translate("HelpViewer", "ファイルを読み込めません（%1）。")
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
    QString reason;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        reason = QCoreApplication::translate("HelpViewer", "ファイルを読み込めません（%1）。")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISDIR(st.st_mode))
        reason = QCoreApplication::translate("HelpViewer", "ファイルではなくフォルダです。");
    else if (!S_ISREG(st.st_mode))
        reason = QCoreApplication::translate("HelpViewer", "ふつうのファイルではありません。");
    else if (st.st_size == 0)
        reason = QCoreApplication::translate("HelpViewer", "ファイルが空です。");
    else if (st.st_size > limit)
        reason = QCoreApplication::translate("HelpViewer", "ファイルが大きすぎます（%1 バイト）。").arg(qint64(st.st_size));
    // The file may grow while it is read: no more than one byte past the limit is taken.
    while (reason.isEmpty()) {
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = QCoreApplication::translate("HelpViewer", "ファイルを読み込めません（%1）。")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        } else if (n == 0) {
            break;
        } else {
            bytes.append(chunk, n);
            if (bytes.size() > limit)
                reason =
                    QCoreApplication::translate("HelpViewer", "ファイルが大きすぎます（%1 バイト以上）。").arg(bytes.size());
        }
    }
    ::close(fd);
    if (!reason.isEmpty()) bytes.clear();
    return reason;
}

// The text of an HTML file, decoded as the browser decodes it: by its byte order mark or its
// charset declaration, else as UTF-8.
QString decodeHtml(const QByteArray& bytes) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder(bytes);
}

bool isNameChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Elements that never hold others, and those that the next of their kind closes: neither makes
// the reader's nesting deeper.
bool addsNoDepth(const QString& name) {
    static const QStringList kNames = {
        QStringLiteral("area"),   QStringLiteral("base"),     QStringLiteral("br"),
        QStringLiteral("col"),    QStringLiteral("embed"),    QStringLiteral("hr"),
        QStringLiteral("img"),    QStringLiteral("input"),    QStringLiteral("link"),
        QStringLiteral("meta"),   QStringLiteral("param"),    QStringLiteral("source"),
        QStringLiteral("track"),  QStringLiteral("wbr"),      QStringLiteral("p"),
        QStringLiteral("li"),     QStringLiteral("dt"),       QStringLiteral("dd"),
        QStringLiteral("tr"),     QStringLiteral("td"),       QStringLiteral("th"),
        QStringLiteral("option"), QStringLiteral("thead"),    QStringLiteral("tbody"),
        QStringLiteral("tfoot"),  QStringLiteral("colgroup"), QStringLiteral("caption"),
        QStringLiteral("table"),
    };
    return kNames.contains(name);
}

QString messagePage(const QString& headline, const QString& path, const QString& reason) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(headline.toHtmlEscaped());
    if (!path.isEmpty()) html += QCoreApplication::translate("HelpViewer", "<p>ファイル: %1</p>").arg(path.toHtmlEscaped());
    html += QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped());
    html += QCoreApplication::translate("HelpViewer", "<p>Esc キーか Ctrl+W でこのウィンドウを閉じます。</p>");
    return QStringLiteral("<html><body>%1</body></html>").arg(html);
}

// The browser of the viewer: every page, picture and style sheet comes from a plain file in the
// help file's own folder, read within its limits; nothing else is loaded.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // The folder whose files may be shown (its canonical path); empty: none.
    void setAllowedFolder(const QString& folder) { folder_ = folder; }

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? source().resolved(name) : name;
        const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
        const QString canonical =
            local.isEmpty() ? QString() : QFileInfo(local).canonicalFilePath();
        const QString inside =
            folder_.endsWith(QLatin1Char('/')) ? folder_ : folder_ + QLatin1Char('/');
        const bool allowed = !folder_.isEmpty() && canonical.startsWith(inside);
        QByteArray bytes;
        QString reason =
            allowed ? QString()
                    : QCoreApplication::translate("HelpViewer", "ヘルプファイルのフォルダの外にあるファイルは開きません。");
        switch (type) {
            case QTextDocument::HtmlResource: {
                if (reason.isEmpty()) reason = readPlainFile(canonical, kMaxHelpFileBytes, bytes);
                QString text;
                if (reason.isEmpty()) text = decodeHtml(bytes);
                if (reason.isEmpty()) reason = layoutProblem(text);
                if (!reason.isEmpty())
                    return messagePage(QCoreApplication::translate("HelpViewer", "このページを表示できません。"),
                                       local.isEmpty() ? url.toString() : local, reason);
                return text;
            }
            case QTextDocument::ImageResource:
                if (reason.isEmpty()) reason = readPlainFile(canonical, kMaxHelpImageBytes, bytes);
                return reason.isEmpty() ? decodeImage(bytes) : QImage();
            case QTextDocument::StyleSheetResource:
                if (reason.isEmpty()) reason = readPlainFile(canonical, kMaxHelpFileBytes, bytes);
                return reason.isEmpty() ? QString::fromUtf8(bytes) : QString();
            default:
                // A value, even an empty one: a null answer would make the document read the
                // file itself, without any limit.
                return QByteArray();
        }
    }

private:
    static QImage decodeImage(const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(kHelpImageAllocationLimitMb);
        return reader.read();
    }

    QString folder_;
};

}  // namespace

QString unreadableReason(const QString& path) {
    QByteArray bytes;
    return readPlainFile(path, kMaxHelpFileBytes, bytes);
}

QString layoutProblem(const QString& text) {
    const QString tooDeep = QCoreApplication::translate("HelpViewer", "文書の入れ子が深すぎるため表示できません。");
    const qsizetype n = text.size();
    qint64 weight = 0, byteWeight = 1;
    int tables = 0, depth = 0;
    for (qsizetype i = 0; i < n;) {
        qsizetype span = 1;
        if (text[i] == u'<' && text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            span = end < 0 ? n - i : end + 3 - i;
        } else if (text[i] == u'<') {
            qsizetype j = i + 1;
            const bool closing = j < n && text[j] == u'/';
            if (closing) ++j;
            const qsizetype nameStart = j;
            while (j < n && isNameChar(text[j])) ++j;
            if (j > nameStart) {
                const QString name = text.mid(nameStart, j - nameStart).toLower();
                // The tag ends at the first '>' outside quotes.
                QChar quote;
                while (j < n && (!quote.isNull() || text[j] != u'>')) {
                    if (quote.isNull() && (text[j] == u'"' || text[j] == u'\''))
                        quote = text[j];
                    else if (text[j] == quote)
                        quote = QChar();
                    ++j;
                }
                const bool selfClosing = j > 0 && j <= n && text[j - 1] == u'/';
                span = (j < n ? j + 1 : n) - i;
                weight += span * byteWeight;
                i += span;
                if (name == QLatin1String("table") && !selfClosing) {
                    tables = closing ? qMax(0, tables - 1) : tables + 1;
                    if (tables > kMaxTableNesting) return tooDeep;
                    byteWeight = qint64(1) << tables;
                }
                if (!addsNoDepth(name) && !selfClosing) {
                    depth = closing ? qMax(0, depth - 1) : depth + 1;
                    if (depth > kMaxHelpNesting) return tooDeep;
                }
                if (weight > kMaxHelpLayoutWeight) return tooDeep;
                continue;
            }
        }
        weight += span * byteWeight;
        i += span;
        if (weight > kMaxHelpLayoutWeight) return tooDeep;
    }
    return {};
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent), browser_(new HelpBrowser(this)) {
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
    QByteArray bytes;
    QString reason = readPlainFile(path, kMaxHelpFileBytes, bytes);
    if (reason.isEmpty()) reason = layoutProblem(decodeHtml(bytes));
    if (!reason.isEmpty()) {
        showProblem(QCoreApplication::translate("HelpViewer", "ヘルプファイルを表示できません。"), path, reason);
        return false;
    }
    problem_.clear();
    const QFileInfo file(path);
    static_cast<HelpBrowser*>(browser_)->setAllowedFolder(
        QFileInfo(file.absolutePath()).canonicalFilePath());
    // Loading through the source keeps relative links and pictures working beside the file.
    browser_->setSource(QUrl::fromLocalFile(file.canonicalFilePath()), QTextDocument::HtmlResource);
    updateTitle();
    return true;
}

void HelpViewer::showArgumentProblem(int fileCount) {
    const QString reason = fileCount == 0
                               ? QCoreApplication::translate("HelpViewer", "表示するヘルプファイルが指定されていません。")
                               : QCoreApplication::translate("HelpViewer", "ヘルプファイルは1つだけ指定してください。");
    showProblem(QCoreApplication::translate("HelpViewer", "ヘルプを表示できません。"), QString(), reason);
}

void HelpViewer::showAndActivate() {
    show();
    raise();
    // The viewer has no menus, but the same Qt reads the window with the keyboard as it asks.
    if (platform::activationIsSafe()) activateWindow();
    browser_->setFocus(Qt::ActiveWindowFocusReason);
}

void HelpViewer::showProblem(const QString& headline, const QString& path, const QString& reason) {
    problem_ = reason;
    browser_->clear();
    browser_->setHtml(messagePage(headline, path, reason));
    setWindowTitle(defaultViewerTitle());
}

void HelpViewer::updateTitle() {
    const QString title = browser_->documentTitle().trimmed();
    setWindowTitle(title.isEmpty() || !problem_.isEmpty() ? defaultViewerTitle() : title);
}

}  // namespace mirelo::tools::help
