#include "ui/TfrmMain.h"

#include "device/CoreTexts.h"
#include "device/CountReasons.h"
#include "device/DeviceScan.h"
#include "device/RefreshSelection.h"
#include "device/rewrite/BatchRewrite.h"
#include "device/rewrite/BatchSummary.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/rewrite/OutcomeTexts.h"
#include "ui/DeviceText.h"
#include "ui/THotToolButton.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"
#include "ui/TfrmBatchReport.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TfrmMain* frmMain = nullptr;

namespace {

// The role under which a list row keeps its device's id, as the
// controller's account gave it: what the device is, now and under way, is
// the account's to say.
constexpr int DeviceIdRole = Qt::UserRole;

// The list's columns after the description and the serial number: whether
// the device needs the rewrite, and its serial port.
constexpr int StateColumn = 2;
constexpr int PortColumn = 3;
constexpr int ColumnCount = 4;
constexpr int PortColumnWidth = 70;
// The least of the description a narrow window keeps in sight.
constexpr int LeastDescriptionWidth = 60;
// The details panel's text: a few lines in sight, the rest scrolled to.
constexpr int DetailsHeight = 72;
// How the journal dates its lines.
const QString JournalTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
// A failure's line in the journal: marked, and in this colour.
const QColor FailureColour(176, 0, 0);

// How long the bus stays quiet after a plug-in before the list is
// refreshed: a device needs that long to be announced, bound to its driver
// and given its rights by udev, and a burst of events gives one refresh.
constexpr int QuietBusMs = 1000;
// The longest a burst holds the refresh back: a device that keeps dropping
// off and coming back (a bad cable) would otherwise keep the bus from ever
// being quiet, and a device plugged in for good from being listed.
constexpr int LongestWaitMs = 3000;

QIcon LoadImages(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/normal/%1.png").arg(name), QSize(16, 15), QIcon::Normal);
    icon.addFile(QStringLiteral(":/images/hot/%1.png").arg(name), QSize(16, 16), QIcon::Active);
    icon.addFile(QStringLiteral(":/images/disabled/%1.png").arg(name), QSize(16, 16),
                 QIcon::Disabled);
    return icon;
}

// Whether the device needs the rewrite, and what differs and where it is
// plugged in: the row's tooltip, and its description for screen readers.
QString RowDetails(const DeviceEntry& entry) {
    QStringList lines;
    if (entry.State.CannotBeRewritten()) {
        lines << QString::fromUtf8(StateTexts::CannotBeRewrittenDetails);
        lines << QString::fromStdString(IdentityFitText(entry.State.Identity));
    } else if (entry.State.NeedsReplug()) {
        lines << QString::fromUtf8(StateTexts::NeedsReplugDetails);
        for (const SettingDifference& d : entry.State.RunningDifferences)
            lines << QString::fromStdString(
                RunningDifferenceText(d.Setting, d.Current, d.Required));
    } else if (!entry.State.NeedsRewrite()) {
        lines << QString::fromUtf8(StateTexts::InOrderDetails);
    } else {
        lines << QString::fromUtf8(StateTexts::NeedsRewriteDetails);
        if (entry.State.ChecksumBad)
            lines << QString::fromUtf8(StateTexts::ChecksumBad);
        for (const SettingDifference& d : entry.State.Differences)
            lines << QString::fromStdString(
                SettingDifferenceText(d.Setting, d.Current, d.Required));
    }
    if (!entry.UsbPort.empty())
        lines << QString::fromStdString(UsbPortText(entry.UsbPort));
    return lines.join(QLatin1Char('\n'));
}

// The state column's text and image.
void ShowState(QTreeWidgetItem& row, const DeviceState& state) {
    const char* text = StateTexts::InOrder;
    QString image = QStringLiteral(":/images/state/ok.png");
    if (state.CannotBeRewritten()) {
        text = StateTexts::CannotBeRewritten;
        image = QStringLiteral(":/images/state/blocked.png");
    } else if (state.NeedsRewrite()) {
        text = StateTexts::NeedsRewrite;
        image = QStringLiteral(":/images/state/warning.png");
    } else if (state.NeedsReplug()) {
        text = StateTexts::NeedsReplug;
        image = QStringLiteral(":/images/state/replug.png");
    }
    row.setText(StateColumn, QString::fromUtf8(text));
    row.setIcon(StateColumn, QIcon(image));
}

// The state and port columns and the row's details.
void ShowStateAndPort(QTreeWidgetItem& row, const DeviceEntry& entry) {
    ShowState(row, entry.State);
    row.setText(PortColumn, QString::fromStdString(entry.Port));
    const QString details = RowDetails(entry);
    for (int column = 0; column < ColumnCount; ++column) {
        row.setToolTip(column, details);
        row.setData(column, Qt::AccessibleDescriptionRole, details);
    }
}

} // namespace

