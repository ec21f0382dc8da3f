#include "tests/ui/MainWindowFixture.h"
#include "tests/device/InsightLender.h"
#include "tests/ui/GuiThread.h"
#include "ui/TDeviceListModel.h"
#include "ui/TModalWindows.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#ifdef _WIN32
// On Windows the window runs on the vendor library's calls, as the program
// does: the stand-in ftd2xx.dll beside the test program answers them from
// the bus that this function lends it.  It is linked into every main window
// test program, so each of them exports it.
namespace {
SimulatedBus* lentBus = nullptr;
}
extern "C" __declspec(dllexport) D2xxApi* KorvelStandInHostBus() {
    return lentBus;
}
#endif

SimulatedDevice Family(std::uint16_t productId, std::string description, std::string serial) {
    return MakeSimulatedDevice(0x0403, productId, "Korvel", std::move(description),
                               std::move(serial));
}

// Has the same vendor id as the family devices, so the vendor alone does not tell it apart.
SimulatedDevice Foreign() {
    return MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI");
}

bool HourglassShows() {
    // The cursor belongs to the GUI thread; device hooks run on the worker.
    bool shows = false;
    // The call returns only after the lambda has run, so capturing the local by reference is sound
    // from either thread.
    OnGuiThread([&] {
        const QCursor* cursor = QApplication::overrideCursor();
        // A null override cursor means that none is set, which counts as no hourglass.
        shows = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
    return shows;
}

namespace {

std::vector<ModalAnswer*>& Answers() {
    static std::vector<ModalAnswer*> answers;
    return answers;
}

} // namespace

ModalAnswer::ModalAnswer(std::function<bool(QDialog*)> answer) : answer_(std::move(answer)) {
    Answers().push_back(this);
    TModalWindows::Answer(&ModalAnswer::Offer);
}

ModalAnswer::~ModalAnswer() {
    std::erase(Answers(), this);
    if (Answers().empty())
        TModalWindows::Answer(nullptr);
}

void ModalAnswer::Offer(QDialog* dialog) {
    // An answer may start or end others: each is looked up again.
    const std::vector<ModalAnswer*> answers = Answers();
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
        if (std::find(Answers().begin(), Answers().end(), *it) != Answers().end() &&
            (*it)->answer_(dialog))
            return;
}

ModalCloser::ModalCloser(QLabel* panel1)
    : panel1_(panel1), answer_([this](QDialog* dialog) {
          Close(dialog);
          return true;
      }) {}

void ModalCloser::Close(QDialog* modal) {
    SeenBox seen;
    seen.Title = modal->windowTitle();
    seen.Parent = modal->parentWidget();
    seen.Panel1 = panel1_->text();
    seen.Hourglass = HourglassShows();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.IsMessageBox = true;
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.ButtonCount = static_cast<int>(box->buttons().size());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.HasOk = ok != nullptr;
        Seen.push_back(seen);
        if (ok != nullptr)
            ok->click();
        else
            box->reject();
        return;
    }
    Seen.push_back(seen);
    modal->reject();
}

OnFirstModal::OnFirstModal(std::function<void(QWidget*)> handle)
    : handle_(std::move(handle)), answer_([this](QDialog* dialog) {
          if (handled_)
              return false;
          handled_ = true;
          handle_(dialog);
          return true;
      }) {}

BatchUser::BatchUser(bool confirm, const SimulatedBus& bus, std::function<void()> atReport)
    : confirm_(confirm), bus_(bus), atReport_(std::move(atReport)), answer_([this](QDialog* d) {
          Act(d);
          return true;
      }) {}

void BatchUser::Act(QDialog* modal) {
    if (auto* confirmation = qobject_cast<TfrmBatchConfirm*>(modal)) {
        Question = confirmation->lblQuestion->text();
        for (int i = 0; i < confirmation->lvDevices->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = confirmation->lvDevices->topLevelItem(i);
            Listed << row->text(0) + " | " + row->text(1);
        }
        CallsAtConfirmation = bus_.Calls().size();
        (confirm_ ? confirmation->btnReburn : confirmation->btnCancel)->click();
    } else if (auto* report = qobject_cast<TfrmBatchReport*>(modal)) {
        if (atReport_)
            atReport_();
        Summary = report->lblSummary->text();
        Report = report->memReport->toPlainText().split('\n');
        report->btnClose->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Boxes << box->text();
        BoxesUnderHourglass += HourglassShows() ? 1 : 0;
        box->button(QMessageBox::Ok)->click();
    }
}

void MainWindowFixture::Create(bool withPlaces, bool demo) {
#ifdef _WIN32
    lentBus = &bus;
    std::string error;
    library = D2xxLibrary::Load(D2xxLibrary::DefaultName, error);
    QVERIFY2(library != nullptr, error.c_str());
    D2xxApi& calls = *library;
#else
    D2xxApi& calls = bus;
#endif
    if (withPlaces)
        view = std::make_unique<InsightLender>(calls, bus);
    else
        view = std::make_unique<LibraryView>(calls);
    TProgram::Parts parts;
    parts.ListenForChanges = false;
    if (demo)
        parts.Simulated = &bus;
    program = std::make_unique<TProgram>(*view, parts);
    window = &program->MainWindow();
    bus.SetChangeSink(&program->Controller());
    list = window->findChild<QTreeView*>(QStringLiteral("lvDevices"));
    panel0 = window->findChild<QLabel*>(QStringLiteral("pnlStatus0"));
    panel1 = window->findChild<QLabel*>(QStringLiteral("pnlStatus1"));
    QVERIFY(list && panel0 && panel1);
}

void MainWindowFixture::Show() {
    window->show();
    // The first scan's boxes, if any, are closed before the window is
    // made the active one.
    Settle();
    Activate();
}

void MainWindowFixture::Settle() {
    // The notice of devices without rights waits for no work: a test reads
    // and closes it itself.
    const auto waiting = [] {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal->objectName() != QStringLiteral("AccessNotice");
    };
    // The wait keeps processing events, so the helpers' timers can close dialogs meanwhile. Both
    // conditions must hold at once, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window->Busy() && !waiting(), 30000);
    // What the controller posted last, its last view call included.
    QCoreApplication::processEvents();
}

void MainWindowFixture::TurnStationOn() {
    OnFirstModal answer([](QWidget* modal) {
        for (QAbstractButton* b : qobject_cast<QMessageBox*>(modal)->buttons())
            if (b->text() == QStringLiteral("Включить"))
                b->click();
    });
    window->actAutoReburn->trigger();
    QTRY_VERIFY(answer.Handled());
    QVERIFY(window->actAutoReburn->isChecked());
    Settle();
}

void MainWindowFixture::PlugAndAwaitLine(const SimulatedDevice& device) {
    const std::size_t lines = window->Controller().StationJournal().Lines().size();
    window->Controller().RunOnWorker([this, device] { bus.Plug(bus.Size(), device); });
    QTRY_VERIFY_WITH_TIMEOUT(window->Controller().StationJournal().Lines().size() > lines, 10000);
    Settle();
}

void MainWindowFixture::SaveJournalTo(const QString& path) {
    ModalAnswer answer([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files == nullptr)
            return false;
        files->selectFile(path);
        dialog->accept();
        return true;
    });
    window->actSaveJournal->trigger();
    QTRY_VERIFY(QFile::exists(path));
}

