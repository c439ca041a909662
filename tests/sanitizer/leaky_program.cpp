// A stand-in for the game that loses a block of its own on purpose: with the suppressions in
// force, LeakSanitizer must still report it when the program ends.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

namespace {

char* volatile gKept = nullptr;

// The block's only pointer is dropped, so nothing reaches it at the exit's leak check.
[[gnu::noinline]] void loseABlockOnPurpose() {
    gKept = new char[77];
    gKept = nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // A main window with a menu bar as the game's: its platform theme starts Qt D-Bus's thread,
    // whose own leak the suppressions cover.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mirelo Ver1.00"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.resize(452, 265);
    window.show();
    QTimer::singleShot(500, &loseABlockOnPurpose);
    return QApplication::exec();
}