TfrmMain::TfrmMain(D2xxApi& d2xx, QWidget* parent)
    : QMainWindow(parent),
      // What the worker posts runs here, in the window's thread, in order;
      // it is dropped if the window goes first.
      FController(d2xx, *this, [this](DeviceController::Job job) {
          QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
      }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(WindowText(MainTexts::Caption));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    CreateActions();
    CreateMenu();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    CreateList();
    layout->addWidget(pnlToolBar);
    layout->addWidget(lvDevices, 1);
    CreateDetails();
    layout->addWidget(pnlDetails);
    CreateJournal();
    layout->addWidget(pnlJournal);
    setCentralWidget(central);

    CreateStatusBar();

    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    tmrRefresh->setSingleShot(true);
    tmrRefresh->setInterval(QuietBusMs);
    connect(tmrRefresh, &QTimer::timeout, this, &TfrmMain::RefreshWhenQuiet);
    tmrRefreshLimit = new QTimer(this);
    tmrRefreshLimit->setObjectName(QStringLiteral("tmrRefreshLimit"));
    tmrRefreshLimit->setSingleShot(true);
    tmrRefreshLimit->setInterval(LongestWaitMs);
    tmrReturnWait = new QTimer(this);
    tmrReturnWait->setObjectName(QStringLiteral("tmrReturnWait"));
    tmrReturnWait->setSingleShot(true);
    tmrReturnWait->setInterval(static_cast<int>(RewriteFlow::DefaultReturnWaitMs));
    connect(tmrRefreshLimit, &QTimer::timeout, this, &TfrmMain::RefreshWhenQuiet);

    // The designed client area lies below the menu bar, widened by the
    // state and port columns so that all four show without scrolling, and
    // heightened by the details so that the list keeps its room.
    resize(355 + lvDevices->columnWidth(StateColumn) + PortColumnWidth,
           317 + menuBar()->sizeHint().height() + pnlDetails->sizeHint().height());
    move(200, 50);
}

TfrmMain::~TfrmMain() {
    if (FHourglass)
        QApplication::restoreOverrideCursor();
}

void TfrmMain::CreateActions() {
    struct ActionText {
        QAction*& Action;
        const char* Name;
        QString Caption;
        const char* Hint;
        QString Image;
        QKeySequence Shortcut;
        void (TfrmMain::*Execute)();
    };
    const ActionText actions[] = {
        {actRefresh, "actRefresh", WindowText(MainTexts::Refresh, Mnemonics::Refresh),
         MainTexts::RefreshHint, QStringLiteral("refresh"), QKeySequence(Qt::Key_F5),
         &TfrmMain::actRefreshExecute},
        {actReburnDevice, "actReburnDevice", WindowText(MainTexts::Reburn, Mnemonics::Reburn),
         MainTexts::ReburnHint, QStringLiteral("reburn"), QKeySequence(Qt::Key_F9),
         &TfrmMain::actReburnDeviceExecute},
        {actSelectNeedingRewrite, "actSelectNeedingRewrite",
         WindowText(MainTexts::SelectNeedingRewrite, Mnemonics::SelectNeedingRewrite), nullptr,
         QString(), QKeySequence(), &TfrmMain::actSelectNeedingRewriteExecute},
        {actAutoReburn, "actAutoReburn", WindowText(MainTexts::AutoReburn, Mnemonics::AutoReburn),
         MainTexts::AutoReburnHint, QStringLiteral("auto"), QKeySequence(Qt::Key_F8), nullptr},
        {actCopyJournal, "actCopyJournal",
         WindowText(MainTexts::CopyJournal, Mnemonics::CopyJournal), nullptr, QString(),
         QKeySequence(), &TfrmMain::actCopyJournalExecute},
        {actSaveJournal, "actSaveJournal",
         WindowText(MainTexts::SaveJournal, Mnemonics::SaveJournal), nullptr, QString(),
         QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmMain::actSaveJournalExecute},
        {actStop, "actStop", WindowText(MainTexts::Stop, Mnemonics::Stop), MainTexts::StopHint,
         QStringLiteral("exit"), QKeySequence(), &TfrmMain::actStopExecute},
        {actHelpAbout, "actHelpAbout", WindowText(MainTexts::HelpAbout, Mnemonics::HelpAbout),
         nullptr, QString(), QKeySequence(), &TfrmMain::actHelpAboutExecute},
        {actHelpHowTo, "actHelpHowTo", WindowText(MainTexts::HelpHowTo, Mnemonics::HelpHowTo),
         nullptr, QString(), QKeySequence(Qt::Key_F1), &TfrmMain::actHelpHowToExecute},
        {actUpdateControls, "actUpdateControls", QString(), nullptr, QString(), QKeySequence(),
         &TfrmMain::actUpdateControlsExecute},
    };
    for (const ActionText& a : actions) {
        a.Action = new QAction(a.Caption, this);
        a.Action->setObjectName(QLatin1String(a.Name));
        // The hint is a tooltip only: the status bar's panels keep the device
        // count and the last rewrite's outcome in sight.  It names the key,
        // which screen readers read out with the toolbar button.
        if (a.Hint != nullptr)
            a.Action->setToolTip(
                a.Shortcut.isEmpty()
                    ? WindowText(a.Hint)
                    : WindowText(MainTexts::HintWithKey)
                          .arg(WindowText(a.Hint), a.Shortcut.toString(QKeySequence::NativeText)));
        if (!a.Image.isEmpty())
            a.Action->setIcon(LoadImages(a.Image));
        a.Action->setShortcut(a.Shortcut);
        if (a.Execute != nullptr)
            connect(a.Action, &QAction::triggered, this, a.Execute);
    }
    // Off at every start; nothing of it is stored.  Its menu item shows the
    // check mark, which a menu draws only for an item without an image.
    actAutoReburn->setCheckable(true);
    actAutoReburn->setIconVisibleInMenu(false);
    connect(actAutoReburn, &QAction::triggered, this, &TfrmMain::actAutoReburnExecute);
    // Nothing to copy or save until station mode has written a line.
    actCopyJournal->setEnabled(false);
    actSaveJournal->setEnabled(false);
    // The shortcuts work wherever the focus is in the window, with or
    // without the menu and toolbar.
    addActions({actRefresh, actReburnDevice, actAutoReburn, actSaveJournal, actStop, actHelpHowTo});
}

