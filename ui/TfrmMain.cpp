#include "ui/TfrmMain.h"

#include "device/BatchRewrite.h"
#include "device/BatchSummary.h"
#include "device/CoreTexts.h"
#include "device/DeviceReturn.h"
#include "device/DeviceScan.h"
#include "device/DoProgDevice.h"
#include "device/RefreshSelection.h"
#include "ui/DeviceText.h"
#include "ui/TBatchThread.h"
#include "ui/THotToolButton.h"
#include "ui/TMessageBox.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"
#include "ui/TfrmBatchReport.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

TfrmMain* frmMain = nullptr;

namespace {

// The role under which a list row keeps its D2XX device index.  The rest
// of what the scan read of the row's device is in FListed.
constexpr int DeviceIndexRole = Qt::UserRole;

// The list's columns after the description and the serial number: whether
// the device needs the rewrite, and its serial port.
constexpr int StateColumn = 2;
constexpr int PortColumn = 3;
constexpr int ColumnCount = 4;
constexpr int PortColumnWidth = 70;

// How long the bus stays quiet after a plug-in before the list is
// refreshed: a device needs that long to be announced, bound to its driver
// and given its rights by udev, and a burst of events gives one refresh.
constexpr int QuietBusMs = 1000;
// The longest a burst holds the refresh back: a device that keeps dropping
// off and coming back (a bad cable) would otherwise keep the bus from ever
// being quiet, and a device plugged in for good from being listed.
constexpr int LongestWaitMs = 3000;

// How long a device cycled after its rewrite is waited for: Windows may
// install the serial driver its new configuration chose.  And how often the
// bus is looked at meanwhile, where no notification comes first.
constexpr int ReturnWaitMs = 10000;
constexpr int ReturnPollMs = 500;

// The message after a rewrite's wait for the device, if any.
const char* ReturnMessage(ReturnVerdict verdict) {
    switch (verdict) {
    case ReturnVerdict::InOrder:
        return nullptr;
    case ReturnVerdict::OldSettings:
        return ReturnTexts::OldSettings;
    case ReturnVerdict::NotBack:
        return ReturnTexts::NotBack;
    case ReturnVerdict::NotApplied:
        return ReturnTexts::NotApplied;
    }
    return nullptr;
}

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

// Swallows the user's input for as long as it lives, while the window
// waits with its events running: it repaints, and no command starts.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// Passes a batch's progress on to its window and notes when the last
// device whose port was cycled was done: the wait for the devices away
// counts from there.  Its steps come on the GUI thread, the question
// whether to go on on the batch's.
class CycleClock : public BatchSink {
public:
    explicit CycleClock(BatchSink& window) : window_(window) {}
    bool CancelRequested() override { return window_.CancelRequested(); }
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override {
        window_.DeviceStarting(position, count, device);
    }
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override {
        if (outcome.Cycle == Reenumeration::Started)
            last_.start();
        window_.DeviceDone(position, count, outcome);
    }
    bool AnyCycled() const { return last_.isValid(); }
    qint64 SinceLastCycleMs() const { return last_.isValid() ? last_.elapsed() : 0; }

private:
    BatchSink& window_;
    QElapsedTimer last_;
};

// Shows the hourglass for as long as it lives, and puts back the cursor
// that was there before on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Disables the commands that reach the backend for as long as it lives,
// and gives each back the state it had.  While a batch's thread runs, the
// GUI thread handles events: its modal window already keeps the user from
// them, and this keeps anything else from triggering them.
class CommandsHeld {
public:
    explicit CommandsHeld(std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            held_.push_back({action, action->isEnabled()});
            action->setEnabled(false);
        }
    }
    ~CommandsHeld() {
        for (const auto& [action, enabled] : held_)
            action->setEnabled(enabled);
    }
    CommandsHeld(const CommandsHeld&) = delete;
    CommandsHeld& operator=(const CommandsHeld&) = delete;

private:
    std::vector<std::pair<QAction*, bool>> held_;
};

} // namespace

