// The floor for a window like the program's: the same kinds of widgets, in
// the same font and the same images, with its N rows at hand before the
// show, and nothing else: no device work, no worker, no other windows.  A
// menu bar with two menus, four image buttons with their actions, a
// four-column list with a state icon per row, a caption over a read-only
// text box, a hidden journal panel (its two caption rows: the note and two
// text buttons, then the newest outcome and station mode's counts), the
// three under a splitter, and two status panels.  The rows and
// the details say as much as the program's do for the simulated devices
// the start-up harness lists, which all need the rewrite.  Writes "ready"
// to stdout once it is on screen with its list filled.
//
//   startup_widgets_floor <rows>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

QIcon ButtonImage(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/normal/%1.png").arg(name), QSize(16, 15), QIcon::Normal);
    icon.addFile(QStringLiteral(":/images/hot/%1.png").arg(name), QSize(16, 16), QIcon::Active);
    icon.addFile(QStringLiteral(":/images/disabled/%1.png").arg(name), QSize(16, 16),
                 QIcon::Disabled);
    return icon;
}

QWidget* CaptionOverText(const QString& caption, QPlainTextEdit*& text) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, panel);
    text = new QPlainTextEdit(panel);
    text->setReadOnly(true);
    text->setFixedHeight(72);
    label->setBuddy(text);
    layout->addWidget(label);
    layout->addWidget(text);
    return panel;
}

} // namespace

int main(int argc, char* argv[]) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 0;
    QApplication application(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Обновление устройств Korvel USB"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);

    struct Command {
        const char* Caption;
        const char* Image;
        QKeySequence Key;
    };
    const Command devicesCommands[] = {
        {"&Обновить список", "refresh", QKeySequence(Qt::Key_F5)},
        {"&Перепрошить устройство...", "reburn", QKeySequence(Qt::Key_F9)},
        {"Выделить требующие перепрошивки", nullptr, QKeySequence()},
        {"&Автоматическая перепрошивка", "auto", QKeySequence(Qt::Key_F8)},
        {"&Копировать журнал", nullptr, QKeySequence()},
        {"&Сохранить журнал…", nullptr, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"&Выход", "exit", QKeySequence()},
    };
    QMenu* devicesMenu = window.menuBar()->addMenu(QStringLiteral("&Устройства"));
    QList<QAction*> buttonActions;
    for (const Command& c : devicesCommands) {
        QAction* action = devicesMenu->addAction(QString::fromUtf8(c.Caption));
        action->setShortcut(c.Key);
        if (c.Image != nullptr) {
            action->setIcon(ButtonImage(QLatin1String(c.Image)));
            action->setToolTip(action->text());
            buttonActions << action;
        }
    }
    QMenu* helpMenu = window.menuBar()->addMenu(QStringLiteral("&Помощь"));
    helpMenu->addAction(QStringLiteral("&О программе"));
    helpMenu->addSeparator();
    helpMenu->addAction(QStringLiteral("&Как это сделать...."))->setShortcut(Qt::Key_F1);
    window.addActions(buttonActions);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QFrame;
    toolBar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    toolBar->setFixedHeight(33);
    auto* buttons = new QHBoxLayout(toolBar);
    buttons->setContentsMargins(3, 2, 3, 2);
    buttons->setSpacing(5);
    for (QAction* action : buttonActions) {
        auto* button = new QToolButton(toolBar);
        button->setDefaultAction(action);
        button->setFixedSize(26, 26);
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addWidget(toolBar);

    // A list view over an item model, as the window's, its rows filled
    // before the view takes them.
    auto* model = new QStandardItemModel(0, 4, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("Устройство"),
                                      QStringLiteral("Серийный номер"), QStringLiteral("Состояние"),
                                      QStringLiteral("Порт")});
    const QIcon state(QStringLiteral(":/images/state/warning.png"));
    for (int i = 0; i < rows; ++i) {
        QList<QStandardItem*> row{new QStandardItem(QStringLiteral("Korvel K-Link USB")),
                                  new QStandardItem(QStringLiteral("946-52-%1").arg(123456 + i)),
                                  new QStandardItem(state, QStringLiteral("Требует перепрошивки")),
                                  new QStandardItem()};
        model->appendRow(row);
    }
    auto* list = new QTreeView;
    list->setModel(model);
    list->setColumnWidth(0, 190);
    list->setColumnWidth(1, 150);
    list->setColumnWidth(2, 170);
    list->setColumnWidth(3, 70);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(list);

    QPlainTextEdit* details = nullptr;
    splitter->addWidget(CaptionOverText(QStringLiteral("Сведения об устройстве"), details));
    QPlainTextEdit* journalText = nullptr;
    QWidget* journal = CaptionOverText(QStringLiteral("Журнал"), journalText);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(new QLabel(journal), 1);
    for (QAction* action : {new QAction(QStringLiteral("Копировать журнал"), journal),
                            new QAction(QStringLiteral("Сохранить журнал…"), journal)}) {
        auto* button = new QToolButton(journal);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        captionRow->addWidget(button);
    }
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(new QLabel(journal));
    stationRow->addWidget(new QLabel(journal), 1);
    static_cast<QVBoxLayout*>(journal->layout())->insertLayout(1, captionRow);
    static_cast<QVBoxLayout*>(journal->layout())->insertLayout(2, stationRow);
    splitter->addWidget(journal);
    journal->hide();
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);
    window.setCentralWidget(central);
    if (rows > 0) {
        list->setCurrentIndex(model->index(0, 0));
        details->setPlainText(
            QStringLiteral("Требует перепрошивки:\n"
                           "Потребляемый ток: сейчас 90 мА, нужно 100 мА\n"
                           "Пробуждение по USB: сейчас нет, нужно да\n"
                           "CBUS0: сейчас TXRXLED, нужно TXLED\n"
                           "CBUS1: сейчас PWRON, нужно RXLED\n"
                           "CBUS3: сейчас IOMODE, нужно PWRON\n"
                           "CBUS4: сейчас CLK12, нужно SLEEP\n"
                           "Драйвер: сейчас D2XX, нужно VCP\n"
                           "Последняя перепрошивка: в этот раз не производилась"));
    } else {
        details->setPlainText(QStringLiteral("Устройство не выбрано."));
    }

    QStatusBar* status = window.statusBar();
    status->setFixedHeight(19);
    auto* count = new QLabel(QStringLiteral("Устройств: %1").arg(rows));
    count->setFixedWidth(80);
    status->addWidget(count);
    status->addWidget(new QLabel(QStringLiteral("Прошивок не производилось")), 1);

    window.resize(595, 317 + window.menuBar()->sizeHint().height() + 96);
    window.show();
    QApplication::processEvents();
    std::printf("ready\n");
    std::fflush(stdout);
    return 0;
}