void TfrmMain::CreateMenu() {
    QMenuBar* mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));

    miDevices = mnuMain->addMenu(WindowText(MainTexts::DevicesMenu, Mnemonics::DevicesMenu));
    miDevices->setObjectName(QStringLiteral("miDevices"));
    miDevices->addAction(actRefresh);
    miDevices->addAction(actReburnDevice);
    miDevices->addAction(actSelectNeedingRewrite);
    miDevices->addAction(actAutoReburn);
    miDevices->addSeparator()->setObjectName(QStringLiteral("N9"));
    miDevices->addAction(actCopyJournal);
    miDevices->addAction(actSaveJournal);
    miDevices->addSeparator()->setObjectName(QStringLiteral("N8"));
    miDevices->addAction(actStop);

    miHelp = mnuMain->addMenu(WindowText(MainTexts::HelpMenu, Mnemonics::HelpMenu));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(actHelpAbout);
    miHelp->addSeparator()->setObjectName(QStringLiteral("N1"));
    miHelp->addAction(actHelpHowTo);

    // Where the style leaves Alt alone to the menu bar's letters, F10 still
    // opens the menus, as it does in most desktop programs.
    actMenuBar = new QAction(this);
    actMenuBar->setObjectName(QStringLiteral("actMenuBar"));
    actMenuBar->setShortcut(QKeySequence(Qt::Key_F10));
    connect(actMenuBar, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(miDevices->menuAction()); });
    addAction(actMenuBar);
}

void TfrmMain::CreateToolBar() {
    pnlToolBar = new QFrame;
    pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
    pnlToolBar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    pnlToolBar->setFixedHeight(33);
    auto* panelLayout = new QVBoxLayout(pnlToolBar);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);

    // A plain row of buttons rather than a QToolBar: a QToolBar makes its
    // buttons flat and sizes them itself.
    ToolBar1 = new QWidget(pnlToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(28);
    panelLayout->addWidget(ToolBar1);
    panelLayout->addStretch();
    auto* layout = new QHBoxLayout(ToolBar1);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);

    auto addButton = [this, layout](QAction* action, const char* name) {
        auto* button = new THotToolButton(ToolBar1);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setAutoRaise(false);
        button->setFixedSize(26, 26);
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    };
    addButton(actRefresh, "tbtRefresh");
    layout->addSpacing(5);
    addButton(actReburnDevice, "tbtBurn");
    layout->addSpacing(5);
    addButton(actAutoReburn, "tbtAuto");
    layout->addSpacing(23);
    addButton(actStop, "tbtStop");
    layout->addStretch();
}

void TfrmMain::CreateList() {
    lvDevices = new QTreeWidget;
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setAccessibleName(WindowText(MainTexts::DeviceList));
    lvDevices->setColumnCount(ColumnCount);
    lvDevices->setHeaderLabels(
        {WindowText(MainTexts::DeviceColumn), WindowText(MainTexts::SerialColumn),
         WindowText(MainTexts::StateColumn), WindowText(MainTexts::PortColumn)});
    lvDevices->setColumnWidth(0, 190);
    lvDevices->setColumnWidth(1, 150);
    // The longest state in full, beside its icon, in the window's font.
    int longest = 0;
    for (const char* state :
         {StateTexts::InOrder, StateTexts::NeedsRewrite, StateTexts::CannotBeRewritten,
          StateTexts::NeedsReplug, StateTexts::Reconnecting, MainTexts::Rewriting})
        longest = std::max(longest, fontMetrics().horizontalAdvance(QString::fromUtf8(state)));
    lvDevices->setColumnWidth(StateColumn, longest + 40);
    lvDevices->setColumnWidth(PortColumn, PortColumnWidth);
    QHeaderView* header = lvDevices->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // The description takes what the window gives or takes, down to its
    // least; a header's own stretch would keep it wide in a narrow window
    // and push the state out of sight.  The state stands before the port:
    // the narrowest window cuts the port only, beside a scroll bar too.
    lvDevices->viewport()->installEventFilter(this);
    lvDevices->setMinimumWidth(LeastDescriptionWidth + lvDevices->columnWidth(1) +
                               lvDevices->columnWidth(StateColumn) + 2 * lvDevices->frameWidth() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 0)
            FitDescription();
    });
    lvDevices->setRootIsDecorated(false);
    lvDevices->setItemsExpandable(false);
    lvDevices->setUniformRowHeights(true);
    // Several rows for a batch: Ctrl+click, Shift+click, Shift+arrows, Ctrl+A.
    lvDevices->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Any choice of the user's, a cleared selection too, ends the wait for one.
    connect(lvDevices, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            FSelectionDropped = false;
    });
    // While the list is filled, its rows are not all there: the details
    // follow once it is done.
    connect(lvDevices, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FFilling)
            UpdateDetails();
    });
}