SimulatedBus& MainWindowFixture::BusAtRest() {
    // Qt Test's QTRY macros return without a value on failure, which a function returning a
    // reference cannot do, so the wait and the failure are written out.
    if (!QTest::qWaitFor([this] { return !window->Busy(); }, 30000))
        QTest::qFail("the controller is still busy", __FILE__, __LINE__);
    return bus;
}

void MainWindowFixture::Activate() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void MainWindowFixture::Press(Qt::Key key) {
    PressOnly(key);
    Settle();
}

void MainWindowFixture::PressOnly(Qt::Key key) {
    Activate();
    QTest::keyClick(window, key);
}

void MainWindowFixture::F9DoesNothing() {
    const std::size_t before = bus.Calls().size();
    ModalCloser closer(panel1);
    Press(Qt::Key_F9);
    QCOMPARE(bus.Calls().size(), before);
    QVERIFY(closer.Seen.empty());
    QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
    QCOMPARE(window->sbrStatus->currentMessage(),
             RowCount() > 0 && SelectedRows().isEmpty()
                 ? QStringLiteral("Выберите устройство в списке")
                 : QString());
}

QAction* MainWindowFixture::Action(const char* name) {
    return window->findChild<QAction*>(QLatin1String(name));
}

int MainWindowFixture::RowCount() const {
    return list->model()->rowCount();
}