class TfrmMain::Busy {
public:
    explicit Busy(TfrmMain& window) : window_(window) { ++window_.FBusy; }
    ~Busy() {
        if (--window_.FBusy != 0)
            return;
        if (window_.FRefreshDue)
            QTimer::singleShot(0, &window_, &TfrmMain::RefreshWhenQuiet);
        // Commands given meanwhile, then the devices that arrived meanwhile.
        for (QAction* action : std::exchange(window_.FDeferred, {}))
            QTimer::singleShot(0, action, &QAction::trigger);
        QTimer::singleShot(0, &window_, &TfrmMain::RewriteNextArrival);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    TfrmMain& window_;
};

TfrmMain::TfrmMain(D2xxApi& d2xx, QWidget* parent) : QMainWindow(parent), FD2xx(d2xx) {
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
    // Its interval is how long a device cycled after its rewrite is waited
    // for; the wait itself runs on timers of its own.
    tmrReturnWait = new QTimer(this);
    tmrReturnWait->setObjectName(QStringLiteral("tmrReturnWait"));
    tmrReturnWait->setSingleShot(true);
    tmrReturnWait->setInterval(ReturnWaitMs);
    connect(tmrRefreshLimit, &QTimer::timeout, this, &TfrmMain::RefreshWhenQuiet);

    // The designed client area lies below the menu bar, widened by the
    // state and port columns so that all four show without scrolling.
    resize(355 + lvDevices->columnWidth(StateColumn) + PortColumnWidth,
           317 + menuBar()->sizeHint().height());
    move(200, 50);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateActions() {
    struct ActionText {
        QAction*& Action;
        const char* Name;
        QString Caption;
        QString Hint;
        QString Image;
        QKeySequence Shortcut;
        void (TfrmMain::*Execute)();
    };
    const ActionText actions[] = {
        {actRefresh, "actRefresh", WindowText(MainTexts::Refresh),
         WindowText(MainTexts::RefreshHint), QStringLiteral("refresh"), QKeySequence(Qt::Key_F5),
         &TfrmMain::actRefreshExecute},
        {actReburnDevice, "actReburnDevice", WindowText(MainTexts::Reburn),
         WindowText(MainTexts::ReburnHint), QStringLiteral("reburn"), QKeySequence(Qt::Key_F9),
         &TfrmMain::actReburnDeviceExecute},
        {actSelectNeedingRewrite, "actSelectNeedingRewrite",
         WindowText(MainTexts::SelectNeedingRewrite), QString(), QString(), QKeySequence(),
         &TfrmMain::actSelectNeedingRewriteExecute},
        {actAutoReburn, "actAutoReburn", WindowText(MainTexts::AutoReburn),
         WindowText(MainTexts::AutoReburnHint), QStringLiteral("auto"), QKeySequence(), nullptr},
        {actStop, "actStop", WindowText(MainTexts::Stop), WindowText(MainTexts::StopHint),
         QStringLiteral("exit"), QKeySequence(), &TfrmMain::actStopExecute},
        {actHelpAbout, "actHelpAbout", WindowText(MainTexts::HelpAbout), QString(), QString(),
         QKeySequence(), &TfrmMain::actHelpAboutExecute},
        {actHelpHowTo, "actHelpHowTo", WindowText(MainTexts::HelpHowTo), QString(), QString(),
         QKeySequence(), &TfrmMain::actHelpHowToExecute},
        {actUpdateControls, "actUpdateControls", QString(), QString(), QString(), QKeySequence(),
         &TfrmMain::actUpdateControlsExecute},
    };
    for (const ActionText& a : actions) {
        a.Action = new QAction(a.Caption, this);
        a.Action->setObjectName(QLatin1String(a.Name));
        // The hint is a tooltip only: the status bar's panels keep the device
        // count and the last rewrite's outcome in sight.
        if (!a.Hint.isEmpty())
            a.Action->setToolTip(a.Hint);
        if (!a.Image.isEmpty())
            a.Action->setIcon(LoadImages(a.Image));
        a.Action->setShortcut(a.Shortcut);
        if (a.Execute != nullptr)
            connect(a.Action, &QAction::triggered, this, a.Execute);
    }
    // Off at every start; nothing of it is stored.
    actAutoReburn->setCheckable(true);
    connect(actAutoReburn, &QAction::triggered, this, &TfrmMain::actAutoReburnExecute);
    // The shortcuts work wherever the focus is in the window, with or
    // without the menu and toolbar.
    addActions({actRefresh, actReburnDevice, actStop});
}

void TfrmMain::CreateMenu() {
    QMenuBar* mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));