void TfrmMain::CreateDetails() {
    pnlDetails = new QWidget;
    pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
    auto* layout = new QVBoxLayout(pnlDetails);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    lblDetails = new QLabel(WindowText(MainTexts::Details), pnlDetails);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    memDetails = new QPlainTextEdit(pnlDetails);
    memDetails->setObjectName(QStringLiteral("memDetails"));
    memDetails->setAccessibleName(WindowText(MainTexts::Details));
    // Read, selected and copied, never edited; Tab reaches it, and from it
    // the arrow keys scroll what does not fit.
    memDetails->setReadOnly(true);
    memDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memDetails->setTabChangesFocus(true);
    memDetails->setFixedHeight(DetailsHeight);
    lblDetails->setBuddy(memDetails);
    layout->addWidget(lblDetails);
    layout->addWidget(memDetails);
    UpdateDetails();
}

void TfrmMain::CreateStatusBar() {
    sbrStatus = new QStatusBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    sbrStatus->setFixedHeight(19);
    setStatusBar(sbrStatus);

    pnlStatus0 = new QLabel(WindowText(MainTexts::DevicesPanel), sbrStatus);
    pnlStatus0->setObjectName(QStringLiteral("pnlStatus0"));
    pnlStatus0->setFixedWidth(80);
    pnlStatus1 = new QLabel(WindowText(MainTexts::NoRewriteYet), sbrStatus);
    pnlStatus1->setObjectName(QStringLiteral("pnlStatus1"));
    pnlStatus1->setMinimumWidth(230);
    pnlStatus2 = new QLabel(sbrStatus);
    pnlStatus2->setObjectName(QStringLiteral("pnlStatus2"));
    sbrStatus->addWidget(pnlStatus0);
    sbrStatus->addWidget(pnlStatus1, 1);
    sbrStatus->addWidget(pnlStatus2);
    pnlStatus2->hide();
}

bool TfrmMain::event(QEvent* event) {
    // Whatever a widget's status tip may be, it would cover both panels.
    if (event->type() == QEvent::StatusTip)
        return true;
#ifdef Q_OS_WIN
    if (event->type() == QEvent::WinIdChange)
        FollowNativeWindow();
#endif
    return QMainWindow::event(event);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window restored by the system is shown again spontaneously; only
    // the program's own show counts as the form being shown.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow() {
#ifdef Q_OS_WIN
    // Before the first scan, so that no plug-in falls between the two.
    if (!FListening) {
        FListening = true;
        FUsbNotification = UsbDeviceNotification::Register(reinterpret_cast<void*>(winId()), *this);
    }
#endif
    actRefresh->trigger();
}

#ifdef Q_OS_WIN
// The system sends its notifications to the handle they were registered
// for, and Qt may give the window a new one (a change of its flags, say):
// they follow it, and the old handle's registration goes.
void TfrmMain::FollowNativeWindow() {
    // internalWinId, not winId: asking for the handle would create one.
    void* window = reinterpret_cast<void*>(internalWinId());
    if (!FListening || window == nullptr)
        return;
    if (FUsbNotification == nullptr)
        FUsbNotification = UsbDeviceNotification::Register(window, *this);
    else if (!FUsbNotification->Follow(window))
        FUsbNotification.reset();
}

bool TfrmMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (FUsbNotification != nullptr && eventType == "windows_generic_MSG")
        FUsbNotification->Handle(message);
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

void TfrmMain::DevicesMayHaveChanged() {
    // A device awaited after its rewrite is looked for at once.
    FController.DevicesMayHaveChanged();
    if (QThread::currentThread() == thread()) {
        NoteDeviceChange();
        return;
    }
    // Dropped with the window if it goes first.
    QMetaObject::invokeMethod(this, &TfrmMain::NoteDeviceChange, Qt::QueuedConnection);
}

void TfrmMain::NoteDeviceChange() {
    tmrRefresh->start();
    // Counted from the first event of a burst, not restarted by the rest.
    if (!tmrRefreshLimit->isActive())
        tmrRefreshLimit->start();
}

void TfrmMain::RefreshWhenQuiet() {
    // The refresh sees every event so far: the next one starts a new burst.
    tmrRefresh->stop();
    tmrRefreshLimit->stop();
    FController.BusChanged();
}

void TfrmMain::actRefreshExecute() {
    FController.Refresh();
}

void TfrmMain::StateChanged(ControllerState) {
    UpdateHourglass();
}

// The hourglass shows while the controller has device work under way or
// waiting, but not while a box waits for the user.
void TfrmMain::UpdateHourglass() {
    const bool wanted = FController.Busy() && FWaitingBoxes == 0;
    if (wanted == FHourglass)
        return;
    FHourglass = wanted;
    if (wanted)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMain::OpenModal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(dialog);
}

// Every modal window waits for the user: the arrow shows over it while it
// is open, whatever the controller does behind it.
void TfrmMain::ShowModal(QDialog* dialog) {
    dialog->setWindowModality(Qt::ApplicationModal);
    ++FWaitingBoxes;
    UpdateHourglass();
    connect(
        dialog, &QDialog::finished, this,
        [this] {
            --FWaitingBoxes;
            UpdateHourglass();
        },
        Qt::SingleShotConnection);
    dialog->show();
}

