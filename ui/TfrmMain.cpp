#include "ui/TfrmMain.h"

#include "device/account/DeviceDetails.h"
#include "device/account/RowState.h"
#include "device/family/SerNumUSB.h"
#include "device/rewrite/BatchRewrite.h"
#include "device/rewrite/BatchSummary.h"
#include "device/rewrite/DeviceReturn.h"
#include "device/scan/CountReasons.h"
#include "device/scan/DeviceScan.h"
#include "device/scan/RefreshSelection.h"
#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "ui/TDetailsPanel.h"
#include "ui/TDeviceListModel.h"
#include "ui/TElidedLabel.h"
#include "ui/THotToolButton.h"
#include "ui/TJournalPanel.h"
#include "ui/TModalWindows.h"
#include "ui/TSavedHead.h"
#include "ui/TTextSaver.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"
#include "ui/TfrmBatchReport.h"
#include "ui/TfrmRestoreProduct.h"
#include "ui/WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TfrmMain* frmMain = nullptr;

namespace {

constexpr int SerialColumn = TDeviceListModel::SerialColumn;
constexpr int StateColumn = TDeviceListModel::StateColumn;
constexpr int PortColumn = TDeviceListModel::PortColumn;
constexpr int ColumnCount = TDeviceListModel::ColumnCount;
constexpr int PortColumnWidth = 70;
// Where the window opens, and the widest it opens at: with its frame, on a
// 1024 x 768 screen, it leaves the title bar and a taskbar their room.
constexpr QPoint OpeningPlace(200, 50);
constexpr int LargestOpeningWidth = 1024 - 200 - 16;
// The least of the description a narrow window keeps in sight.
constexpr int LeastDescriptionWidth = 60;
// The details' and the journal's first heights; the user drags them.
constexpr int DetailsHeight = 96;
constexpr int JournalHeight = 110;
// While station mode is on: the journal's lines in sight at least, and the
// list's rows it leaves in sight for the devices plugged in.
constexpr int StationJournalLines = 7;
constexpr int StationListRows = 5;
// How long the status bar's passing word stands.
constexpr int PassingMessageMs = 4000;

QIcon LoadImages(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/normal/%1.png").arg(name), QSize(16, 15), QIcon::Normal);
    icon.addFile(QStringLiteral(":/images/hot/%1.png").arg(name), QSize(16, 16), QIcon::Active);
    icon.addFile(QStringLiteral(":/images/disabled/%1.png").arg(name), QSize(16, 16),
                 QIcon::Disabled);
    return icon;
}

} // namespace

TfrmMain::TfrmMain(DeviceController& controller, QWidget* parent)
    : QMainWindow(parent), FController(controller) {
    setObjectName(QStringLiteral("frmMain"));
    FModals = new TModalWindows(this);
    connect(FModals, &TModalWindows::WaitingChanged, this, &TfrmMain::UpdateHourglass);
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
    pnlDetails = new TDetailsPanel;
    lblDetails = pnlDetails->lblDetails;
    memDetails = pnlDetails->memDetails;
    pnlJournal = new TJournalPanel(actCopyJournal, actSaveJournal);
    lblJournal = pnlJournal->lblJournal;
    memJournal = pnlJournal->memJournal;
    pnlJournal->hide();
    connect(pnlJournal, &TJournalPanel::CopiedWhole, this, [this] {
        FController.JournalCopied();
        ShowJournal();
    });
    // Room as the user wants it, for the run only: nothing is stored.
    splMain = new QSplitter(Qt::Vertical);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setChildrenCollapsible(false);
    splMain->addWidget(lvDevices);
    splMain->addWidget(pnlDetails);
    splMain->addWidget(pnlJournal);
    splMain->setStretchFactor(0, 1);
    connect(splMain, &QSplitter::splitterMoved, this, [this] { FRoomChosen = true; });
    layout->addWidget(splMain, 1);
    setCentralWidget(central);
    UpdateDetails();

    CreateStatusBar();

    tmrCountdown = new QTimer(this);
    tmrCountdown->setObjectName(QStringLiteral("tmrCountdown"));
    tmrCountdown->setInterval(1000);
    connect(tmrCountdown, &QTimer::timeout, this, &TfrmMain::ShowStatus);

    // The designed client area lies below the menu bar, widened by the
    // serial, state and port columns so that all four show without
    // scrolling, and by the journal's caption rows where they need more, so
    // that none of their texts is cut; heightened by the details so that
    // the list keeps its room.  Never wider than a 1024-pixel screen holds
    // where the window opens.
    const int columns = 205 + lvDevices->columnWidth(SerialColumn) +
                        lvDevices->columnWidth(StateColumn) + PortColumnWidth;
    resize(std::min(std::max(columns, pnlJournal->WholeWidth()), LargestOpeningWidth),
           317 + menuBar()->sizeHint().height() + DetailsHeight);
    splMain->setSizes(
        {317 - pnlToolBar->height() - sbrStatus->height(), DetailsHeight, JournalHeight});
    move(OpeningPlace);
    FController.Attach(this);
}

