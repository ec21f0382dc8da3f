#include "ui/TfrmMain.h"
#include "device/DoProgDevice.h"
#include "device/backends/DemoBus.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"
#include "ui/TfrmBatchReport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#ifdef _WIN32
#include "device/backends/D2xxLibrary.h"

// On Windows the window runs on the vendor library's calls, as the program
// does: the stand-in ftd2xx.dll beside this program answers them from the
// bus that this function lends it.
namespace {
SimulatedBus* lentBus = nullptr;
}
extern "C" __declspec(dllexport) D2xxApi* KorvelStandInHostBus() {
    return lentBus;
}
#endif

namespace {

const QString CountWarningText = QStringLiteral(
    "Ошибка получения количества устройств. Проверьте правильность установки дрйверов.");

SimulatedDevice Family(std::uint16_t productId, std::string description,
                       std::string serial = "12345678") {
    return MakeSimulatedDevice(0x0403, productId, "Korvel", std::move(description),
                               std::move(serial));
}

SimulatedDevice Foreign() {
    return MakeSimulatedDevice(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI");
}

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
};

// Closes every modal window that comes up while it lives, the way a user
// presses OK, and remembers each one.
class ModalCloser : public QObject {
public:
    explicit ModalCloser(QLabel* panel1) : panel1_(panel1) {
        connect(&timer_, &QTimer::timeout, this, &ModalCloser::CloseActive);
        timer_.start(1);
    }
    std::vector<SeenBox> Seen;

private:
    void CloseActive() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        SeenBox seen;
        seen.Title = modal->windowTitle();
        seen.Parent = modal->parentWidget();
        seen.Panel1 = panel1_->text();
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
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            Seen.push_back(seen);
            dialog->reject();
        }
    }

    QLabel* panel1_;
    QTimer timer_;
};

// Runs `handle` once, inside the first modal window that comes up while it
// lives, which stays open until `handle` closes it.
class OnFirstModal : public QObject {
public:
    explicit OnFirstModal(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || handled_)
                return;
            handled_ = true;
            handle_(modal);
        });
        timer_.start(1);
    }
    bool Handled() const { return handled_; }

private:
    std::function<void(QWidget*)> handle_;
    QTimer timer_;
    bool handled_ = false;
};

// Goes through a batch's windows as the user does: "Перепрошить" or
// "Отмена" in the confirmation, reads the report and closes it, and notes
// and closes any message box (there should be none).
class BatchUser : public QObject {
public:
    BatchUser(bool confirm, const SimulatedBus& bus, std::function<void()> atReport = {})
        : confirm_(confirm), bus_(bus), atReport_(std::move(atReport)) {
        connect(&timer_, &QTimer::timeout, this, &BatchUser::Act);
        timer_.start(1);
    }
    QString Question;
    QStringList Listed;
    std::size_t CallsAtConfirmation = 0;
    QString Summary;
    QStringList Report;
    QStringList Boxes;

private:
    void Act() {
        if (acting_)
            return;
        acting_ = true;
        QWidget* modal = QApplication::activeModalWidget();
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
            box->button(QMessageBox::Ok)->click();
        }
        acting_ = false;
    }

    bool confirm_;
    const SimulatedBus& bus_;
    std::function<void()> atReport_;
    QTimer timer_;
    bool acting_ = false;
};

// A backend's word on devices the user may not open.
class FixedAudit : public AccessAudit {
public:
    std::uint32_t DevicesWithoutAccess() const override { return Count; }
    std::uint32_t Count = 0;
};

} // namespace

class TfrmMainTest : public QObject {
    Q_OBJECT

private:
    // The quiet time a test waits for, shortened from the program's second.
    static constexpr int RefreshMs = 50;

    SimulatedBus bus;
#ifdef _WIN32
    std::unique_ptr<D2xxLibrary> library;
#endif
    std::unique_ptr<TfrmMain> window;
    QTreeWidget* list = nullptr;
    QLabel* panel0 = nullptr;
    QLabel* panel1 = nullptr;