void TfrmMain::ListScanned(const ScanResult& result, const std::vector<DeviceEntry>& before,
                           ListChange change, std::uint32_t withoutAccess) {
    // The devices of the selected rows as they were listed, the current
    // row's first, so that it stays the current one.
    std::vector<DeviceEntry> chosen;
    const auto listedBefore = [&](const QTreeWidgetItem* row) {
        const auto it = std::find_if(before.begin(), before.end(),
                                     [&](const DeviceEntry& e) { return e.Id == IdOf(*row); });
        if (it != before.end())
            chosen.push_back(*it);
    };
    QTreeWidgetItem* current = lvDevices->currentItem();
    if (current != nullptr && current->isSelected())
        listedBefore(current);
    for (QTreeWidgetItem* row : SelectedRows())
        if (row != current)
            listedBefore(row);

    // The count is kept as the signed value the status bar shows.
    FDeviceCount = static_cast<std::int32_t>(result.DeviceCount);
    // A refresh the bus brought about picks no row the user did not choose.
    const RefreshSelection selection =
        change == ListChange::Bus
            ? RefreshSelection::AfterBusChange(chosen, before, result.Entries)
            : RefreshSelection::After(chosen, result.Entries, FSelectionDropped);
    FFilling = true;
    lvDevices->clear();
    for (const DeviceEntry& entry : result.Entries) {
        auto* row = new QTreeWidgetItem(lvDevices);
        row->setText(0, FromDeviceText(entry.Description));
        row->setText(1, QString::fromLatin1(entry.SerialText.data(),
                                            static_cast<qsizetype>(entry.SerialText.size())));
        row->setData(0, DeviceIdRole, QVariant::fromValue<qulonglong>(entry.Id));
        ShowStateAndPort(*row, entry);
    }
    QList<QTreeWidgetItem*> keep;
    for (const std::size_t row : selection.Rows)
        keep << lvDevices->topLevelItem(static_cast<int>(row));
    FSelectionDropped = selection.Dropped;
    if (!keep.isEmpty())
        lvDevices->setCurrentItem(keep.front());
    for (QTreeWidgetItem* row : keep)
        row->setSelected(true);
    FFilling = false;
    UpdateDetails();

    lvDevices->setFocus();
    actUpdateControls->trigger();
    ShowCountReasons(result, withoutAccess);
    ShowAccessNotice(withoutAccess);
}

void TfrmMain::ShowCountReasons(const ScanResult& result, std::uint32_t withoutAccess) {
    const CountReasons counts = CountReasons::Of(result, withoutAccess);
    QStringList lines{WindowText(MainTexts::CountListed).arg(counts.Counted).arg(counts.Listed)};
    const struct {
        std::uint32_t Count;
        const char* Text;
    } reasons[] = {
        {counts.Foreign, MainTexts::CountForeign},
        {counts.Held, MainTexts::CountHeld},
        {counts.NoAccess, MainTexts::CountNoAccess},
        {counts.NotRead, MainTexts::CountNotRead},
    };
    QStringList why;
    for (const auto& r : reasons)
        if (r.Count > 0)
            why << WindowText(r.Text).arg(r.Count);
    if (!why.isEmpty())
        lines << WindowText(MainTexts::CountNotListed) << why;
    // How to grant the rights, for as long as some are missing.
    if (counts.WithoutAccess > 0)
        lines << QString::fromStdString(AccessNoticeText(counts.WithoutAccess));
    pnlStatus0->setToolTip(lines.join(QLatin1Char('\n')));
}

void TfrmMain::CountFailed(std::function<void()> answered) {
    auto* box = new QMessageBox(QMessageBox::Warning, WindowText(MainTexts::CountWarningTitle),
                                WindowText(MainTexts::CountWarning), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("CountWarning"));
    connect(box, &QDialog::finished, this, [answered = std::move(answered)] { answered(); });
    OpenModal(box);
}

void TfrmMain::actUpdateControlsExecute() {
    actReburnDevice->setEnabled(FDeviceCount > 0);
    pnlStatus0->setText(WindowText(MainTexts::DeviceCount).arg(FDeviceCount));
}

DeviceId TfrmMain::IdOf(const QTreeWidgetItem& row) {
    return row.data(0, DeviceIdRole).toULongLong();
}

const DeviceEntry* TfrmMain::DeviceOf(const QTreeWidgetItem& row) const {
    return FController.Account().Find(IdOf(row));
}

std::optional<DeviceEntry> TfrmMain::FocusedDevice() const {
    QTreeWidgetItem* row = lvDevices->currentItem();
    const DeviceEntry* device = row != nullptr ? DeviceOf(*row) : nullptr;
    if (device == nullptr)
        return std::nullopt;
    return *device;
}

QTreeWidgetItem* TfrmMain::RowOf(DeviceId id) const {
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = lvDevices->topLevelItem(i); IdOf(*row) == id)
            return row;
    return nullptr;
}

QList<QTreeWidgetItem*> TfrmMain::SelectedRows() const {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = lvDevices->topLevelItem(i); row->isSelected())
            rows << row;
    return rows;
}

void TfrmMain::ShowRow(QTreeWidgetItem& row) {
    const DeviceEntry* device = DeviceOf(row);
    if (device == nullptr)
        return;
    ShowStateAndPort(row, *device);
    const DeviceRecord* record = FController.Account().Record(device->Id);
    const DeviceActivity activity = record != nullptr ? record->Activity : DeviceActivity::None;
    if (activity == DeviceActivity::Rewriting)
        row.setText(StateColumn, WindowText(MainTexts::Rewriting));
    else if (activity == DeviceActivity::Reconnecting)
        row.setText(StateColumn, QString::fromUtf8(StateTexts::Reconnecting));
    if (&row == lvDevices->currentItem())
        UpdateDetails();
}