    miDevices = mnuMain->addMenu(WindowText(MainTexts::DevicesMenu));
    miDevices->setObjectName(QStringLiteral("miDevices"));
    miDevices->addAction(actRefresh);
    miDevices->addAction(actReburnDevice);
    miDevices->addAction(actSelectNeedingRewrite);
    miDevices->addAction(actAutoReburn);
    miDevices->addSeparator()->setObjectName(QStringLiteral("N8"));
    miDevices->addAction(actStop);

    miHelp = mnuMain->addMenu(WindowText(MainTexts::HelpMenu));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(actHelpAbout);
    miHelp->addSeparator()->setObjectName(QStringLiteral("N1"));
    miHelp->addAction(actHelpHowTo);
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
         {StateTexts::InOrder, StateTexts::NeedsRewrite, StateTexts::CannotBeRewritten})
        longest = std::max(longest, fontMetrics().horizontalAdvance(QString::fromUtf8(state)));
    lvDevices->setColumnWidth(StateColumn, longest + 40);
    lvDevices->setColumnWidth(PortColumn, PortColumnWidth);
    lvDevices->header()->setStretchLastSection(false);
    lvDevices->header()->setSectionsMovable(false);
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
    sbrStatus->addWidget(pnlStatus0);
    sbrStatus->addWidget(pnlStatus1, 1);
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
    if (QThread::currentThread() == thread()) {
        NoteDeviceChange();
        return;
    }
    // Dropped with the window if it goes first.
    QMetaObject::invokeMethod(this, &TfrmMain::NoteDeviceChange, Qt::QueuedConnection);
}

void TfrmMain::NoteDeviceChange() {
    // A device awaited after its rewrite is looked for at once.
    if (FReturnTick != nullptr)
        FReturnTick->start(0);
    tmrRefresh->start();
    // Counted from the first event of a burst, not restarted by the rest.
    if (!tmrRefreshLimit->isActive())
        tmrRefreshLimit->start();
}

void TfrmMain::RefreshWhenQuiet() {
    // The refresh sees every event so far: the next one starts a new burst.
    tmrRefresh->stop();
    tmrRefreshLimit->stop();
    if (FBusy > 0) {
        FRefreshDue = true;
        return;
    }
    RefreshList(true);
}

void TfrmMain::actRefreshExecute() {
    if (DeferWhileBusy(actRefresh))
        return;
    RefreshList(false);
}

