// One help viewer at a time: a later copy hands its file to the one already open and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace mirelo::tools::help {

class HelpViewer;

// The viewer's meeting point, a socket in the user's runtime folder ($XDG_RUNTIME_DIR, which only
// the user may enter). Without a runtime folder every copy stands alone.
class SingleViewer : public QObject {
    Q_OBJECT
public:
    // The meeting point's path, or empty when there is no runtime folder.
    static QString socketPath();

    // Hands `file` (absolute) to a viewer already open, which shows it in front; true when one
    // took it, and this copy has nothing left to do.
    static bool handOver(const QString& file);

    // From now on, a later copy's file is shown in `viewer`, in front. False when this copy
    // cannot be met (no runtime folder, or the socket cannot be made): it works alone.
    bool listen(HelpViewer& viewer);

signals:
    // A later copy's file has been shown (tests).
    void handedOver(const QString& file);

private:
    QLocalServer* server_ = nullptr;
};

}  // namespace mirelo::tools::help