void TfrmMain::DeviceActive(const DeviceEntry& device, DeviceActivity) {
    if (QTreeWidgetItem* row = RowOf(device.Id))
        ShowRow(*row);
}

// Its row stays chosen across the address it came back at.
void TfrmMain::DeviceBack(const DeviceEntry&, const DeviceEntry& now) {
    if (QTreeWidgetItem* row = RowOf(now.Id))
        ShowRow(*row);
}

// Only F9's single rewrite shows messages: its failing step's before its
// outcome, the one about its return after.
void TfrmMain::ShowMessage(const std::string& text, std::function<void()> answered) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    connect(box, &QDialog::finished, this, [answered = std::move(answered)] { answered(); });
    OpenModal(box);
}

void TfrmMain::RewriteDone(bool succeeded) {
    pnlStatus1->setText(succeeded ? WindowText(MainTexts::Rewritten)
                                  : WindowText(MainTexts::RewriteFailed));
}

void TfrmMain::actReburnDeviceExecute() {
    // The command promises the devices selected in the list: a focused row
    // whose selection the user cleared is not a choice.
    const QList<QTreeWidgetItem*> selected = SelectedRows();
    if (selected.isEmpty())
        return;
    FController.SetReturnWaitMs(tmrReturnWait->interval());
    if (selected.size() == 1) {
        FController.Rewrite(IdOf(*selected.front()));
        return;
    }
    // Several devices: asked once, rewritten one after another with no
    // message in between, summed up in a report and in the status bar.
    std::vector<DeviceEntry> devices;
    std::vector<DeviceId> ids;
    for (QTreeWidgetItem* row : selected)
        if (const DeviceEntry* device = DeviceOf(*row)) {
            devices.push_back(*device);
            ids.push_back(device->Id);
        }
    auto* confirm = new TfrmBatchConfirm(devices, this);
    connect(confirm, &QDialog::accepted, this, [this, ids] { FController.RewriteBatch(ids); });
    OpenModal(confirm);
}

void TfrmMain::BatchStarted(std::size_t count) {
    FProgress = new TfrmBatchProgress(this);
    FProgress->setAttribute(Qt::WA_DeleteOnClose);
    connect(FProgress, &TfrmBatchProgress::CancelAsked, this,
            [this] { FController.CancelBatch(); });
    FProgress->Start(count);
}

void TfrmMain::BatchDeviceStarting(std::size_t position, std::size_t count,
                                   const DeviceEntry& device) {
    if (FProgress != nullptr)
        FProgress->DeviceStarting(position, count, device);
}

void TfrmMain::BatchDeviceDone(std::size_t position, std::size_t count,
                               const BatchOutcome& outcome) {
    if (FProgress != nullptr)
        FProgress->DeviceDone(position, count, outcome);
}

void TfrmMain::BatchFinished(const BatchReport& report, std::function<void()> closed) {
    if (FProgress != nullptr) {
        FProgress->Finish();
        FProgress = nullptr;
    }
    pnlStatus1->setText(QString::fromStdString(BatchSummary::Of(report).Text()));
    auto* window = new TfrmBatchReport(report, this);
    connect(window, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    OpenModal(window);
}

// Exactly the rows whose device's stored configuration is not the one a
// rewrite writes; none selected when no device needs it.  A device whose
// identity cannot be written back is not one: its rewrite would refuse.
void TfrmMain::actSelectNeedingRewriteExecute() {
    lvDevices->clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvDevices->topLevelItem(i);
        const DeviceEntry* device = DeviceOf(*row);
        if (device == nullptr || !device->State.NeedsRewrite())
            continue;
        row->setSelected(true);
        if (first == nullptr)
            first = row;
    }
    if (first != nullptr)
        lvDevices->selectionModel()->setCurrentIndex(lvDevices->indexFromItem(first),
                                                     QItemSelectionModel::NoUpdate);
}

void TfrmMain::actStopExecute() {
    close();
}