QString MainWindowFixture::Cell(int row, int column) const {
    return list->model()->index(row, column).data().toString();
}

RowState::Kind MainWindowFixture::KindAt(int row) const {
    return static_cast<RowState::Kind>(
        list->model()->index(row, 0).data(TDeviceListModel::RowKindRole).toInt());
}

bool MainWindowFixture::FailureMarkAt(int row) const {
    return list->model()->index(row, 0).data(TDeviceListModel::FailureMarkRole).toBool();
}

DeviceId MainWindowFixture::IdAt(int row) const {
    return list->model()->index(row, 0).data(TDeviceListModel::DeviceIdRole).toULongLong();
}

int MainWindowFixture::IndexOf(int row) const {
    const DeviceEntry* device = window->Controller().Account().Find(IdAt(row));
    return device != nullptr ? device->DeviceIndex : -1;
}

QStringList MainWindowFixture::Rows() const {
    QStringList rows;
    for (int i = 0; i < RowCount(); ++i)
        rows << Cell(i, 0) + " | " + Cell(i, 1) + " | " + QString::number(IndexOf(i));
    return rows;
}

int MainWindowFixture::CurrentRow() const {
    return list->currentIndex().isValid() ? list->currentIndex().row() : -1;
}

QList<int> MainWindowFixture::SelectedRows() const {
    QList<int> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (list->selectionModel()->isRowSelected(i))
            rows << i;
    return rows;
}

void MainWindowFixture::Choose(int row) {
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
}

void MainWindowFixture::SetCurrent(int row) {
    list->setCurrentIndex(list->model()->index(row, 0));
}

void MainWindowFixture::SetSelected(int row, bool selected) {
    const QModelIndex at = list->model()->index(row, 0);
    list->selectionModel()->select(
        at, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                QItemSelectionModel::Rows);
}

QString MainWindowFixture::ToolTipAt(int row, int column) const {
    return list->model()->index(row, column).data(Qt::ToolTipRole).toString();
}

QImage MainWindowFixture::IconAt(int row) const {
    return list->model()
        ->index(row, TDeviceListModel::StateColumn)
        .data(Qt::DecorationRole)
        .value<QIcon>()
        .pixmap(16, 16)
        .toImage();
}

QStringList MainWindowFixture::Descriptions() const {
    QStringList texts;
    for (int i = 0; i < RowCount(); ++i)
        texts << Cell(i, 0);
    return texts;
}

QString MainWindowFixture::SelectedDescription() const {
    const QList<int> selected = SelectedRows();
    return selected.size() == 1 ? Cell(selected[0], 0) : QString();
}

int MainWindowFixture::Scans(std::size_t from) const {
    // Counts exact names, so other listing calls such as FT_CreateDeviceInfoList are left out.
    return CallsSince(from).count("FT_ListDevices");
}

QStringList MainWindowFixture::CallsSince(std::size_t from) const {
    QStringList names;
    // The start is an earlier size of the log: with 12 calls then and 15 now, the last three names
    // are returned, and none if nothing was added.
    for (std::size_t i = from; i < bus.Calls().size(); ++i)
        names << QString::fromStdString(bus.Calls()[i].Name);
    return names;
}

void MainWindowFixture::init() {
    // Gives each test an empty bus and call log. The window is made separately, so a test can
    // attach devices first.
    bus = SimulatedBus();
}

void MainWindowFixture::cleanup() {
    Destroy();
}

void MainWindowFixture::Destroy() {
    if (window != nullptr)
        QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), 30000);
    bus.SetChangeSink(nullptr);
    window = nullptr;
    program.reset();
    QCOMPARE(bus.OpenHandles(), 0);
    QCOMPARE(bus.UnknownCloses(), 0);
}