void TfrmMain::RefreshList(bool keepUnchanged) {
    const Busy busy(*this);
    // This scan sees whatever a due refresh would have.
    FRefreshDue = false;
    ScanResult result =
        keepUnchanged && FLastScan ? ScanDevices(FD2xx, *FLastScan) : ScanDevices(FD2xx);
    if (!result.Success) {
        ShowCountWarning();
        return;
    }

    // The devices of the selected rows, the current row's first, so that
    // it stays the current one.
    std::vector<DeviceEntry> chosen;
    QTreeWidgetItem* current = lvDevices->currentItem();
    if (current != nullptr && current->isSelected())
        chosen.push_back(ListedDevice(*current));
    for (QTreeWidgetItem* row : SelectedRows())
        if (row != current)
            chosen.push_back(ListedDevice(*row));

    // The count is kept as the signed value the status bar shows.
    FDeviceCount = static_cast<std::int32_t>(result.DeviceCount);
    // A refresh the bus brought about picks no row the user did not choose.
    const RefreshSelection selection =
        keepUnchanged ? RefreshSelection::AfterBusChange(chosen, FListed, result.Entries)
                      : RefreshSelection::After(chosen, result.Entries, FSelectionDropped);
    FFilling = true;
    lvDevices->clear();
    for (const DeviceEntry& entry : result.Entries) {
        auto* row = new QTreeWidgetItem(lvDevices);
        row->setText(0, FromDeviceText(entry.Description));
        row->setText(1, QString::fromLatin1(entry.SerialText.data(),
                                            static_cast<qsizetype>(entry.SerialText.size())));
        row->setData(0, DeviceIndexRole, entry.DeviceIndex);
        ShowStateAndPort(*row, entry);
    }
    const std::vector<StationMode::Event> arrivals =
        FStation.BusChanged(result.Entries, result.DeviceCount);
    FListed = result.Entries;
    QList<QTreeWidgetItem*> keep;
    for (const std::size_t row : selection.Rows)
        keep << lvDevices->topLevelItem(static_cast<int>(row));
    FSelectionDropped = selection.Dropped;
    if (!keep.isEmpty())
        lvDevices->setCurrentItem(keep.front());
    for (QTreeWidgetItem* row : keep)
        row->setSelected(true);
    FFilling = false;
    // A device plugged in during the scan shifted the indexes after it, and
    // one device was not reached: one more refresh, once this one is over,
    // lists it.  Only one in a row: a bus that keeps changing brings
    // refreshes of its own.
    FShiftRescan = result.IndexesShifted && !FShiftRescan;
    if (FShiftRescan)
        FRefreshDue = true;
    FLastScan = std::move(result);

    lvDevices->setFocus();
    actUpdateControls->trigger();
    ShowStationEvents(arrivals);
    ShowAccessNotice();
}

void TfrmMain::actUpdateControlsExecute() {
    actReburnDevice->setEnabled(FDeviceCount > 0);
    pnlStatus0->setText(WindowText(MainTexts::DeviceCount).arg(FDeviceCount));
}

const DeviceEntry& TfrmMain::ListedDevice(QTreeWidgetItem& row) const {
    return FListed.at(static_cast<std::size_t>(lvDevices->indexOfTopLevelItem(&row)));
}

QList<QTreeWidgetItem*> TfrmMain::SelectedRows() const {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = lvDevices->topLevelItem(i); row->isSelected())
            rows << row;
    return rows;
}

void TfrmMain::actReburnDeviceExecute() {
    if (DeferWhileBusy(actReburnDevice))
        return;
    // The command promises the devices selected in the list: a focused row
    // whose selection the user cleared is not a choice.
    const QList<QTreeWidgetItem*> selected = SelectedRows();
    if (selected.size() > 1) {
        std::vector<DeviceEntry> devices;
        for (QTreeWidgetItem* row : selected)
            devices.push_back(ListedDevice(*row));
        ReburnDevices(devices);
        return;
    }
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.front();

    const Busy busy(*this);
    WaitCursor hourglass;
    const std::size_t at = static_cast<std::size_t>(lvDevices->indexOfTopLevelItem(row));
    const DeviceEntry listed = FListed.at(at);
    // Nothing read before the write is kept for a later refresh; only the
    // wait for the device after its port cycle may skip what it read.
    const ScanResult before = ListedScan();
    FLastScan.reset();
    const RewriteOutcome outcome = RewriteDevice(FD2xx, *this, listed);
    ReturnVerdict verdict = ReturnVerdict::InOrder;
    if (outcome.Rewritten()) {
        std::optional<DeviceEntry> back;
        if (outcome.Cycle == Reenumeration::Started) {
            row->setText(StateColumn, QString::fromUtf8(StateTexts::Reconnecting));
            DeviceReturn awaited(FD2xx, {listed}, before);
            back = WaitForReturns(awaited, 0).front();
            // Its row stays chosen across the address it came back at.
            if (back) {
                FListed.at(at) = *back;
                FStation.Returned(*back);
            }
        }
        verdict = DeviceReturn::Verdict(outcome.Cycle, back);
    }
    pnlStatus1->setText(!outcome.Rewritten() || DeviceReturn::Failed(verdict)
                            ? WindowText(MainTexts::RewriteFailed)
                            : WindowText(MainTexts::Rewritten));
    if (const char* message = ReturnMessage(verdict))
        ShowMessage(message);
    actRefresh->trigger();
}