// While a device may be written, closing asks first; then the controller
// stops after the device under way, never in the middle of one, and the
// window closes once it has.  While the journal has lines neither saved nor
// copied, closing asks about them, once no device may be written any more.
// Every answer comes back here through close(), so that what changed
// meanwhile is asked about in its turn.
void TfrmMain::closeEvent(QCloseEvent* event) {
    const bool writing = !FMayClose && FController.Writing();
    if (!writing && (!FController.StationJournal().Unkept() || FJournalDismissed)) {
        FController.Close();
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (FCloseQuestion != nullptr || FJournalQuestion != nullptr ||
        (writing && FController.State() == ControllerState::Stopping))
        return;
    if (!writing) {
        AskAboutJournal();
        return;
    }
    // It says what closing leaves unwritten, and nothing more.
    QString question = WindowText(MainTexts::CloseWhileWriting);
    if (FController.SelectedLeft() > 0)
        question += QLatin1Char(' ') + WindowText(MainTexts::CloseLeavesSelected);
    if (FController.StationQueued() > 0)
        question += QLatin1Char(' ') + WindowText(MainTexts::CloseLeavesQueued);
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), question,
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("CloseQuestion"));
    QPushButton* quit =
        box->addButton(WindowText(MainTexts::CloseAfterDevice), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(WindowText(MainTexts::Cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    FCloseQuestion = box;
    connect(box, &QDialog::finished, this, [this, box, quit] {
        FCloseQuestion = nullptr;
        if (box->clickedButton() == quit)
            FController.Close();
    });
    OpenModal(box);
}

void TfrmMain::AskAboutJournal() {
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(),
                                WindowText(MainTexts::JournalUnsaved), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("JournalQuestion"));
    QPushButton* save = box->addButton(WindowText(MainTexts::SaveFirst), QMessageBox::AcceptRole);
    QPushButton* quit = box->addButton(WindowText(MainTexts::Quit), QMessageBox::DestructiveRole);
    // The controller has stopped once the user chose to close while a
    // device was written: the window cannot work on, so it only asks how
    // to leave.
    QPushButton* cancel = nullptr;
    if (!FMayClose) {
        cancel = box->addButton(WindowText(MainTexts::Cancel), QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
    }
    box->setDefaultButton(save);
    FJournalQuestion = box;
    connect(box, &QDialog::finished, this, [this, box, save, quit] {
        FJournalQuestion = nullptr;
        if (box->clickedButton() == quit) {
            FJournalDismissed = true;
            close();
        } else if (box->clickedButton() == save) {
            // Saved, the window closes; else it stays, unless it cannot.
            SaveJournal([this](bool saved) {
                if (saved || FMayClose)
                    close();
            });
        } else if (FMayClose) {
            close();
        }
    });
    OpenModal(box);
}

void TfrmMain::Stopped() {
    FMayClose = true;
    // After this call has returned: the controller is done with it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmMain::actHelpAboutExecute() {
    if (FAboutWindow != nullptr)
        ShowModal(FAboutWindow);
}

void TfrmMain::actHelpHowToExecute() {
    if (FHowToWindow != nullptr)
        ShowModal(FHowToWindow);
}

// Devices the user may not open are counted but not listed; the count's
// tooltip says why for as long as it holds, and a message says it once per
// run, without holding up the scan that found them.
void TfrmMain::ShowAccessNotice(std::uint32_t denied) {
    if (denied == 0 || FAccessNoticeShown)
        return;
    const QString text = QString::fromStdString(AccessNoticeText(denied));
    FAccessNoticeShown = true;
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AccessNotice"));
    OpenModal(box);
}

void TfrmMain::CreateJournal() {
    pnlJournal = new QWidget;
    pnlJournal->setObjectName(QStringLiteral("pnlJournal"));
    auto* layout = new QVBoxLayout(pnlJournal);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(2);
    lblJournal = new QLabel(WindowText(MainTexts::Journal), pnlJournal);
    lblJournal->setObjectName(QStringLiteral("lblJournal"));
    captionRow->addWidget(lblJournal, 1);
    for (auto [action, name] : {std::pair{actCopyJournal, "tbtCopyJournal"},
                                std::pair{actSaveJournal, "tbtSaveJournal"}}) {
        auto* button = new QToolButton(pnlJournal);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::TabFocus);
        captionRow->addWidget(button);
    }
    memJournal = new QPlainTextEdit(pnlJournal);
    memJournal->setObjectName(QStringLiteral("memJournal"));
    memJournal->setAccessibleName(WindowText(MainTexts::Journal));
    // Selected and copied, never edited.
    memJournal->setReadOnly(true);
    memJournal->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memJournal->setMaximumBlockCount(0);
    memJournal->setFixedHeight(90);
    memJournal->setTabChangesFocus(true);
    // Ctrl+C over the whole journal keeps it as the copy command does.
    memJournal->installEventFilter(this);
    // Its own menu, with the journal's commands after the text's.
    memJournal->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memJournal, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = memJournal->createStandardContextMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addAction(actCopyJournal);
        menu->addAction(actSaveJournal);
        menu->popup(memJournal->viewport()->mapToGlobal(at));
    });
    lblJournal->setBuddy(memJournal);
    layout->addLayout(captionRow);
    layout->addWidget(memJournal);
    pnlJournal->hide();
}

void TfrmMain::FitDescription() {
    int others = 0;
    for (int column = 1; column < ColumnCount; ++column)
        others += lvDevices->columnWidth(column);
    lvDevices->setColumnWidth(
        0, std::max(LeastDescriptionWidth, lvDevices->viewport()->width() - others));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvDevices->viewport() && event->type() == QEvent::Resize)
        FitDescription();
    if (watched == memJournal && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const QTextCursor selection = memJournal->textCursor();
        if (selection.selectionStart() == 0 &&
            selection.selectionEnd() >= memJournal->document()->characterCount() - 1)
            FController.StationJournal().MarkAllKept();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::actCopyJournalExecute() {
    QGuiApplication::clipboard()->setText(memJournal->toPlainText());
    FController.StationJournal().MarkAllKept();
}

void TfrmMain::actSaveJournalExecute() {
    SaveJournal({});
}

void TfrmMain::SaveJournal(std::function<void(bool saved)> done) {
    auto* dialog = new QFileDialog(this, WindowText(MainTexts::SaveJournalTitle));
    dialog->setObjectName(QStringLiteral("SaveJournalDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(WindowText(MainTexts::JournalFileFilter));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(WindowText(MainTexts::JournalFileName)
                           .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    // The lines as they stand when the user chose to save.
    const QString text = memJournal->toPlainText() + QLatin1Char('\n');
    const std::size_t lines = FController.StationJournal().Lines().size();
    auto chosen = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, text, lines, done, chosen](const QString& path) {
                *chosen = true;
                // Whole or not at all: a failed write leaves no half file.
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
                    // With its byte order mark, so that any editor takes it
                    // for UTF-8.
                    file.write("\xEF\xBB\xBF");
                    file.write(text.toUtf8());
                    if (file.commit()) {
                        FController.StationJournal().MarkKept(lines);
                        if (done)
                            done(true);
                        return;
                    }
                }
                auto* box =
                    new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                    WindowText(MainTexts::JournalNotSaved)
                                        .arg(QDir::toNativeSeparators(path), file.errorString()),
                                    QMessageBox::Ok, this);
                box->setObjectName(QStringLiteral("JournalNotSaved"));
                connect(box, &QDialog::finished, this, [done] {
                    if (done)
                        done(false);
                });
                OpenModal(box);
            });
    connect(dialog, &QDialog::finished, this, [done, chosen] {
        if (!*chosen && done)
            done(false);
    });
    OpenModal(dialog);
}