TfrmMain::~TfrmMain() {
    FController.Attach(nullptr);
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
        {actRestoreProduct, "actRestoreProduct",
         WindowText(MainTexts::RestoreProduct, Mnemonics::RestoreProduct), nullptr, QString(),
         QKeySequence(), &TfrmMain::actRestoreProductExecute},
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
    miDevices->addAction(actRestoreProduct);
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
    FModel = new TDeviceListModel(FController.Account(), this);
    lvDevices = new QTreeView;
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setAccessibleName(WindowText(MainTexts::DeviceList));
    lvDevices->setModel(FModel);
    lvDevices->setColumnWidth(0, 190);
    // A serial that shows in hex (DeviceText::SerialText) is the widest a
    // family serial gets.
    const QString hexSerial =
        QString::fromStdString(DeviceText::SerialText(std::string(FamilySerialLength, '\x01')));
    lvDevices->setColumnWidth(SerialColumn,
                              std::max(150, fontMetrics().horizontalAdvance(hexSerial) + 16));
    // The longest state in full, beside its icon, in the window's font.
    int longest = 0;
    for (const RowState& state : RowState::All())
        longest = std::max(longest, fontMetrics().horizontalAdvance(QString::fromUtf8(state.Text)));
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
    // The user's own scrolling, by the bar or the wheel: off the list's end,
    // arrivals no longer scroll it; back at the end, they do again.
    QScrollBar* scroll = lvDevices->verticalScrollBar();
    connect(scroll, &QAbstractSlider::actionTriggered, this,
            [this, scroll] { FListScrolledAway = scroll->sliderPosition() < scroll->maximum(); });
    QItemSelectionModel* selection = lvDevices->selectionModel();
    // Any choice of the user's, a cleared selection too, ends the wait for one.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FFilling) {
            FSelectionDropped = false;
            // Chosen, as the status bar asked.
            if (!SelectedIds().empty())
                sbrStatus->clearMessage();
            emit ChoiceChanged();
        }
    });
    // While the list is filled, its rows are not all there: the details
    // follow once it is done.
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FFilling) {
            UpdateDetails();
            emit ChoiceChanged();
        }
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
    pnlStatus1 = new QLabel(sbrStatus);
    pnlStatus1->setObjectName(QStringLiteral("pnlStatus1"));
    // The window's least width may cut it: its tooltip holds it whole.
    pnlStatus1->setMinimumWidth(0);
    pnlStatus1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pnlStatus1->installEventFilter(this);
    ShowStatus();
    sbrStatus->addWidget(pnlStatus0);
    sbrStatus->addWidget(pnlStatus1, 1);
}

