// The help viewer's window: one help file (HTML) in a browser, closed with Esc or Ctrl+W.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace mirelo::help {

// The largest help file the viewer reads; anything bigger is refused instead of stalling it.
inline constexpr qint64 kMaxHelpFileBytes = 8 * 1024 * 1024;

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

// Why `path` cannot be shown as a help file, or an empty string when it can.
QString unreadableReason(const QString& path);

}  // namespace mirelo::help