ScanResult TfrmMain::ListedScan() const {
    if (FLastScan)
        return *FLastScan;
    ScanResult listed;
    listed.Success = true;
    listed.Entries = FListed;
    return listed;
}

std::vector<std::optional<DeviceEntry>>
TfrmMain::WaitForReturns(DeviceReturn& awaited, qint64 waitedMs, bool blockCommands) {
    if (awaited.AllBack())
        return awaited.Back();
    const qint64 waitMs = tmrReturnWait->interval() - waitedMs;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, &loop, [&] {
        awaited.Look();
        const qint64 left = waitMs - clock.elapsed();
        if (awaited.AllBack() || left <= 0)
            loop.quit();
        else
            tick.start(static_cast<int>(std::min<qint64>(ReturnPollMs, left)));
    });
    FReturnTick = &tick;
    // The first look at once: a device that came back within its cycle is
    // read without delay.
    tick.start(0);
    {
        std::optional<InputBlocker> noCommands;
        if (blockCommands)
            noCommands.emplace();
        loop.exec();
    }
    FReturnTick = nullptr;
    return awaited.Back();
}

// The devices a batch cycled, awaited together once the batch has ended, at
// most tmrReturnWait's interval from the last cycle; each one's verdict goes into the
// report, and each one back keeps its row across its new address.
void TfrmMain::AwaitBatchReturns(BatchReport& report, const ScanResult& listed,
                                 qint64 sinceLastCycleMs) {
    std::vector<DeviceEntry> devices;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < report.Outcomes.size(); ++i) {
        const BatchOutcome& o = report.Outcomes[i];
        if (o.Outcome != BatchOutcome::Result::Rewritten)
            continue;
        if (o.Cycle != Reenumeration::Started) {
            report.SetVerdict(i, DeviceReturn::Verdict(o.Cycle, std::nullopt));
            continue;
        }
        devices.push_back(o.Device);
        positions.push_back(i);
    }
    if (devices.empty())
        return;
    DeviceReturn awaited(FD2xx, devices, listed);
    const std::vector<std::optional<DeviceEntry>> back = WaitForReturns(awaited, sinceLastCycleMs);
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::size_t i = positions[k];
        report.SetVerdict(i, DeviceReturn::Verdict(Reenumeration::Started, back[k]));
        if (!back[k])
            continue;
        FStation.Returned(*back[k]);
        if (const auto row = FindEntry(FListed, report.Outcomes[i].Device, true))
            FListed[*row] = *back[k];
    }
}