    void Create() {
#ifdef _WIN32
        lentBus = &bus;
        std::string error;
        library = D2xxLibrary::Load(D2xxLibrary::DefaultName, error);
        QVERIFY2(library != nullptr, error.c_str());
        window = std::make_unique<TfrmMain>(*library);
#else
        window = std::make_unique<TfrmMain>(bus);
#endif
        window->SetDevicePlaces(&bus);
        bus.SetChangeSink(window.get());
        list = window->findChild<QTreeWidget*>(QStringLiteral("lvDevices"));
        panel0 = window->findChild<QLabel*>(QStringLiteral("pnlStatus0"));
        panel1 = window->findChild<QLabel*>(QStringLiteral("pnlStatus1"));
        QVERIFY(list && panel0 && panel1);
    }
    void Show() {
        window->show();
        Activate();
    }
    void Activate() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // A key pressed on the window, as the user presses it.
    void Press(Qt::Key key) {
        Activate();
        QTest::keyClick(window.get(), key);
    }
    // F9 with nothing to rewrite: no device call, no message, no outcome.
    void F9DoesNothing() {
        const std::size_t before = bus.Calls().size();
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QCOMPARE(bus.Calls().size(), before);
        QVERIFY(closer.Seen.empty());
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
    }
    QAction* Action(const char* name) {
        return window->findChild<QAction*>(QLatin1String(name));
    }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows << row->text(0) + " | " + row->text(1) + " | " +
                        row->data(0, Qt::UserRole).toString();
        }
        return rows;
    }
    int CurrentRow() const {
        return list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    }
    QStringList Descriptions() const {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0);
        return texts;
    }
    QString SelectedDescription() const {
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        return selected.size() == 1 ? selected[0]->text(0) : QString();
    }
    int Scans(std::size_t from) const {
        return CallsSince(from).count("FT_ListDevices");
    }
    // The calls made since `from`, by name.
    QStringList CallsSince(std::size_t from) const {
        QStringList names;
        for (std::size_t i = from; i < bus.Calls().size(); ++i)
            names << QString::fromStdString(bus.Calls()[i].Name);
        return names;
    }

