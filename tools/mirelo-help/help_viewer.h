// The help viewer's window: one help file (HTML) in a browser, closed with Esc or Ctrl+W.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace mirelo::tools::help {

// The largest help file the viewer reads; anything bigger is refused instead of stalling it.
inline constexpr qint64 kMaxHelpFileBytes = 8 * 1024 * 1024;
// The largest picture file a help page may show, and the most it may take once decoded.
inline constexpr qint64 kMaxHelpImageBytes = 4 * 1024 * 1024;
inline constexpr int kHelpImageAllocationLimitMb = 64;
// The deepest nesting of elements the viewer lays out: Qt's reader takes time that grows with
// the square of the depth.
inline constexpr int kMaxHelpNesting = 1000;
// What a document may cost to lay out, in bytes weighed by 2 to the power of the number of
// tables around them: each table lays out its contents twice, so nested tables take time that
// doubles with every level. The limit is what the largest plain file costs.
inline constexpr qint64 kMaxHelpLayoutWeight = kMaxHelpFileBytes;

// The window title when the file names none (and for every message).
QString defaultViewerTitle();

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the file at `path`. When it cannot be shown, the window says why instead and the
    // result is false.
    bool openFile(const QString& path);
    // The window's answer to a command line that does not name exactly one file.
    void showArgumentProblem(int fileCount);
    // Shows the window in front and gives it the keyboard focus.
    void showAndActivate();

    QTextBrowser* browser() const { return browser_; }
    // Empty while a file is shown; otherwise the reason shown in the window.
    QString problem() const { return problem_; }

private:
    void showProblem(const QString& headline, const QString& path, const QString& reason);
    void updateTitle();

    QTextBrowser* browser_;
    QString problem_;
};

// Why `path` cannot be shown as a help file, or an empty string when it can. Only a plain file
// is read, and opening it never waits (a pipe in its place is refused at once).
QString unreadableReason(const QString& path);
// Why the HTML `text` will not be laid out (nested too deeply), or an empty string.
QString layoutProblem(const QString& text);

}  // namespace mirelo::tools::help
