// A stand-in for the game that goes wrong on purpose, a few seconds after its window shows, in the
// way MIRELO_CHAOS_FAULT names: the chaos driver must catch each of them.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Mirelo Ver1.00"));
    window.resize(452, 265);
    window.show();
    const char* fault = std::getenv("MIRELO_CHAOS_FAULT");
    const QByteArray kind = fault ? fault : "";
    QTimer::singleShot(3000, [&] {
        if (kind == "freeze") {
            for (;;) ::pause();  // the event loop never comes back
        } else if (kind == "crash") {
            ::raise(SIGSEGV);
        } else if (kind == "report") {
            std::fputs("==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n",
                       stderr);
            std::_Exit(1);
        } else if (kind == "windowless") {
            window.hide();  // and runs on with no window
            QApplication::setQuitOnLastWindowClosed(false);
        } else if (kind == "blank") {
            // A window that answers pings but never draws what an expose asks for.
            auto* blank = new QWindow;
            blank->setTitle(QStringLiteral("Mirelo"));
            blank->resize(518, 458);
            blank->show();
        } else if (kind == "leftover") {
            QFile file(QStringLiteral("Mirelo.Rnk.tmp"));
            file.open(QIODevice::WriteOnly);
        }
    });
    return QApplication::exec();
}