bool TfrmMain::event(QEvent* event) {
    // Whatever a widget's status tip may be, it would cover both panels.
    if (event->type() == QEvent::StatusTip)
        return true;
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
    actRefresh->trigger();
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
    const bool wanted = FController.Busy() && FModals->Waiting() == 0;
    if (wanted == FHourglass)
        return;
    FHourglass = wanted;
    if (wanted)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMain::OpenModal(QDialog* dialog) {
    FModals->Open(dialog);
}

void TfrmMain::ShowModal(QDialog* dialog) {
    FModals->Show(dialog);
}

void TfrmMain::ListScanned(const ScanResult& result, const std::vector<DeviceEntry>& before,
                           ListChange change, std::uint32_t withoutAccess) {
    // The devices of the selected rows as they were listed, the current
    // row's first, so that it stays the current one.
    std::vector<DeviceEntry> chosen;
    const auto listedBefore = [&](DeviceId id) {
        const auto it = std::find_if(before.begin(), before.end(),
                                     [&](const DeviceEntry& e) { return e.Id == id; });
        if (it != before.end())
            chosen.push_back(*it);
    };
    const QModelIndex current = lvDevices->currentIndex();
    const DeviceId currentId = FModel->IdAt(current.row());
    const bool currentSelected =
        current.isValid() && lvDevices->selectionModel()->isRowSelected(current.row());
    if (currentSelected)
        listedBefore(currentId);
    for (const DeviceId id : SelectedIds())
        if (!currentSelected || id != currentId)
            listedBefore(id);

    // The count is kept as the signed value the status bar shows.
    FDeviceCount = static_cast<std::int32_t>(result.DeviceCount);
    // A refresh the bus brought about picks no row the user did not choose.
    const RefreshSelection selection =
        change == ListChange::Bus
            ? RefreshSelection::AfterBusChange(chosen, before, result.Entries)
            : RefreshSelection::After(chosen, result.Entries, FSelectionDropped);
    FFilling = true;
    // The rows follow the account by id: a device still listed keeps its
    // row, and the selection and the focus stay with it.
    FModel->Sync();
    QItemSelection rows;
    for (const std::size_t row : selection.Rows) {
        const QModelIndex at = FModel->IndexOf(result.Entries[row].Id);
        rows.select(at, at);
    }
    QItemSelectionModel* model = lvDevices->selectionModel();
    if (!selection.Rows.empty())
        model->setCurrentIndex(FModel->IndexOf(result.Entries[selection.Rows.front()].Id),
                               QItemSelectionModel::NoUpdate);
    model->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSelectionDropped = selection.Dropped;
    FFilling = false;
    UpdateDetails();
    emit ChoiceChanged();

    // Only the user's refresh, and the one after a rewrite, takes the focus
    // to the list: a plug-in's leaves it where the user is reading.
    if (change == ListChange::Command)
        lvDevices->setFocus();
    // At a station, the device just plugged in comes into sight, unless
    // the user scrolled away to read; neither its row nor the focus is
    // chosen for the user.
    if (change == ListChange::Bus && FController.Station().On() && !FListScrolledAway)
        for (const DeviceEntry& e : result.Entries)
            if (std::none_of(before.begin(), before.end(),
                             [&](const DeviceEntry& b) { return b.Id == e.Id; }))
                lvDevices->scrollTo(FModel->IndexOf(e.Id), QAbstractItemView::EnsureVisible);
    actUpdateControls->trigger();
    ShowCountReasons(result, withoutAccess);
    ShowAccessNotice(withoutAccess);
}

void TfrmMain::ShowCountReasons(const ScanResult& result, std::uint32_t withoutAccess) {
    const CountReasons counts = CountReasons::Of(result, withoutAccess);
    // Every row counts as listed, a device that could not be opened too:
    // its row says why.
    QStringList lines{WindowText(MainTexts::CountListed)
                          .arg(counts.Counted)
                          .arg(counts.Listed + counts.ListedNotOpened)};
    const struct {
        std::uint32_t Count;
        const char* Text;
    } reasons[] = {
        {counts.Foreign, MainTexts::CountForeign},
        {counts.HeldUnlisted, MainTexts::CountHeld},
        {counts.NoAccessUnlisted, MainTexts::CountNoAccess},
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
    actRestoreProduct->setEnabled(FocusedKind() == DeviceKind::ProductErased);
    pnlStatus0->setText(WindowText(MainTexts::DeviceCount).arg(FDeviceCount));
}

std::optional<DeviceKind> TfrmMain::FocusedKind() const {
    const std::optional<DeviceEntry> focused = FocusedDevice();
    if (!focused)
        return std::nullopt;
    return RowState::Of(*focused, FController.Account().Record(focused->Id)).Read;
}

std::optional<DeviceEntry> TfrmMain::FocusedDevice() const {
    const DeviceEntry* device =
        FController.Account().Find(FModel->IdAt(lvDevices->currentIndex().row()));
    if (device == nullptr)
        return std::nullopt;
    return *device;
}

std::vector<DeviceEntry> TfrmMain::SelectedDevices() const {
    std::vector<DeviceEntry> devices;
    for (const DeviceId id : SelectedIds())
        if (const DeviceEntry* device = FController.Account().Find(id))
            devices.push_back(*device);
    return devices;
}

std::vector<DeviceId> TfrmMain::SelectedIds() const {
    std::vector<DeviceId> ids;
    const QItemSelectionModel* selection = lvDevices->selectionModel();
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (selection->isRowSelected(row))
            ids.push_back(FModel->IdAt(row));
    return ids;
}

void TfrmMain::ShowDevice(DeviceId id) {
    FModel->DeviceChanged(id);
    if (FModel->IdAt(lvDevices->currentIndex().row()) == id)
        UpdateDetails();
}

void TfrmMain::DeviceActive(const DeviceEntry& device, DeviceActivity) {
    ShowDevice(device.Id);
}

void TfrmMain::StatusChanged() {
    // A job that starts is never hidden under a passing word.
    sbrStatus->clearMessage();
    ShowStatus();
}

// While a device is written or awaited, the status bar names the job, the
// device and the stage, so that no earlier outcome stands over it; after,
// the latest outcome.  The controller says which; the device's name gives
// way first where the panel is too narrow for the whole.
void TfrmMain::ShowStatus() {
    const StatusLine::Shown status = FController.Status();
    QString text = QString::fromStdString(status.Text);
    if (!status.Job.empty()) {
        const QFontMetrics metrics = pnlStatus1->fontMetrics();
        const int room = pnlStatus1->width() - 2 * pnlStatus1->margin() - 4;
        if (metrics.horizontalAdvance(text) > room) {
            // Then the job, where even its stage beside it is too wide; the
            // stage with its seconds stays whole.
            const QString stage = QString::fromStdString(JobUnderWayText("", "", status.Stage));
            const QString job =
                metrics.elidedText(QString::fromStdString(status.Job), Qt::ElideRight,
                                   std::max(0, room - metrics.horizontalAdvance(stage)));
            const QString rest =
                QString::fromStdString(JobUnderWayText(job.toStdString(), "", status.Stage));
            const QString device =
                metrics.elidedText(QString::fromStdString(status.Device), Qt::ElideRight,
                                   std::max(0, room - metrics.horizontalAdvance(rest)));
            text = QString::fromStdString(
                JobUnderWayText(job.toStdString(), device.toStdString(), status.Stage));
        }
    }
    pnlStatus1->setText(text);
    pnlStatus1->setToolTip(QString::fromStdString(status.Tooltip));
    if (tmrCountdown == nullptr)
        return;
    if (!status.Counting)
        tmrCountdown->stop();
    else if (!tmrCountdown->isActive())
        tmrCountdown->start();
}

// Its row stays chosen across the address it came back at.
void TfrmMain::DeviceBack(const DeviceEntry&, const DeviceEntry& now) {
    ShowDevice(now.Id);
}

// Only F9's single rewrite shows messages: its failing step's before its
// outcome, the one about its return after.
void TfrmMain::ShowMessage(const std::string& text, std::function<void()> answered) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    connect(box, &QDialog::finished, this, [answered = std::move(answered)] { answered(); });
    OpenModal(box);
}

void TfrmMain::RewriteDone(bool) {}

void TfrmMain::actReburnDeviceExecute() {
    // The command promises the devices selected in the list: a focused row
    // whose selection the user cleared is not a choice.  Nothing is written,
    // and the status bar says so for a moment, over its panels, whose
    // outcome stays the last rewrite's.
    const std::vector<DeviceId> selected = SelectedIds();
    if (selected.empty()) {
        if (FModel->rowCount() > 0)
            sbrStatus->showMessage(WindowText(MainTexts::ChooseDevice), PassingMessageMs);
        return;
    }
    if (selected.size() == 1) {
        // A device whose product id was erased can only have it back by the
        // user's word: F9 offers that, and writes nothing by itself.
        const DeviceEntry* device = FController.Account().Find(selected.front());
        const DeviceKind kind =
            device != nullptr ? RowState::Of(*device, FController.Account().Record(device->Id)).Read
                              : DeviceKind::InOrder;
        if (kind == DeviceKind::ProductErased) {
            AskRestore(*device);
            return;
        }
        // The identity kept from before a write cut short is written only
        // once the user has seen it.
        if (kind == DeviceKind::WriteCutShort) {
            AskFinishCutWrite(*device);
            return;
        }
        FController.Rewrite(selected.front());
        return;
    }
    // Several devices: asked once, rewritten one after another with no
    // message in between, summed up in a report and in the status bar.
    // The confirmation leaves out what a rewrite could not write, and says so.
    auto* confirm = new TfrmBatchConfirm(SelectedDevices(), &FController.Account(), this);
    connect(confirm, &QDialog::accepted, this, [this, confirm] {
        std::vector<DeviceId> ids;
        for (const DeviceEntry& device : confirm->Devices())
            ids.push_back(device.Id);
        FController.RewriteBatch(ids);
    });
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
    auto* window = new TfrmBatchReport(report, this);
    window->SetBackendName(FBackendName);
    connect(window, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    OpenModal(window);
}

// Exactly the rows whose device's stored configuration is not the one a
// rewrite writes; none selected when no device needs it.  A device whose
// identity cannot be written back is not one: its rewrite would refuse.
void TfrmMain::actSelectNeedingRewriteExecute() {
    // One whose rewrite failed in this run would fail again: the user may
    // still choose it, and F9 still rewrites it; its row reads otherwise.
    QItemSelection rows;
    QModelIndex first;
    for (int row = 0; row < FModel->rowCount(); ++row) {
        const QModelIndex at = FModel->index(row, 0);
        if (at.data(TDeviceListModel::RowKindRole).toInt() !=
            static_cast<int>(RowState::Kind::NeedsRewrite))
            continue;
        rows.select(at, at);
        if (!first.isValid())
            first = at;
    }
    lvDevices->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    if (first.isValid())
        lvDevices->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void TfrmMain::actRestoreProductExecute() {
    const std::optional<DeviceEntry> focused = FocusedDevice();
    if (focused && FocusedKind() == DeviceKind::ProductErased)
        AskRestore(*focused);
}

void TfrmMain::AskRestore(const DeviceEntry& device) {
    auto* question = new TfrmRestoreProduct(device, FController.Account().RestoreChoices(device.Id),
                                            this, FController.Account().TiedToFamily(device.Id));
    connect(question, &QDialog::accepted, this, [this, question, id = device.Id] {
        if (const std::optional<std::uint16_t> product = question->ChosenProduct()) {
            FController.RestoreProduct(id, *product);
        }
    });
    OpenModal(question);
}

void TfrmMain::AskFinishCutWrite(const DeviceEntry& device) {
    const QString text = WindowText(MainTexts::FinishCutWriteQuestion)
                             .arg(QString::fromStdString(DeviceText::Own(device.Manufacturer)),
                                  QString::fromStdString(DeviceText::Description(device)),
                                  QString::fromStdString(DeviceText::Serial(device)));
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), text,
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("FinishCutWriteQuestion"));
    QPushButton* write =
        box->addButton(WindowText(MainTexts::FinishCutWrite), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(WindowText(MainTexts::Cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QDialog::finished, this, [this, box, write, id = device.Id] {
        if (box->clickedButton() == write)
            FController.FinishCutWrite(id);
    });
    OpenModal(box);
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
    if (watched == pnlStatus1 && event->type() == QEvent::Resize)
        ShowStatus();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::actCopyJournalExecute() {
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(FController.StationJournal().Text()));
    FController.JournalCopied();
    ShowJournal();
}

void TfrmMain::actSaveJournalExecute() {
    SaveJournal({});
}

void TfrmMain::SaveJournal(std::function<void(bool saved)> done) {
    // Headed by what it came from, so that a saved file tells its story,
    // and the mode's counts; the lines as they stand when the user chose to
    // save.
    const QString text =
        TSavedHead::Text(MainTexts::JournalHeadSaved, FBackendName) +
        QString::fromStdString(FController.Station().CountsText()) + QStringLiteral("\n\n") +
        QString::fromStdString(FController.StationJournal().Text()) + QLatin1Char('\n');
    const std::size_t lines = FController.StationJournal().Lines().size();
    const TTextSaver saver(
        this,
        {QStringLiteral("SaveJournalDialog"), WindowText(MainTexts::SaveJournalTitle),
         WindowText(MainTexts::JournalFileFilter),
         WindowText(MainTexts::JournalFileName).arg(TSavedHead::FileTime()),
         QStringLiteral("JournalNotSaved"), WindowText(MainTexts::JournalNotSaved)},
        [this](QDialog* dialog) { OpenModal(dialog); });
    saver.Save(text, [this, lines, done](const QString& path) {
        if (!path.isEmpty()) {
            FController.JournalSaved(lines, QDir::toNativeSeparators(path).toStdString());
            ShowJournal();
        }
        if (done)
            done(!path.isEmpty());
    });
}

void TfrmMain::actAutoReburnExecute(bool checked) {
    if (!checked) {
        FController.TurnStationOff();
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
        // The devices attached now are left alone.
        FController.TurnStationOn();
    });
    OpenModal(box);
}

void TfrmMain::ShowJournal() {
    const Journal& journal = FController.StationJournal();
    pnlJournal->Show(journal, QString::fromStdString(FController.JournalTitle()),
                     QString::fromStdString(FController.StationCounts()),
                     FController.LatestOutcome());
    const bool any = !journal.Lines().empty();
    actCopyJournal->setEnabled(any);
    actSaveJournal->setEnabled(any);
}

void TfrmMain::StationTurned(bool on, const std::string&) {
    actAutoReburn->setChecked(on);
    const QList<int> before = splMain->sizes();
    pnlJournal->show();
    ShowJournal();
    if (on)
        FListScrolledAway = false;
    FitJournal(on, before);
}

// While the mode is on, the journal is what the technician reads: it gets
// room for several lines, from the details first, then from the list,
// each keeping its least; turned off, the list gets that room back.  Once
// the user has dragged the bars, the room stays as the user gave it.
void TfrmMain::FitJournal(bool station, const QList<int>& before) {
    if (FRoomChosen || before.size() != 3)
        return;
    int list = before[0], details = before[1], journal = before[2];
    const int total = list + details + journal;
    if (station) {
        const int detailsLeast = pnlDetails->minimumSizeHint().height();
        const int rowHeight = std::max(lvDevices->sizeHintForRow(0), fontMetrics().height() + 4);
        const int listLeast = lvDevices->header()->sizeHint().height() +
                              StationListRows * rowHeight + 2 * lvDevices->frameWidth();
        const int wanted = std::max(journal, pnlJournal->HeightFor(StationJournalLines));
        int missing = wanted - journal;
        const int fromDetails = std::clamp(details - detailsLeast, 0, missing);
        details -= fromDetails;
        missing -= fromDetails;
        const int fromList = std::clamp(list - listLeast, 0, missing);
        list -= fromList;
        journal = total - list - details;
        FRoomBefore = before;
    } else {
        if (FRoomBefore.size() != 3)
            return;
        // What the journal gives back goes to the list first, as far as it
        // had before, then to the details, as far as they had.
        int freed = journal - std::min(journal, JournalHeight);
        journal -= freed;
        const int toList = std::clamp(FRoomBefore[0] - list, 0, freed);
        list += toList;
        freed -= toList;
        const int toDetails = std::clamp(FRoomBefore[1] - details, 0, freed);
        details += toDetails;
        list += freed - toDetails;
    }
    splMain->setSizes({list, details, journal});
}

// Station mode's own lines, and the lines of F9 and the batch while it is
// on: the journal holds them already.
void TfrmMain::StationEvents(const std::vector<StationMode::Event>& events, const std::string&) {
    ShowJournal();
    if (std::any_of(events.begin(), events.end(),
                    [](const StationMode::Event& e) { return e.Failure; })) {
        QApplication::alert(this);
        QApplication::beep();
    }
}

void TfrmMain::UpdateDetails() {
    const std::optional<DeviceEntry> device = FocusedDevice();
    pnlDetails->Show(device ? QString::fromStdString(DeviceDetails::Panel(
                                  *device, FController.Account().Record(device->Id)))
                            : WindowText(MainTexts::NoDeviceChosen));
    // The restore is offered for the focused device, where it is one.
    actRestoreProduct->setEnabled(FocusedKind() == DeviceKind::ProductErased);
}