private slots:
    void init() {
        bus = SimulatedBus();
    }

    void cleanup() {
        bus.SetChangeSink(nullptr);
        window.reset();
        QCOMPARE(bus.OpenHandles(), 0);
        QCOMPARE(bus.UnknownCloses(), 0);
    }

    void ShowingTheWindowListsTheFamilyDevices() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        // "Korvel Адаптер USB-232" in the device's own Windows-1251 bytes.
        bus.Add(Family(0xE3B0, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232", "1234567"));
        Create();

        QCOMPARE(panel0->text(), QStringLiteral("Устройств:"));
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
        QCOMPARE(window->DeviceCount(), 0);
        QVERIFY(bus.Calls().empty());

        Show();
        const QStringList expected = {
            QStringLiteral("Korvel K-Link USB | 979-52-252627 | 0"),
            QStringLiteral("Korvel Адаптер USB-232 | 000-00-0000 | 2"),
        };
        QCOMPARE(Rows(), expected);
        QCOMPARE(CurrentRow(), 0);
        QVERIFY(list->topLevelItem(0)->isSelected());
        QCOMPARE(window->focusWidget(), list);
        QCOMPARE(window->DeviceCount(), 3);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));
        QVERIFY(Action("actReburnDevice")->isEnabled());

        // The same devices again: the same list, the chosen row kept.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(CurrentRow(), 1);
        Press(Qt::Key_F5);
        QCOMPARE(Rows(), expected);
        QCOMPARE(CurrentRow(), 1);
        QVERIFY(list->topLevelItem(1)->isSelected());
        QVERIFY(!list->topLevelItem(0)->isSelected());
    }

    void F9RewritesTheFocusedDevice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFGH"));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toInt(), 2);

        // Which cursor each device open of the rewrite and of the refresh
        // after it runs under.
        std::vector<bool> hourglass;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            const QCursor* cursor = QApplication::overrideCursor();
            hourglass.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        });
        const std::size_t before = bus.Calls().size();
        const auto untouchedPower = bus.Config(0).Data.MaxPower;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QVERIFY(closer.Seen.empty());
        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        // The chip has no room for the ID code: it is checked in what was handed over.
        QCOMPARE(bus.Programmed()[0].ManufacturerId, std::string(ManufacturerIdCode));
        const DeviceConfig rewritten = bus.Config(2);
        QCOMPARE(rewritten.SerialNumber, std::string("ABCDEFGH"));
        QCOMPARE(int(rewritten.Data.MaxPower), 250);
        QCOMPARE(int(bus.Config(0).Data.MaxPower), int(untouchedPower));
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));

        // Rewrite, then a fresh scan of all three devices.
        const QStringList calls = CallsSince(before);
        const QStringList rewrite = {"FT_Open",          "FT_EE_Read",    "FT_Close", "FT_Open",
                                     "FT_GetDeviceInfo", "FT_EE_Program", "FT_Close", "FT_Open",
                                     "FT_EE_Read",       "FT_Close"};
        QCOMPARE(calls.mid(0, rewrite.size()), rewrite);
        QCOMPARE(calls.mid(rewrite.size()).count("FT_ListDevices"), 1);
        QCOMPARE(calls.mid(rewrite.size()).count("FT_EE_Read"), 3);
        QCOMPARE(CurrentRow(), 1);
        QVERIFY(list->currentItem()->isSelected());
        QCOMPARE(window->focusWidget(), list);
        QCOMPARE(hourglass, std::vector<bool>(6, true));
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // The outcome stays through later refreshes.
        Press(Qt::Key_F5);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
    }

    // Whether the device needs the rewrite, what differs and where it is,
    // before F9 and after it; the first two columns as they always were,
    // all four in sight.
    void EachRowTellsItsStateAndPort() {
        SimulatedDevice device = Family(0xE378, "Korvel K-Link USB"); // as it leaves production
        device.SerialPort = "COM5";
        device.UsbPort = "1-2.4";
        bus.Add(device);
        Create();
        Show();

        const QTreeWidgetItem* header = list->headerItem();
        QCOMPARE(header->text(2), QStringLiteral("Состояние"));
        QCOMPARE(header->text(3), QStringLiteral("Порт"));
        QCOMPARE(list->columnWidth(0), 190);
        QCOMPARE(list->columnWidth(1), 150);
        QVERIFY(list->header()->length() <= list->viewport()->width());
        QCOMPARE(list->accessibleName(), QStringLiteral("Список устройств"));

        auto expectRow = [this](const QString& state, const QString& icon, const QString& details) {
            const QTreeWidgetItem* row = list->topLevelItem(0);
            QVERIFY(row != nullptr);
            QCOMPARE(row->text(2), state);
            QCOMPARE(row->icon(2).pixmap(16, 16).toImage(),
                     QImage(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
            QCOMPARE(row->text(3), QStringLiteral("COM5"));
            for (int column = 0; column < 4; ++column) {
                QCOMPARE(row->toolTip(column), details);
                QCOMPARE(row->data(column, Qt::AccessibleDescriptionRole).toString(), details);
            }
        };
        expectRow(QStringLiteral("Требует перепрошивки"),
                  QStringLiteral(":/images/state/warning.png"),
                  QStringLiteral("Требует перепрошивки:\n"
                                 "Потребляемый ток: сейчас 90 мА, нужно 100 мА\n"
                                 "Пробуждение по USB: сейчас нет, нужно да\n"
                                 "CBUS0: сейчас TXRXLED, нужно TXLED\n"
                                 "CBUS1: сейчас PWRON, нужно RXLED\n"
                                 "CBUS3: сейчас IOMODE, нужно PWRON\n"
                                 "CBUS4: сейчас CLK12, нужно SLEEP\n"
                                 "Драйвер: сейчас D2XX, нужно VCP\n"
                                 "Подключено к USB-порту 1-2.4"));

        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QVERIFY(closer.Seen.empty());
        expectRow(QStringLiteral("В норме"), QStringLiteral(":/images/state/ok.png"),
                  QStringLiteral("В норме: настройки устройства те, что записывает перепрошивка.\n"
                                 "Подключено к USB-порту 1-2.4"));
    }

    void FailedRewriteShowsOneMessage_data() {
        QTest::addColumn<int>("failingStep");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsAfter");
        // A device that no longer opens drops out of the refreshed list.
        QTest::newRow("open for reading") << 0 << QString(ProgramMessages::OpenForRead) << 0;
        QTest::newRow("read") << 1 << QString(ProgramMessages::Read) << 0;
        QTest::newRow("open for writing") << 2 << QString(ProgramMessages::OpenForWrite) << 0;
        QTest::newRow("write") << 3 << QString(ProgramMessages::Write) << 1;
        QTest::newRow("write not kept") << 4 << QString(ProgramMessages::VerifyMismatch) << 1;
    }

    void FailedRewriteShowsOneMessage() {
        QFETCH(int, failingStep);
        QFETCH(QString, message);
        QFETCH(int, rowsAfter);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        QCOMPARE(list->topLevelItemCount(), 1);

        SimulatedDevice& device = bus.Device(0);
        switch (failingStep) {
        case 0:
            device.OpenStatus = FT_DEVICE_NOT_OPENED;
            break;
        case 1:
            device.ReadStatus = FT_EEPROM_READ_FAILED;
            break;
        case 2:
            // The scan made the first open; the rewrite's read is the
            // second and its write the third.
            bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
                if (openNumber == 3)
                    b.Device(0).OpenStatus = FT_DEVICE_NOT_OPENED;
            });
            break;
        case 3:
            device.ProgramStatus = FT_EEPROM_WRITE_FAILED;
            break;
        case 4:
            device.KeepsWrites = false;
            break;
        }
        const std::size_t before = bus.Calls().size();
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(closer.Seen.size(), std::size_t{1});
        const SeenBox& box = closer.Seen.front();
        QVERIFY(box.IsMessageBox);
        QCOMPARE(box.Text, message);
        QCOMPARE(box.Title, QApplication::applicationName());
        QCOMPARE(box.Icon, QMessageBox::NoIcon);
        QCOMPARE(box.ButtonCount, 1);
        QVERIFY(box.HasOk);
        QCOMPARE(box.Parent, window.get());
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        QCOMPARE(CallsSince(before).count("FT_ListDevices"), 1);
        QCOMPARE(list->topLevelItemCount(), rowsAfter);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 1"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void FailedCountQueryKeepsWhatWasShown() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.SetListStatus(FT_OTHER_ERROR);
        Create();
        {
            ModalCloser closer(panel1);
            Show();
            QCOMPARE(closer.Seen.size(), std::size_t{1});
            const SeenBox& box = closer.Seen.front();
            QCOMPARE(box.Icon, QMessageBox::Warning);
            QCOMPARE(box.Title, QStringLiteral("Ошибка"));
            QCOMPARE(box.Text, CountWarningText);
            QCOMPARE(box.ButtonCount, 1);
            QVERIFY(box.HasOk);
            QCOMPARE(box.Parent, window.get());
        }
        // Nothing was scanned: the first state stands, the rewrite command
        // stays enabled and, with no row, does nothing.
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств:"));
        QCOMPARE(window->DeviceCount(), 0);
        QVERIFY(Action("actReburnDevice")->isEnabled());
        std::size_t before = bus.Calls().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Calls().size(), before);

        bus.SetListStatus(FT_OK);
        bus.Add(Foreign());
        Press(Qt::Key_F5);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));

        // A later failure leaves the last good scan on show.
        bus.SetListStatus(FT_OTHER_ERROR);
        bus.Remove(1);
        ModalCloser closer(panel1);
        Press(Qt::Key_F5);
        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, CountWarningText);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(window->DeviceCount(), 2);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
    }

    void FailedCountAfterRewriteComesAfterTheOutcome() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB"));
        Create();
        Show();
        // The scan opened two devices; the rewrite's write is the fourth open.
        bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
            if (openNumber == 4)
                b.SetListStatus(FT_IO_ERROR);
        });
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, CountWarningText);
        QCOMPARE(closer.Seen.front().Panel1, QStringLiteral("Перепрошито успешно"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
    }

    void RewriteNeedsAFocusedRow_data() {
        QTest::addColumn<bool>("foreignAttached");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no device") << false << QStringLiteral("Устройств: 0") << false;
        // Counted but not listed: enabled, yet there is no row to rewrite.
        QTest::newRow("only another maker's") << true << QStringLiteral("Устройств: 1") << true;
    }

    void RewriteNeedsAFocusedRow() {
        QFETCH(bool, foreignAttached);
        QFETCH(QString, count);
        QFETCH(bool, enabled);
        if (foreignAttached)
            bus.Add(Foreign());
        Create();
        Show();

        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(panel0->text(), count);
        QCOMPARE(Action("actReburnDevice")->isEnabled(), enabled);
        auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtBurn"));
        QVERIFY(button != nullptr);
        QCOMPARE(button->isEnabled(), enabled);
        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr && menu->actions().contains(Action("actReburnDevice")));

        F9DoesNothing();
    }

    void RewriteRefusesADeviceOtherThanTheRows() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFGH"));
        Create();
        Show();
        const QString listedSerial = list->topLevelItem(0)->text(1);
        // Replugged since the scan: another family device at the row's index.
        bus.Remove(0);
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFGX"));
        const Ft232rImage before = bus.Device(0).Eeprom;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);

        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, QString(ProgramMessages::StaleList));
        QVERIFY(bus.Programmed().empty());
        QVERIFY(bus.Device(0).Eeprom == before);
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        // The refresh after it lists the device now attached.
        QVERIFY(list->topLevelItem(0)->text(1) != listedSerial);
    }

    void F9NeedsASelectedRow() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        // A click on the list's empty space clears the selection; the row
        // keeps the focus.
        QWidget* viewport = list->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 5));
        QVERIFY(list->currentItem() != nullptr);
        QVERIFY(!list->currentItem()->isSelected());

        F9DoesNothing();
    }

    // A device plugged in or out is listed or dropped after one refresh,
    // which reads only the new device; the chosen row stays with its
    // device, wherever its index moved, and is dropped when it leaves.
    void PlugAndUnplugFollowTheBus() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        Create();
        window->tmrRefresh->setInterval(RefreshMs);
        Show();
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));

        std::size_t before = bus.Calls().size();
        // At a lower place than the chosen device, whose index moves up.
        bus.Plug(0, Family(0xE3B0, "Korvel K-Adapter"));
        QCOMPARE(Scans(before), 0);
        QTRY_COMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(Scans(before), 1);
        QCOMPARE(CallsSince(before).count("FT_EE_Read"), 1);
        QCOMPARE(Descriptions(), (QStringList{"Korvel K-Adapter", "Korvel K-Link USB"}));
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));
        QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toInt(), 1);
        QCOMPARE(window->focusWidget(), list);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));

        // A burst of events: one refresh, once the bus is quiet.
        before = bus.Calls().size();
        bus.Plug(3, Family(0xE37D, "Korvel K-Port USB"));
        bus.Unplug(0);
        bus.Plug(0, Family(0xE37C, "Korvel K-Term USB"));
        QTRY_COMPARE(Descriptions(),
                     (QStringList{"Korvel K-Term USB", "Korvel K-Link USB", "Korvel K-Port USB"}));
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(Scans(before), 1);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Link USB"));
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 4"));

        // The chosen device leaves: no row is chosen for the user, not even
        // when another device comes.
        bus.Unplug(1);
        QTRY_COMPARE(list->topLevelItemCount(), 2);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));
        F9DoesNothing();
        bus.Plug(3, Family(0xE3B1, "Korvel K-Bridge USB"));
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QVERIFY(list->selectedItems().isEmpty());
        F9DoesNothing();

        // Until the user picks one; F5 keeps it and reads every device.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(1)).center());
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Port USB"));
        before = bus.Calls().size();
        Press(Qt::Key_F5);
        QCOMPARE(CallsSince(before).count("FT_EE_Read"), 4);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Port USB"));
    }

    // Two devices carrying one identity: the row chosen stays the one at its
    // place through a refresh, F9 then rewrites that device and no other;
    // without places to tell them apart, no row is chosen for the user.
    void TwinsKeepTheChosenRow_data() {
        QTest::addColumn<bool>("placesKnown");
        QTest::newRow("places known") << true;
        QTest::newRow("no places") << false;
    }

    void TwinsKeepTheChosenRow() {
        QFETCH(bool, placesKnown);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        if (!placesKnown)
            window->SetDevicePlaces(nullptr);
        window->tmrRefresh->setInterval(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(CurrentRow(), 1);

        // A third device plugged in at the top: the twins move down a row.
        bus.Plug(0, Family(0xE3B0, "Korvel K-Adapter"));
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        if (!placesKnown) {
            QVERIFY(list->selectedItems().isEmpty());
            F9DoesNothing();
            return;
        }
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(CurrentRow(), 2);
        const Ft232rImage first = bus.Device(1).Eeprom;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QVERIFY(closer.Seen.empty());
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        QVERIFY(bus.Device(1).Eeprom == first);
        QCOMPARE(bus.Config(2).Data.Cbus0, FT_232R_CBUS_TXLED);
        QCOMPARE(CurrentRow(), 2);
    }

    // A device that keeps dropping off and coming back (a bad cable) never
    // lets the bus be quiet; the list is refreshed all the same, within the
    // longest wait of the first event, so a device plugged in for good shows.
    void AFlappingDeviceDelaysTheRefreshBoundedly() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        window->tmrRefresh->setInterval(RefreshMs);
        window->tmrRefreshLimit->setInterval(6 * RefreshMs);
        Show();

        QTimer flapping;
        bool attached = true;
        connect(&flapping, &QTimer::timeout, [&] {
            if (attached)
                bus.Unplug(0);
            else
                bus.Plug(0, Family(0xE378, "Korvel K-Link USB"));
            attached = !attached;
        });
        flapping.start(RefreshMs / 2);
        bus.Plug(bus.Size(), Family(0xE3B0, "Korvel K-Adapter"));
        QTRY_VERIFY_WITH_TIMEOUT(Descriptions().contains(QStringLiteral("Korvel K-Adapter")),
                                 60 * RefreshMs);
        QVERIFY(flapping.isActive());
        flapping.stop();

        // A short burst still gives one refresh.
        QTRY_VERIFY(!window->tmrRefresh->isActive() && !window->tmrRefreshLimit->isActive());
        const std::size_t before = bus.Calls().size();
        bus.Plug(bus.Size(), Family(0xE37D, "Korvel K-Port USB"));
        bus.Unplug(bus.Size() - 1);
        bus.Plug(bus.Size(), Family(0xE37D, "Korvel K-Port USB"));
        QTRY_VERIFY(Descriptions().contains(QStringLiteral("Korvel K-Port USB")));
        QTest::qWait(8 * RefreshMs);
        QCOMPARE(Scans(before), 1);
    }

    // The technician's day: plug in, rewrite, unplug, next.  With nothing
    // else listed, the device plugged in is the one chosen.
    void TheDevicePluggedIntoAnEmptyListIsChosen() {
        Create();
        window->tmrRefresh->setInterval(RefreshMs);
        Show();
        for (const char* description : {"Korvel K-Link USB", "Korvel K-Adapter"}) {
            bus.Plug(0, Family(0xE378, description));
            QTRY_COMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(SelectedDescription(), QString::fromLatin1(description));
            ModalCloser closer(panel1);
            Press(Qt::Key_F9);
            QVERIFY(closer.Seen.empty());
            QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
            QCOMPARE(SelectedDescription(), QString::fromLatin1(description));
            bus.Unplug(0);
            QTRY_COMPARE(list->topLevelItemCount(), 0);
            QCOMPARE(panel0->text(), QStringLiteral("Устройств: 0"));
        }
    }

    void NoRefreshRunsDuringARewrite_data() {
        QTest::addColumn<bool>("countFailsAfter");
        // The rewrite's own refresh, after its message, lists the new device.
        QTest::newRow("failure message") << false;
        // The count warning is the refresh's own message; the refresh that
        // came due meanwhile runs after it.
        QTest::newRow("count warning after the rewrite") << true;
    }

    void NoRefreshRunsDuringARewrite() {
        QFETCH(bool, countFailsAfter);
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter"));
        Create();
        window->tmrRefresh->setInterval(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        if (countFailsAfter) {
            // The scan opened two devices; the rewrite's write is the fourth open.
            bus.SetOpenHook([](SimulatedBus& b, int openNumber) {
                if (openNumber == 4)
                    b.SetListStatus(FT_IO_ERROR);
            });
        } else {
            bus.Device(1).ProgramStatus = FT_EEPROM_WRITE_FAILED;
        }

        int scansWhileOpen = -1;
        QString message;
        OnFirstModal handler([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            message = box->text();
            bus.SetListStatus(FT_OK);
            const std::size_t before = bus.Calls().size();
            bus.Plug(2, Family(0xE37D, "Korvel K-Port USB"));
            QTest::qWait(5 * RefreshMs);
            scansWhileOpen = Scans(before);
            box->button(QMessageBox::Ok)->click();
        });
        Press(Qt::Key_F9);

        QVERIFY(handler.Handled());
        QCOMPARE(message, countFailsAfter ? CountWarningText : QString(ProgramMessages::Write));
        QCOMPARE(scansWhileOpen, 0);
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(SelectedDescription(), QStringLiteral("Korvel K-Adapter"));
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 3"));
    }

    void HintsLeaveTheStatusPanelsAlone() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        Press(Qt::Key_F9);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        auto* status = window->findChild<QStatusBar*>(QStringLiteral("sbrStatus"));
        QVERIFY(status != nullptr);
        auto panelsShown = [&](const char* where) {
            QVERIFY2(status->currentMessage().isEmpty(), where);
            QVERIFY2(panel0->isVisible() && panel1->isVisible(), where);
            QVERIFY2(panel0->text() == QStringLiteral("Устройств: 1"), where);
            QVERIFY2(panel1->text() == QStringLiteral("Перепрошито успешно"), where);
        };

        auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtBurn"));
        QVERIFY(button != nullptr);
        QTest::mouseMove(button);
        QTRY_VERIFY(button->underMouse());
        panelsShown("toolbar button");
        // The hint is still there, as a tooltip.
        QCOMPARE(button->toolTip(), QStringLiteral("Перепрошить выбранное в списке устройство"));

        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr);
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseMove(menu, menu->actionGeometry(Action("actRefresh")).center());
        QTRY_COMPARE(menu->activeAction(), Action("actRefresh"));
        panelsShown("menu item");
        menu->close();
    }

    // Device texts are Windows-1251 bytes; every letter of the code page's
    // upper half must come out as itself, without help from Qt's codecs.
    void DescriptionsShowEveryWindows1251Letter() {
        std::string upperHalf;
        for (int byte = 0x80; byte <= 0xFF; ++byte)
            upperHalf += static_cast<char>(byte);
        // An FT232R holds 46 characters in its three strings together.
        for (std::size_t at = 0; at < upperHalf.size(); at += 32)
            bus.Add(Family(0xE378, upperHalf.substr(at, 32)));
        Create();
        Show();

        QString shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown += list->topLevelItem(i)->text(0);
        const QString expected = QString::fromUtf16(
            u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\uFFFD™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
            u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
        QCOMPARE(shown, expected);
    }

    void HelpCommandsShowTheirWindowsModally() {
        Create();
        Show();
        // Without the windows the commands do nothing.
        Action("actHelpAbout")->trigger();
        Action("actHelpHowTo")->trigger();

        QDialog about(window.get());
        about.setWindowTitle(QStringLiteral("About"));
        QDialog howTo(window.get());
        howTo.setWindowTitle(QStringLiteral("HowTo"));
        window->SetAboutWindow(&about);
        window->SetHowToWindow(&howTo);
        ModalCloser closer(panel1);
        Action("actHelpAbout")->trigger();
        Action("actHelpHowTo")->trigger();
        QCOMPARE(closer.Seen.size(), std::size_t{2});
        QCOMPARE(closer.Seen[0].Title, QStringLiteral("About"));
        QCOMPARE(closer.Seen[1].Title, QStringLiteral("HowTo"));
    }

    // Told once per run, after the scan that found them, without stopping
    // it; the count's tooltip says it for as long as it holds.
    void DevicesWithoutRightsAreNoticedOnce() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter")); // stands for one without rights
        bus.Device(1).OpenStatus = FT_DEVICE_NOT_OPENED;
        FixedAudit audit;
        audit.Count = 1;
        Create();
        window->SetAccessAudit(&audit);
        auto notices = [this] {
            QList<QMessageBox*> shown;
            for (QMessageBox* box :
                 window->findChildren<QMessageBox*>(QStringLiteral("AccessNotice")))
                if (box->isVisible())
                    shown << box;
            return shown;
        };

        Show();
        QCOMPARE(Rows().size(), 1);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
        const QList<QMessageBox*> first = notices();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0]->text(), QString::fromStdString(AccessNoticeText(1)));
        QVERIFY(first[0]->text().contains(QStringLiteral("udev")));
        QCOMPARE(panel0->toolTip(), first[0]->text());
        first[0]->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(notices().isEmpty());

        audit.Count = 2;
        Press(Qt::Key_F5);
        QVERIFY(notices().isEmpty());
        QCOMPARE(panel0->toolTip(), QString::fromStdString(AccessNoticeText(2)));
        audit.Count = 0;
        Press(Qt::Key_F5);
        QVERIFY(panel0->toolTip().isEmpty());
    }

    void ExitClosesTheWindow() {
        Create();
        Show();
        Action("actStop")->trigger();
        QVERIFY(!window->isVisible());
    }

    // Ctrl+A, F9, "Перепрошить": every listed device rewritten under the
    // hourglass, with the progress window up and no box in between; the
    // report, the status, then one refresh with the rows still selected.
    void CtrlAAndF9RewriteEverySelectedDevice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFG1"));
        bus.Add(Foreign());
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFG2"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
        Create();
        Show();
        const QStringList listed = {
            list->topLevelItem(0)->text(0) + " | " + list->topLevelItem(0)->text(1),
            list->topLevelItem(1)->text(0) + " | " + list->topLevelItem(1)->text(1),
            list->topLevelItem(2)->text(0) + " | " + list->topLevelItem(2)->text(1),
        };
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 3);

        // Each open: under the hourglass, and with the progress window up.
        QStringList opens;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            const QCursor* cursor = QApplication::overrideCursor();
            const bool hourglass = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
            const bool progress =
                qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget()) != nullptr;
            opens << QStringLiteral("%1%2").arg(hourglass ? "hourglass" : "arrow",
                                                progress ? ", progress" : "");
        });
        const std::size_t before = bus.Calls().size();
        int scansBeforeReport = -1;
        BatchUser user(true, bus, [&] { scansBeforeReport = Scans(before); });
        Press(Qt::Key_F9);

        QCOMPARE(user.Question, QStringLiteral("Перепрошить выбранные устройства (3)?"));
        QCOMPARE(user.Listed, listed);
        QCOMPARE(user.CallsAtConfirmation, before);
        QVERIFY(user.Boxes.isEmpty());
        QCOMPARE(user.Summary, QStringLiteral("Перепрошито успешно: 3 из 3"));
        QStringList report;
        for (int i = 0; i < 3; ++i)
            report << QStringLiteral("%1. %2 (%3): Перепрошито успешно")
                          .arg(i + 1)
                          .arg(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
        QCOMPARE(user.Report, report);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно: 3 из 3"));
        for (const std::size_t i : {0, 2, 3})
            QCOMPARE(int(bus.Config(i).Data.Cbus0), int(FT_232R_CBUS_TXLED));
        QCOMPARE(bus.Programmed().size(), std::size_t{3});

        // Three opens per device, then the refresh's four, once the report
        // is closed.
        QCOMPARE(scansBeforeReport, 0);
        QCOMPARE(Scans(before), 1);
        QStringList expected(9, QStringLiteral("hourglass, progress"));
        expected << QStringList(4, QStringLiteral("hourglass"));
        QCOMPARE(opens, expected);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(list->selectedItems().size(), 3);
        QCOMPARE(window->focusWidget(), list);
    }

    // Shift+arrows select four; the second keeps nothing it is sent, and
    // "Отмена" comes during the third.  No box: the report names the
    // failure and the device left out, and the status counts the failure.
    void ABatchReportsItsFailuresAndStopsAtACancel() {
        const char* names[] = {"Korvel A", "Korvel B", "Korvel C", "Korvel D"};
        for (int i = 0; i < 4; ++i)
            bus.Add(Family(0xE378, names[i], std::string("ABCDEFG") + char('1' + i)));
        bus.Device(1).KeepsWrites = false;
        Create();
        Show();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(list->selectedItems().size(), 4);
        const Ft232rImage lastBefore = bus.Device(3).Eeprom;

        int opens = 0;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            if (++opens != 8) // the third device's write
                return;
            auto* progress = qobject_cast<TfrmBatchProgress*>(QApplication::activeModalWidget());
            QVERIFY(progress != nullptr);
            QCOMPARE(progress->lblCount->text(), QStringLiteral("3 из 4"));
            progress->btnCancel->click();
        });
        BatchUser user(true, bus);
        Press(Qt::Key_F9);

        QVERIFY(user.Boxes.isEmpty());
        QCOMPARE(user.Report.size(), 4);
        QVERIFY(user.Report[0].endsWith(QStringLiteral("Перепрошито успешно")));
        QVERIFY(user.Report[1].startsWith(QStringLiteral("2. Korvel B (")));
        QVERIFY(user.Report[1].endsWith(QString(ProgramMessages::VerifyMismatch)));
        QVERIFY(user.Report[2].endsWith(QStringLiteral("Перепрошито успешно")));
        QVERIFY(user.Report[3].endsWith(QStringLiteral("Не выполнялось (отменено)")));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки: 1 из 4"));
        QCOMPARE(int(bus.Config(2).Data.Cbus0), int(FT_232R_CBUS_TXLED));
        QVERIFY(bus.Device(3).Eeprom == lastBefore);
        QCOMPARE(list->selectedItems().size(), 4);
    }

    // Ctrl+click picks a second row; "Отмена" in the confirmation leaves
    // every device, the status and the selection as they were.
    void CancellingTheConfirmationWritesNothing() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "ABCDEFG1"));
        bus.Add(Family(0xE3B0, "Korvel K-Adapter", "ABCDEFG2"));
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "ABCDEFG3"));
        Create();
        Show();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->topLevelItem(2)).center());
        QCOMPARE(list->selectedItems().size(), 2);
        const std::size_t before = bus.Calls().size();
        BatchUser user(false, bus);
        Press(Qt::Key_F9);

        QCOMPARE(user.Question, QStringLiteral("Перепрошить выбранные устройства (2)?"));
        QCOMPARE(bus.Calls().size(), before);
        QVERIFY(user.Report.isEmpty());
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
        QVERIFY(list->topLevelItem(0)->isSelected() && list->topLevelItem(2)->isSelected());
        QVERIFY(!list->topLevelItem(1)->isSelected());
    }

    // The second device is unplugged while the first is written: it fails
    // with the ordinary message, the third is still rewritten, and the
    // list stays as it was until the report is closed.
    void AnUnplugDuringABatchWaitsForTheReport() {
        bus.Add(Family(0xE378, "Korvel A", "ABCDEFG1"));
        bus.Add(Family(0xE378, "Korvel B", "ABCDEFG2"));
        bus.Add(Family(0xE378, "Korvel C", "ABCDEFG3"));
        Create();
        window->tmrRefresh->setInterval(RefreshMs);
        Show();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        int opens = 0;
        bus.SetOpenHook([&](SimulatedBus& b, int) {
            if (++opens == 2)
                b.Unplug(1);
        });
        QStringList rowsAtReport;
        BatchUser user(true, bus, [&] {
            QTest::qWait(5 * RefreshMs);
            rowsAtReport = Descriptions();
        });
        Press(Qt::Key_F9);

        QCOMPARE(rowsAtReport, (QStringList{"Korvel A", "Korvel B", "Korvel C"}));
        QVERIFY(user.Boxes.isEmpty());
        QVERIFY(user.Report[1].endsWith(QString(ProgramMessages::StaleList)));
        QVERIFY(user.Report[2].endsWith(QStringLiteral("Перепрошито успешно")));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки: 1 из 3"));
        QCOMPARE(Descriptions(), (QStringList{"Korvel A", "Korvel C"}));
        QCOMPARE(list->selectedItems().size(), 2);
        // The refresh that came due meanwhile was this one.
        const std::size_t after = bus.Calls().size();
        QTest::qWait(5 * RefreshMs);
        QCOMPARE(Scans(after), 0);
    }

    // The Devices menu's command selects exactly the rows whose device's
    // stored configuration is not the one a rewrite writes; after the
    // batch on them, none.
    void SelectingTheDevicesThatNeedTheRewrite() {
        const char* names[] = {"Korvel A", "Korvel B", "Korvel C", "Korvel D"};
        for (int i = 0; i < 4; ++i)
            bus.Add(Family(0xE378, names[i], std::string("ABCDEFG") + char('1' + i)));
        Create();
        Show();
        QTest::keyClick(list, Qt::Key_Down);
        {
            ModalCloser closer(panel1);
            Press(Qt::Key_F9);
            QVERIFY(closer.Seen.empty());
        }
        QAction* select = Action("actSelectNeedingRewrite");
        QVERIFY(select != nullptr);
        QCOMPARE(select->text(), QStringLiteral("Выделить требующие перепрошивки"));
        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr && menu->actions().contains(select));

        select->trigger();
        QStringList selected;
        for (const QTreeWidgetItem* row : list->selectedItems())
            selected << row->text(0);
        selected.sort();
        QCOMPARE(selected, (QStringList{"Korvel A", "Korvel C", "Korvel D"}));
        QCOMPARE(CurrentRow(), 0);

        BatchUser user(true, bus);
        Press(Qt::Key_F9);
        QCOMPARE(user.Summary, QStringLiteral("Перепрошито успешно: 3 из 3"));
        select->trigger();
        QVERIFY(list->selectedItems().isEmpty());
        const std::size_t before = bus.Calls().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Calls().size(), before);
    }

    void ImagesAreBundledInEveryState_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        for (const char* name : {"refresh", "reburn", "exit"}) {
            const QString n = QLatin1String(name);
            QTest::newRow(qPrintable("normal/" + n))
                << ":/images/normal/" + n + ".png" << QSize(16, 15);
            QTest::newRow(qPrintable("hot/" + n)) << ":/images/hot/" + n + ".png" << QSize(16, 16);
            QTest::newRow(qPrintable("disabled/" + n))
                << ":/images/disabled/" + n + ".png" << QSize(16, 16);
        }
        for (const QString n : {"ok", "warning"})
            QTest::newRow(qPrintable("state/" + n))
                << ":/images/state/" + n + ".png" << QSize(16, 16);
    }

    void ImagesAreBundledInEveryState() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
    }
};

QTEST_MAIN(TfrmMainTest)
#include "TfrmMainTest.moc"