// Several devices: asked once, rewritten one after another with no message
// in between, summed up in a report and in the status bar, then one refresh.
void TfrmMain::ReburnDevices(const std::vector<DeviceEntry>& devices) {
    // No refresh from a watcher in the confirmation, the batch or the report.
    const Busy busy(*this);
    TfrmBatchConfirm confirm(devices, this);
    if (confirm.exec() != QDialog::Accepted)
        return;

    // Nothing read before the writes is kept for a later refresh; only the
    // wait for the devices after their port cycles may skip what it read.
    const ScanResult before = ListedScan();
    FLastScan.reset();
    BatchReport report;
    {
        TfrmBatchProgress progress(this);
        progress.Start(devices.size());
        CycleClock clock(progress);
        BatchRewrite batch(FD2xx, devices);
        {
            // The Busy guard above defers a watcher's refresh meanwhile.
            const CommandsHeld held{actRefresh, actReburnDevice};
            report = TBatchThread(clock).Run(batch);
        }
        if (clock.AnyCycled())
            progress.ShowWaitingForReturns();
        const WaitCursor hourglass;
        AwaitBatchReturns(report, before, clock.SinceLastCycleMs());
    }
    pnlStatus1->setText(QString::fromStdString(BatchSummary::Of(report).Text()));
    TfrmBatchReport(report, this).exec();

    const WaitCursor hourglass;
    actRefresh->trigger();
}

