#pragma once
#include "app/TProgram.h"
#include "device/backends/DemoBus.h"
#include "device/d2xx/AccessAudit.h"
#include "device/rewrite/DoProgDevice.h"
#include "ui/TfrmMain.h"

#include "device/account/RowState.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTreeView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include "device/backends/D2xxLibrary.h"
#endif

// What the main window's test programs share: the devices they plug in, the
// stand-ins for the user at the modal windows, and the window itself on a
// simulated bus.

inline const QString CountWarningText = QStringLiteral(
    "Ошибка получения количества устройств. Проверьте правильность установки драйверов.");

SimulatedDevice Family(std::uint16_t productId, std::string description,
                       std::string serial = "12345678");
SimulatedDevice Foreign();

// Whether the hourglass shows now, over whatever window has the mouse.
bool HourglassShows();

// What the user saw of one modal window, and what the main window's
// status showed at that moment.
struct SeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int ButtonCount = 0;
    bool HasOk = false;
    QWidget* Parent = nullptr;
    QString Panel1;
    bool IsMessageBox = false;
    bool Hourglass = false;
};

// Answers the modal windows the main window opens while it lives, through
// the window's own opener (TModalWindows::Answer), as they show: no timer,
// no polling.  Each window goes to the answers alive, the newest first,
// until one deals with it.
class ModalAnswer {
public:
    // `answer`: true once it has dealt with the window.
    explicit ModalAnswer(std::function<bool(QDialog*)> answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

private:
    static void Offer(QDialog* dialog);

    std::function<bool(QDialog*)> answer_;
};

// Closes every modal window that comes up while it lives, the way a user
// presses OK, and remembers each one.
class ModalCloser {
public:
    explicit ModalCloser(QLabel* panel1);
    std::vector<SeenBox> Seen;

private:
    void Close(QDialog* modal);

    QLabel* panel1_;
    ModalAnswer answer_;
};

// Runs `handle` once, inside the first modal window that comes up while it
// lives, which stays open until `handle` closes it.
class OnFirstModal {
public:
    explicit OnFirstModal(std::function<void(QWidget*)> handle);
    bool Handled() const { return handled_; }

private:
    std::function<void(QWidget*)> handle_;
    bool handled_ = false;
    ModalAnswer answer_;
};

// Goes through a batch's windows as the user does: "Перепрошить" or
// "Отмена" in the confirmation, reads the report and closes it, and notes
// and closes any message box (there should be none).
class BatchUser {
public:
    BatchUser(bool confirm, const SimulatedBus& bus, std::function<void()> atReport = {});
    QString Question;
    QStringList Listed;
    std::size_t CallsAtConfirmation = 0;
    QString Summary;
    QStringList Report;
    QStringList Boxes;
    int BoxesUnderHourglass = 0;

private:
    void Act(QDialog* modal);

    bool confirm_;
    const SimulatedBus& bus_;
    std::function<void()> atReport_;
    ModalAnswer answer_;
};

// A backend's word on devices the user may not open.
class FixedAudit : public AccessAudit {
public:
    std::uint32_t DevicesWithoutAccess() const override { return Count; }
    std::uint32_t Count = 0;
};

// The main window on a fresh simulated bus for each test function: a test
// class derives from it, and QtTest runs its init() and cleanup() around
// every test, which then checks that every device handle was closed.
class MainWindowFixture : public QObject {
    Q_OBJECT

protected:
    // The quiet time a test waits for, shortened from the program's second.
    static constexpr int RefreshMs = 50;

    SimulatedBus bus;
#ifdef _WIN32
    std::unique_ptr<D2xxLibrary> library;
#endif
    // What the window runs on besides the bus itself (LibraryView.h).
    std::unique_ptr<D2xxApi> view;
    // The program as start-up composes it, over the view, without the
    // system's word on the bus: the bus itself tells of its changes.
    std::unique_ptr<TProgram> program;
    TfrmMain* window = nullptr;
    QTreeView* list = nullptr;
    QLabel* panel0 = nullptr;
    QLabel* panel1 = nullptr;

    // The window on the bus, or on Windows on the stand-in library over it.
    // `withPlaces`: with what the bus knows of places and ports, which the
    // vendor's library keeps to itself.
    // `demo`: with the demo's menu, as the program has it on the simulated
    // bus.
    void Create(bool withPlaces = true, bool demo = false);
    // Shows the window and waits for its first scan.
    void Show();
    // The program taken apart once its controller is idle, its handles all
    // closed: for a test that makes the window more than once.
    void Destroy();
    void Activate();
    // Runs the window until its controller has nothing under way or
    // waiting and no modal window is open (a stand-in for the user closes
    // those).
    void Settle();
    // The bus, once the controller has nothing under way: while work runs,
    // the worker alone touches the bus.  Nothing starts again before the
    // test runs the window's events, so until then the test may read and
    // change the bus as it likes.
    SimulatedBus& BusAtRest();
    // A key pressed on the window, as the user presses it, and what it
    // started run to its end (Settle).
    void Press(Qt::Key key);
    // The key alone, what it started left running: from a device hook,
    // where the worker waits for the GUI thread.
    void PressOnly(Qt::Key key);
    // F9 with nothing to rewrite: no device call, no message box, no
    // outcome; where rows are listed but none is selected, the status bar
    // says for a moment to choose one.
    void F9DoesNothing();
    // Station mode turned on as the user does, its question answered
    // "Включить", and the scan it judges run to its end.
    void TurnStationOn();
    // A device plugged in as the user would, its journal line awaited and
    // what it brought run to its end.
    void PlugAndAwaitLine(const SimulatedDevice& device);
    // The journal saved to `path`, as the user picks it in the dialog.
    void SaveJournalTo(const QString& path);
    QAction* Action(const char* name);
    // The list's rows, as the window's model gives them.
    int RowCount() const;
    QString Cell(int row, int column) const;
    // What a row shows, as the core decided it (its model's role).
    RowState::Kind KindAt(int row) const;
    bool FailureMarkAt(int row) const;
    DeviceId IdAt(int row) const;
    // The device index of a row's device, as the controller lists it now.
    int IndexOf(int row) const;
    // "description | serial | index" of every row.
    QStringList Rows() const;
    int CurrentRow() const;
    QList<int> SelectedRows() const;
    // The row made the focused one, and the only one selected, as a click.
    void Choose(int row);
    // The row made the focused one as the list's own setCurrentIndex does.
    void SetCurrent(int row);
    void SetSelected(int row, bool selected);
    QString ToolTipAt(int row, int column = 0) const;
    // The state column's image, as the list draws it.
    QImage IconAt(int row) const;
    QStringList Descriptions() const;
    QString SelectedDescription() const;
    int Scans(std::size_t from) const;
    // The calls made since `from`, by name.
    QStringList CallsSince(std::size_t from) const;

    // QtTest finds these by name through the test class's meta-object, and
    // only among private slots; the helpers above are not slots, or it
    // would run them as tests.
private slots:
    void init();
    void cleanup();
};
