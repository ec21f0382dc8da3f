#include "device/family/SerNumUSB.h"
#include "tests/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <string>

// The main window's list: what a scan shows of each device and of the bus,
// what F5 keeps, what stays on show when the count fails, the focused
// row's details under it, the commands beside it and the images they are
// drawn with.
class TfrmMainListTest : public MainWindowFixture {
    Q_OBJECT

private slots:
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
        QVERIFY(SelectedRows().contains(0));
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
        QVERIFY(SelectedRows().contains(1));
        QVERIFY(!SelectedRows().contains(0));
    }

    // Whether the device needs the rewrite, what differs and where it is,
    // before F9 and after it; the first two columns as wide as they always
    // were at least, the serial's as its hex form, all four in sight.
    void EachRowTellsItsStateAndPort() {
        SimulatedDevice device = Family(0xE378, "Korvel K-Link USB"); // as it leaves production
        device.SerialPort = "COM5";
        device.UsbPort = "1-2.4";
        bus.Add(device);
        Create();
        Show();

        QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Состояние"));
        QCOMPARE(list->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Порт"));
        // A window opened as wide as a 1024-pixel screen holds gives the
        // description what the other columns leave.
        QVERIFY(list->columnWidth(0) >= 190 || window->width() == 1024 - 200 - 16);
        QVERIFY(list->columnWidth(1) >= 150);
        QVERIFY(list->fontMetrics().horizontalAdvance(
                    QStringLiteral("hex: 4B 56 12 34 41 23 45 67")) < list->columnWidth(1));
        QVERIFY(list->header()->length() <= list->viewport()->width());
        QCOMPARE(list->accessibleName(), QStringLiteral("Список устройств"));

        auto expectRow = [this](const QString& state, const QString& icon, const QString& details) {
            QVERIFY(RowCount() > 0);
            QCOMPARE(Cell(0, 2), state);
            QCOMPARE(IconAt(0), QImage(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
            QCOMPARE(Cell(0, 3), QStringLiteral("COM5"));
            for (int column = 0; column < 4; ++column) {
                QCOMPARE(ToolTipAt(0, column), details);
                QCOMPARE(
                    list->model()->index(0, column).data(Qt::AccessibleDescriptionRole).toString(),
                    details);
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
            QCOMPARE(box.Parent, window);
        }
        // Nothing was scanned: the first state stands, the rewrite command
        // stays enabled and, with no row, does nothing.
        QCOMPARE(RowCount(), 0);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств:"));
        QCOMPARE(window->DeviceCount(), 0);
        QVERIFY(Action("actReburnDevice")->isEnabled());
        std::size_t before = bus.Calls().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Calls().size(), before);

        bus.SetListStatus(FT_OK);
        bus.Add(Foreign());
        Press(Qt::Key_F5);
        QCOMPARE(RowCount(), 1);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));

        // A later failure leaves the last good scan on show.
        bus.SetListStatus(FT_OTHER_ERROR);
        bus.Remove(1);
        ModalCloser closer(panel1);
        Press(Qt::Key_F5);
        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen.front().Text, CountWarningText);
        QCOMPARE(RowCount(), 1);
        QCOMPARE(window->DeviceCount(), 2);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
    }

    void HintsLeaveTheStatusPanelsAlone() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        Press(Qt::Key_F9);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        auto* status = window->findChild<QStatusBar*>(QStringLiteral("sbrStatus"));
        QVERIFY(status != nullptr);
        // A temporary message in a QStatusBar hides the widgets added to it, so an empty message
        // and two visible panels are checked together with their texts. The argument names the
        // step in a failure report.
        auto panelsShown = [&](const char* where) {
            QVERIFY2(status->currentMessage().isEmpty(), where);
            QVERIFY2(panel0->isVisible() && panel1->isVisible(), where);
            QVERIFY2(panel0->text() == QStringLiteral("Устройств: 1"), where);
            QVERIFY2(panel1->text() == QStringLiteral("Перепрошито успешно"), where);
        };

        auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtBurn"));
        QVERIFY(button != nullptr);
        QTest::mouseMove(button);
        // The mouse move is delivered through the event loop, so the button is first seen to be
        // under the mouse; otherwise the panels could be checked before a hint had its chance.
        QTRY_VERIFY(button->underMouse());
        panelsShown("toolbar button");
        // The hint is still there, as a tooltip.
        QCOMPARE(button->toolTip(),
                 QStringLiteral("Перепрошить выбранное в списке устройство (F9)"));

        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr);
        // popup() returns at once, unlike exec(), so the test can go on to move the mouse over the
        // open menu.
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
        for (int i = 0; i < RowCount(); ++i)
            shown += Cell(i, 0);
        const QString expected = QString::fromUtf16(
            u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\uFFFD™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
            u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
        QCOMPARE(shown, expected);
    }

    void HelpCommandsShowTheirWindowsModally() {
        Create();
        Show();
        // Without the windows the commands do nothing.
        window->SetAboutWindow(nullptr);
        window->SetHowToWindow(nullptr);
        Action("actHelpAbout")->trigger();
        Action("actHelpHowTo")->trigger();

        QDialog about(window);
        about.setWindowTitle(QStringLiteral("About"));
        QDialog howTo(window);
        howTo.setWindowTitle(QStringLiteral("HowTo"));
        window->SetAboutWindow(&about);
        window->SetHowToWindow(&howTo);
        ModalCloser closer(panel1);
        Action("actHelpAbout")->trigger();
        QTRY_COMPARE(closer.Seen.size(), std::size_t{1});
        Action("actHelpHowTo")->trigger();
        QTRY_COMPARE(closer.Seen.size(), std::size_t{2});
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
        window->Controller().SetAccessAudit(&audit);
        auto notices = [this] {
            QList<QMessageBox*> shown;
            for (QMessageBox* box :
                 window->findChildren<QMessageBox*>(QStringLiteral("AccessNotice")))
                if (box->isVisible())
                    shown << box;
            return shown;
        };

        Show();
        // Listed, in a row that says why it cannot be read.
        QCOMPARE(Rows().size(), 2);
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 2"));
        const QList<QMessageBox*> first = notices();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0]->text(), QString::fromStdString(AccessNoticeText(1)));
        QVERIFY(first[0]->text().contains(QStringLiteral("udev")));
        QCOMPARE(panel0->toolTip(),
                 QStringLiteral("Подключено устройств: 2, в списке: 2.\n") + first[0]->text());
        first[0]->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(notices().isEmpty());

        audit.Count = 2;
        Press(Qt::Key_F5);
        QVERIFY(notices().isEmpty());
        QVERIFY(panel0->toolTip().endsWith(QString::fromStdString(AccessNoticeText(2))));
        audit.Count = 0;
        Press(Qt::Key_F5);
        QCOMPARE(panel0->toolTip(), QStringLiteral("Подключено устройств: 2, в списке: 2."));
        QCOMPARE(Cell(1, 2), QStringLiteral("Занято другой программой"));
    }

    // The count's tooltip says how many are listed, and why the others are
    // not: another product, not read; a held device is listed in its state.
    void TheCountSaysWhyTheOthersAreNotListed() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        bus.Add(Foreign());
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "HELD1111"));
        bus.Device(2).OpenStatus = FT_DEVICE_NOT_OPENED;
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "UNREAD11"));
        bus.Device(3).ReadStatus = FT_OTHER_ERROR;
        Create();
        Show();
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 4"));
        // The held device has a row of its own, which says why.
        QCOMPARE(panel0->toolTip(), QStringLiteral("Подключено устройств: 4, в списке: 2.\n"
                                                   "Не в списке:\n"
                                                   "1 — другое изделие, не из семейства\n"
                                                   "1 — не удалось прочитать"));
        for (int i = 3; i >= 1; --i)
            bus.Remove(i);
        Press(Qt::Key_F5);
        QCOMPARE(panel0->toolTip(), QStringLiteral("Подключено устройств: 1, в списке: 1."));
    }

    // Under the list, the focused row's details: its state and what
    // differs, its ports and its last rewrite in this run.  They follow the
    // arrow keys and the device across its rewrite, and a screen reader
    // finds them by their name and hears when they change.
    void TheDetailsFollowTheFocusedRow() {
        SimulatedDevice first = Family(0xE378, "Korvel A", "ABCDEFG1");
        first.SerialPort = "COM5";
        first.UsbPort = "1-2.4";
        bus.Add(first);
        bus.Add(Family(0xE378, "Korvel B", "ABCDEFG2"));
        Create();
        Show();
        auto* panel = window->findChild<QWidget*>(QStringLiteral("pnlDetails"));
        auto* details = window->findChild<QPlainTextEdit*>(QStringLiteral("memDetails"));
        QVERIFY(panel != nullptr && details != nullptr && panel->isAncestorOf(details));
        QVERIFY(details->isVisible() && details->isReadOnly());
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("lblDetails"))->text(),
                 QStringLiteral("Сведения об устройстве"));
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(details);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Сведения об устройстве"));

        const QString never = QStringLiteral("Последняя перепрошивка: в этот раз не производилась");
        QCOMPARE(details->toPlainText(),
                 ToolTipAt(0, 0) + QStringLiteral("\nПоследовательный порт: COM5\n") + never);
        for (const QString& part : {QStringLiteral("Требует перепрошивки:"),
                                    QStringLiteral("CBUS0: сейчас TXRXLED, нужно TXLED"),
                                    QStringLiteral("Подключено к USB-порту 1-2.4")})
            QVERIFY2(details->toPlainText().contains(part), qPrintable(part));
        QCOMPARE(reader->text(QAccessible::Description), details->toPlainText());

        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(details->toPlainText(), ToolTipAt(1, 0) + '\n' + never);
        QCOMPARE(reader->text(QAccessible::Description), details->toPlainText());

        {
            ModalCloser closer(panel1);
            Press(Qt::Key_F9);
        }
        QCOMPARE(Cell(1, 2), QStringLiteral("В норме"));
        const QString rewritten =
            ToolTipAt(1, 0) + QStringLiteral("\nПоследняя перепрошивка: Перепрошито успешно");
        QCOMPARE(details->toPlainText(), rewritten);
        QTest::keyClick(list, Qt::Key_Up);
        QVERIFY(details->toPlainText().endsWith(never));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(details->toPlainText(), rewritten);
    }

    // The description takes what the window gives or takes; the narrowest
    // window cuts the port, and the state stays whole.
    void TheColumnsShareTheWindowsWidth() {
        bus.Add(Family(0xE378, "Korvel K-Link USB"));
        Create();
        Show();
        QHeaderView* header = list->header();
        // The default window shows all four whole, each state in full.
        QVERIFY(header->length() <= list->viewport()->width());
        // The 16 pixels added to each text are the width of the state image drawn before it. The
        // comparison is strict, so a text that just fills the column fails.
        for (const char* state :
             {"В норме", "Требует перепрошивки", "Требует переподключения",
              "Не может быть перепрошито", "Переподключается…", "Перепрошивается…"})
            QVERIFY2(list->fontMetrics().horizontalAdvance(QString::fromUtf8(state)) + 16 <
                         list->columnWidth(2),
                     state);
        const int widths[] = {list->columnWidth(0), list->columnWidth(1), list->columnWidth(2),
                              list->columnWidth(3)};

        // Of the 200 pixels gained the description takes all 200, and the other three columns keep
        // their widths.
        window->resize(window->width() + 200, window->height());
        QTRY_COMPARE(list->columnWidth(0), widths[0] + 200);
        for (int column = 1; column < 4; ++column)
            QCOMPARE(list->columnWidth(column), widths[column]);

        window->resize(window->minimumSizeHint().width(), window->height());
        // The right edge of a column in viewport coordinates; a value above the viewport's width
        // means that the column is cut.
        const auto endOf = [header](int column) {
            return header->sectionViewportPosition(column) + header->sectionSize(column);
        };
        // The layout follows the resize through the event loop, so the port's cut edge is waited
        // for before the other columns are measured.
        QTRY_VERIFY(endOf(3) > list->viewport()->width());
        QVERIFY(list->columnWidth(0) < widths[0]);
        QCOMPARE(list->columnWidth(2), widths[2]);
        QVERIFY(endOf(2) <= list->viewport()->width());
    }

    void ExitClosesTheWindow() {
        Create();
        Show();
        // Nothing has been written to the journal here, so Exit asks no question and the window is
        // gone as soon as the command returns.
        Action("actStop")->trigger();
        QVERIFY(!window->isVisible());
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
        QCOMPARE(select->iconText(), QStringLiteral("Выделить требующие перепрошивки"));
        auto* menu = window->findChild<QMenu*>(QStringLiteral("miDevices"));
        QVERIFY(menu != nullptr && menu->actions().contains(select));

        select->trigger();
        QStringList selected;
        for (const int row : SelectedRows())
            selected << Cell(row, 0);
        selected.sort();
        QCOMPARE(selected, (QStringList{"Korvel A", "Korvel C", "Korvel D"}));
        QCOMPARE(CurrentRow(), 0);

        BatchUser user(true, bus);
        Press(Qt::Key_F9);
        QCOMPARE(user.Summary, QStringLiteral("Перепрошито: 3, с ошибкой: 0, из 3"));
        select->trigger();
        QVERIFY(SelectedRows().isEmpty());
        const std::size_t before = bus.Calls().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Calls().size(), before);
    }

    // A family serial number with a zero byte: the bus reads it whole, so
    // the row shows its real display form, and the device as one that a
    // rewrite cannot put back, with the reason.  No command picks it for a
    // rewrite, and F9 on it says that nothing was written.
    void ADeviceThatCannotBeRewrittenIsListedAsSuch() {
        const std::string serial("KV\0\x34\x41\x23\x45\x6F", 8);
        bus.Add(Family(0xE378, "Korvel A", serial));
        bus.Add(Family(0xE378, "Korvel B"));
        Create();
        Show();

        QVERIFY(RowCount() > 0);
        QCOMPARE(Cell(0, 1), QString::fromStdString(FormatSerialNumber(serial, 928)));
        QVERIFY(Cell(0, 1) != QStringLiteral("000-00-0000"));
        QCOMPARE(KindAt(0), RowState::Kind::CannotBeRewritten);
        QCOMPARE(Cell(0, 2), QStringLiteral("Не может быть перепрошито"));
        QCOMPARE(IconAt(0), QImage(QStringLiteral(":/images/state/blocked.png"))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        const QString details =
            QStringLiteral("Не может быть перепрошито: перепрошивка не сможет записать обратно "
                           "изготовителя, описание и серийный номер устройства целиком, поэтому "
                           "ничего в него не запишет.\n"
                           "нулевой байт в серийном номере");
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(ToolTipAt(0, column), details);
            QCOMPARE(list->model()->index(0, column).data(Qt::AccessibleDescriptionRole).toString(),
                     details);
        }
        QVERIFY(list->header()->length() <= list->viewport()->width());

        Action("actSelectNeedingRewrite")->trigger();
        QStringList selected;
        for (const int r : SelectedRows())
            selected << Cell(r, 0);
        QCOMPARE(selected, QStringList{"Korvel B"});

        list->clearSelection();
        SetSelected(0, true);
        const Ft232rImage before = bus.Device(0).Eeprom;
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QCOMPARE(closer.Seen.size(), std::size_t{1});
        QCOMPARE(closer.Seen[0].Text, QString::fromUtf8(ProgramMessages::Unwritable));
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        // The details keep the outcome with its message.
        QVERIFY(window->memDetails->toPlainText().startsWith(
            QStringLiteral("Последняя перепрошивка: ") +
            QString::fromUtf8(ProgramMessages::Unwritable)));
        QVERIFY(bus.Programmed().empty());
        QCOMPARE(bus.Device(0).Eeprom, before);
    }

    // Three command images in three states and three state images make 12 rows. The normal ones
    // are 15 pixels high, the others 16.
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
        for (const QString n : {"ok", "warning", "blocked"})
            QTest::newRow(qPrintable("state/" + n))
                << ":/images/state/" + n + ".png" << QSize(16, 16);
    }

    void ImagesAreBundledInEveryState() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // The path leads into the program's resources, where a missing image causes no build error
        // in the code that names it: QImage just comes out null, which is checked before its size.
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        // Without an alpha channel the image would be drawn with a solid box around it.
        QVERIFY(image.hasAlphaChannel());
    }
};

QTEST_MAIN(TfrmMainListTest)
#include "TfrmMainListTest.moc"