// Exactly the rows whose device's stored configuration is not the one a
// rewrite writes; none selected when no device needs it.  A device whose
// identity cannot be written back is not one: its rewrite would refuse.
void TfrmMain::actSelectNeedingRewriteExecute() {
    lvDevices->clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvDevices->topLevelItem(i);
        if (!ListedDevice(*row).State.NeedsRewrite())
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

void TfrmMain::actHelpAboutExecute() {
    if (FAboutWindow != nullptr)
        FAboutWindow->exec();
}

void TfrmMain::actHelpHowToExecute() {
    if (FHowToWindow != nullptr)
        FHowToWindow->exec();
}

void TfrmMain::ShowCountWarning() {
    TMessageBox box(QMessageBox::Warning, WindowText(MainTexts::CountWarningTitle),
                    WindowText(MainTexts::CountWarning), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CountWarning"));
    box.exec();
}

// Devices the user may not open are counted but not listed; the count's
// tooltip says why for as long as it holds, and a message says it once per
// run, without holding up the scan that found them.
void TfrmMain::ShowAccessNotice() {
    const std::uint32_t denied = FAccessAudit != nullptr ? FAccessAudit->DevicesWithoutAccess() : 0;
    const QString text = denied > 0 ? QString::fromStdString(AccessNoticeText(denied)) : QString();
    pnlStatus0->setToolTip(text);
    if (denied == 0 || FAccessNoticeShown)
        return;
    FAccessNoticeShown = true;
    auto* box = new TMessageBox(QMessageBox::Information, QApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AccessNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfrmMain::ShowMessage(const std::string& text) {
    TMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::CreateJournal() {
    pnlJournal = new QWidget;
    pnlJournal->setObjectName(QStringLiteral("pnlJournal"));
    auto* layout = new QVBoxLayout(pnlJournal);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* caption = new QLabel(WindowText(MainTexts::Journal), pnlJournal);
    memJournal = new QPlainTextEdit(pnlJournal);
    memJournal->setObjectName(QStringLiteral("memJournal"));
    memJournal->setAccessibleName(WindowText(MainTexts::Journal));
    // Selected and copied, never edited.
    memJournal->setReadOnly(true);
    memJournal->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memJournal->setMaximumBlockCount(0);
    memJournal->setFixedHeight(90);
    caption->setBuddy(memJournal);
    layout->addWidget(caption);
    layout->addWidget(memJournal);
    pnlJournal->hide();
}

void TfrmMain::actAutoReburnExecute(bool checked) {
    if (!checked) {
        FStation.TurnOff();
        return;
    }
    TMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    WindowText(MainTexts::AutoReburnQuestion), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("AutoReburnQuestion"));
    QPushButton* turnOn = box.addButton(WindowText(MainTexts::TurnOn), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(WindowText(MainTexts::Cancel), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    cancel->setFocus();
    box.exec();
    if (box.clickedButton() != turnOn) {
        actAutoReburn->setChecked(false);
        return;
    }
    // The devices attached now are left alone.
    FStation.TurnOn(FListed, static_cast<std::uint32_t>(FDeviceCount));
    pnlJournal->show();
    pnlStatus1->setText(QString::fromStdString(FStation.CountsText()));
}

bool TfrmMain::DeferWhileBusy(QAction* action) {
    if (!FStation.UnderWay() || FBusy == 0)
        return false;
    if (std::find(FDeferred.begin(), FDeferred.end(), action) == FDeferred.end())
        FDeferred.push_back(action);
    return true;
}

void TfrmMain::AddJournalLine(const DeviceEntry& device, const std::string& what) {
    QStringList name{FromDeviceText(device.Description),
                     QString::fromLatin1(device.SerialText.data(),
                                         static_cast<qsizetype>(device.SerialText.size()))};
    if (!device.Port.empty())
        name << QString::fromStdString(device.Port);
    const std::string& line =
        FJournal.Add(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString(),
                     name.join(QStringLiteral(", ")).toStdString(), what);
    memJournal->appendPlainText(QString::fromStdString(line));
    // Each new line is read out as it comes.
    const QString text = QString::fromStdString(line);
    QAccessibleTextInsertEvent inserted(
        memJournal, static_cast<int>(memJournal->toPlainText().size() - text.size()), text);
    QAccessible::updateAccessibility(&inserted);
}

void TfrmMain::ShowStationEvents(const std::vector<StationMode::Event>& events) {
    for (const StationMode::Event& event : events)
        AddJournalLine(event.Device, event.What);
    if (FStation.On() && !events.empty())
        pnlStatus1->setText(QString::fromStdString(FStation.CountsText()));
    if (FStation.On())
        QTimer::singleShot(0, this, &TfrmMain::RewriteNextArrival);
}

// The same rewrite as F9's, bound to the device's identity and place and
// read back, then made to take effect; only no box opens: what a box would
// say goes to the journal, and a failure flashes the window and beeps.
void TfrmMain::RewriteNextArrival() {
    if (FBusy > 0)
        return; // comes again once the command under way is done
    const std::optional<DeviceEntry> device = FStation.Next();
    if (!device)
        return;
    const Busy busy(*this);
    const WaitCursor hourglass;
    const ScanResult before = ListedScan();
    const std::optional<std::size_t> at = FindEntry(FListed, *device, true);
    QTreeWidgetItem* row = at ? lvDevices->topLevelItem(static_cast<int>(*at)) : nullptr;
    if (row != nullptr)
        row->setText(StateColumn, WindowText(MainTexts::Rewriting));
    lvDevices->viewport()->update();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    struct : MessageSink {
        void ShowMessage(const std::string&) override {}
    } noBox;
    FLastScan.reset();
    const RewriteOutcome outcome = RewriteDevice(FD2xx, noBox, *device);
    std::optional<DeviceEntry> back;
    if (outcome.Rewritten() && outcome.Cycle == Reenumeration::Started) {
        if (row != nullptr)
            row->setText(StateColumn, QString::fromUtf8(StateTexts::Reconnecting));
        DeviceReturn awaited(FD2xx, {*device}, before);
        back = WaitForReturns(awaited, 0, false).front();
    }
    const StationMode::Event done = FStation.Finished(outcome, back);
    AddJournalLine(done.Device, done.What);
    if (done.Failure) {
        QApplication::alert(this);
        QApplication::beep();
    }
    pnlStatus1->setText(QString::fromStdString(FStation.CountsText()));
    // Only this device changed: the others are not read again, and it is
    // read only if the look did not just read it back.
    ScanResult known = before;
    std::erase_if(known.Entries, [&](const DeviceEntry& e) { return e.Place == device->Place; });
    if (back)
        known.Entries.push_back(*back);
    FLastScan = std::move(known);
    RefreshList(true);
}