void TfrmMain::actAutoReburnExecute(bool checked) {
    if (!checked) {
        FController.TurnStationOff();
        lblJournal->setText(WindowText(MainTexts::Journal));
        return;
    }
    // Unchecked until the user says yes.
    actAutoReburn->setChecked(false);
    auto* box =
        new QMessageBox(QMessageBox::Question, QApplication::applicationName(),
                        WindowText(MainTexts::AutoReburnQuestion), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("AutoReburnQuestion"));
    QPushButton* turnOn = box->addButton(WindowText(MainTexts::TurnOn), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(WindowText(MainTexts::Cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    cancel->setFocus();
    connect(box, &QDialog::finished, this, [this, box, turnOn] {
        if (box->clickedButton() != turnOn)
            return;
        actAutoReburn->setChecked(true);
        FController.SetReturnWaitMs(tmrReturnWait->interval());
        // The devices attached now are left alone.
        FController.TurnStationOn();
        lblJournal->setText(WindowText(MainTexts::JournalStationOn));
        pnlJournal->show();
    });
    OpenModal(box);
}

void TfrmMain::AddJournalLine(const DeviceEntry& device, const std::string& what, bool failure) {
    QStringList name{FromDeviceText(device.Description),
                     QString::fromLatin1(device.SerialText.data(),
                                         static_cast<qsizetype>(device.SerialText.size()))};
    if (!device.Port.empty())
        name << QString::fromStdString(device.Port);
    const std::string& line = FController.StationJournal().Add(
        QDateTime::currentDateTime().toString(JournalTimeFormat).toStdString(),
        name.join(QStringLiteral(", ")).toStdString(), what);
    // A failure stands out by its mark and its colour, besides its words.
    const QString text = (failure ? WindowText(MainTexts::JournalFailureMark) : QString()) +
                         QString::fromStdString(line);
    QTextCharFormat format;
    if (failure)
        format.setForeground(FailureColour);
    // Kept at the newest line only if the user had not scrolled away.
    QScrollBar* scroll = memJournal->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    QTextCursor end(memJournal->document());
    end.movePosition(QTextCursor::End);
    if (!memJournal->document()->isEmpty())
        end.insertBlock(QTextBlockFormat(), format);
    const int at = end.position();
    end.insertText(text, format);
    if (atEnd)
        scroll->setValue(scroll->maximum());
    actCopyJournal->setEnabled(true);
    actSaveJournal->setEnabled(true);
    // Each new line is read out as it comes.
    QAccessibleTextInsertEvent inserted(memJournal, at, text);
    QAccessible::updateAccessibility(&inserted);
}

// Station mode's own lines, and the lines of F9 and the batch while it is
// on.
void TfrmMain::StationEvents(const std::vector<StationMode::Event>& events,
                             const std::string& counts) {
    bool failure = false;
    for (const StationMode::Event& event : events) {
        AddJournalLine(event.Device, event.What, event.Failure);
        failure = failure || event.Failure;
    }
    if (failure) {
        QApplication::alert(this);
        QApplication::beep();
    }
    pnlStatus2->setText(QString::fromStdString(counts));
    pnlStatus2->show();
}

void TfrmMain::UpdateDetails() {
    QStringList lines;
    QTreeWidgetItem* row = lvDevices->currentItem();
    const DeviceEntry* device = row != nullptr ? DeviceOf(*row) : nullptr;
    const DeviceRecord* record =
        device != nullptr ? FController.Account().Record(device->Id) : nullptr;
    if (device == nullptr || record == nullptr) {
        lines << WindowText(MainTexts::NoDeviceChosen);
    } else {
        // A rewrite under way says so before what the last scan read.
        if (record->Activity == DeviceActivity::Rewriting)
            lines << WindowText(MainTexts::Rewriting);
        else if (record->Activity == DeviceActivity::Reconnecting)
            lines << QString::fromUtf8(StateTexts::Reconnecting);
        lines << RowDetails(*device);
        if (!device->Port.empty())
            lines
                << WindowText(MainTexts::SerialPortLine).arg(QString::fromStdString(device->Port));
        lines << (record->LastRewrite ? WindowText(MainTexts::LastRewriteLine)
                                            .arg(QString::fromStdString(
                                                OutcomeTexts::Of(*record->LastRewrite).DetailsLine))
                                      : WindowText(MainTexts::NoRewriteThisRun));
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (text == memDetails->toPlainText())
        return;
    memDetails->setPlainText(text);
    // Read out as the description too, for a reader that does not follow
    // the text itself.
    memDetails->setAccessibleDescription(text);
    QAccessibleEvent changed(memDetails, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
