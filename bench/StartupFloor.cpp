// The floor for any Qt Widgets program: an empty main window, shown.
// Writes "ready" to stdout once it is on screen.

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(355, 317);
    window.show();
    QApplication::processEvents();
    std::printf("ready\n");
    std::fflush(stdout);
    return 0;
}
