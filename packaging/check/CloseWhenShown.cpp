// Preloaded into the packaged program by the package check: once the main
// window is up, reports what its list shows, the version the About window
// read from the executable (which the package strips) and how Qt's own Save
// button reads in the program (Russian once it has loaded Qt's catalogue),
// and closes the main window the way the Exit command does, so the
// program's own shutdown path is what ends it.

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

void CloseMainWindowWhenShown() {
    auto* poll = new QTimer(qApp);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QMainWindow*>(widget);
            if (window == nullptr || !window->isVisible())
                continue;
            // A view over the window's model of the devices listed.
            auto* list = window->findChild<QTreeView*>(QStringLiteral("lvDevices"));
            std::printf("shown: %s\nrows: %d\n", window->windowTitle().toUtf8().constData(),
                        list != nullptr && list->model() != nullptr ? list->model()->rowCount()
                                                                    : -1);
            for (QWidget* other : QApplication::topLevelWidgets()) {
                if (auto* version = other->findChild<QLabel*>(QStringLiteral("lblFileVersion")))
                    std::printf("version: %s\n", version->text().toUtf8().constData());
            }
            const QDialogButtonBox buttons(QDialogButtonBox::Save);
            std::printf("save button: %s\n",
                        buttons.button(QDialogButtonBox::Save)->text().toUtf8().constData());
            std::fflush(stdout);
            poll->stop();
            window->close();
            return;
        }
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(CloseMainWindowWhenShown)
