// One help viewer at a time: a later copy hands its file to the one already open and ends.
#include "tools/mirelo-help/single_viewer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "tools/mirelo-help/help_viewer.h"

namespace mirelo::tools::help {

namespace {
constexpr char kSocketName[] = "mirelo-help";
// A path is one line; nothing longer is read from a peer.
constexpr qint64 kMaxLineBytes = 8192;
// How long a later copy waits for the open one's answer: a viewer that does not answer by then
// is stuck, and the later copy opens a window of its own.
constexpr int kAnswerMs = 3000;
constexpr char kShown[] = "shown\n";
}  // namespace

QString SingleViewer::socketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists()) return {};
    return QDir(runtime).filePath(QLatin1String(kSocketName));
}

bool SingleViewer::handOver(const QString& file) {
    const QString path = socketPath();
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerMs)) return false;
    socket.write(file.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kAnswerMs)) return false;
    while (socket.bytesAvailable() < qint64(sizeof kShown - 1))
        if (!socket.waitForReadyRead(kAnswerMs)) return false;
    return socket.readLine(64) == kShown;
}

bool SingleViewer::listen(HelpViewer& viewer) {
    const QString path = socketPath();
    if (path.isEmpty()) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // A socket left by a viewer that was killed: nobody answers on it (handOver has just
        // found that), so it is taken over.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) return false;
    }
    QPointer<HelpViewer> shown(&viewer);
    connect(server_, &QLocalServer::newConnection, this, [this, shown] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer, shown] {
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > kMaxLineBytes) peer->abort();
                    return;
                }
                const QString file = QString::fromUtf8(peer->readLine(kMaxLineBytes)).chopped(1);
                if (!shown) return peer->abort();
                shown->openFile(file);
                shown->showAndActivate();
                peer->write(kShown);
                peer->flush();
                emit handedOver(file);
            });
        }
    });
    return true;
}

}  // namespace mirelo::tools::help
