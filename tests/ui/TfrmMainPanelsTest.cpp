#include "device/family/SerNumUSB.h"
#include "device/station/Journal.h"
#include "device/texts/CoreTexts.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/TElidedLabel.h"
#include "ui/TJournalPanel.h"
#include "ui/TModalWindows.h"
#include "ui/TfrmRestoreProduct.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// What the window's panels tell at a glance: the job under way in the
// status bar, a failed rewrite's mark on its row, the journal's newest line
// in view, the restore of an erased product id by the user's choice.
class TfrmMainPanelsTest : public MainWindowFixture {
    Q_OBJECT

private:
    // Answers every modal window as it opens, through the window's own
    // opener, without polling.
    struct Answering : ModalAnswer {
        explicit Answering(std::function<void(QDialog*)> answer)
            : ModalAnswer([answer = std::move(answer)](QDialog* dialog) {
                  answer(dialog);
                  return true;
              }) {}
    };

    // The screen the window is made for, less a taskbar at its foot, and
    // the title bar and borders a window manager adds where the platform
    // tells none.
    static constexpr QRect Screen{0, 0, 1024, 768 - 48};
    static QRect Framed(const QWidget* window) {
        const QRect frame = window->frameGeometry();
        return frame != window->geometry() ? frame : frame.adjusted(-6, -32, 6, 6);
    }
    // Whether the window, framed, lies on the screen at its place, and
    // would at its least size too.
    static bool FitsTheScreen(const QWidget* window) {
        const QRect least(window->pos(),
                          window->minimumSizeHint().expandedTo(window->minimumSize()));
        return Screen.contains(Framed(window)) &&
               Screen.contains(Framed(window).adjusted(0, 0, least.width() - window->width(),
                                                       least.height() - window->height()));
    }
    static QString Shown(const QLabel* label) {
        return static_cast<const TElidedLabel*>(label)->ShownText();
    }

private slots:
    // At the place and size it opens at, in every mode, the window with
    // its frame fits a 1024 x 768 screen, and at its least size too: station
    // mode, its outcomes, the journal's notes never widen it.
    void TheWindowFitsA1024By768ScreenInEveryMode() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        const QSize opened = window->size();
        QCOMPARE(window->pos(), QPoint(200, 50));
        const auto fits = [&](const char* step) {
            QCoreApplication::processEvents();
            return FitsTheScreen(window) && window->size() == opened
                       ? QString()
                       : QStringLiteral("%1: %2 at least %3")
                             .arg(QLatin1String(step))
                             .arg(QStringLiteral("%1x%2+%3+%4")
                                      .arg(Framed(window).width())
                                      .arg(Framed(window).height())
                                      .arg(Framed(window).x())
                                      .arg(Framed(window).y()))
                             .arg(QStringLiteral("%1x%2")
                                      .arg(window->minimumSizeHint().width())
                                      .arg(window->minimumSizeHint().height()));
        };
        QCOMPARE(fits("opened"), QString());
        TurnStationOn();
        QCOMPARE(fits("station mode on"), QString());
        PlugAndAwaitLine(Family(0xE3B0, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232", "GOOD0001"));
        SimulatedDevice fake = Family(0xE378, "Korvel K-Link USB", "FAKE0002");
        fake.KeepsWrites = false;
        PlugAndAwaitLine(fake);
        QCOMPARE(fits("a failure"), QString());
        window->actCopyJournal->trigger();
        QCOMPARE(fits("copied"), QString());
        QTemporaryDir folder;
        const QString deep = folder.filePath(
            QStringLiteral("Журналы станции номер один/январь двадцать седьмого года"));
        QVERIFY(QDir().mkpath(deep));
        SaveJournalTo(deep + QStringLiteral("/журнал утренней смены.txt"));
        QCOMPARE(fits("saved"), QString());
        window->actAutoReburn->trigger();
        QCOMPARE(fits("station mode off"), QString());
    }

    // At the default size every text of the journal's caption rows reads
    // whole; a saved file's path, too long for them, is cut in its middle,
    // its start and its name in sight, and whole in the tooltip.  While the
    // mode is on, the journal has room for more than four lines; turned
    // off, the list has its room back.
    void TheJournalsCaptionReadsWhole() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        const int listBefore = list->height();
        TurnStationOn();
        PlugAndAwaitLine(Family(0xE378, "Korvel K-Link USB", "GOOD0001"));
        window->actCopyJournal->trigger();
        QCoreApplication::processEvents();
        // The window opened wide enough for them, unless the screen cannot
        // hold that (a font far wider than the window's): then they give
        // way in their order, the note and the outcome before the others.
        const bool room = window->width() >= window->pnlJournal->WholeWidth();
        QVERIFY(room || window->width() == 1024 - 200 - 16);
        for (const char* name : {"lblJournal", "lblKept", "lblLatest", "lblStationCounts"}) {
            auto* label = window->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(label != nullptr && label->isVisible(), name);
            QVERIFY2(!label->text().isEmpty(), name);
            if (room || QByteArray(name) == "lblKept" || QByteArray(name) == "lblLatest")
                QCOMPARE(Shown(label), label->text());
        }
        auto* kept = window->findChild<QLabel*>(QStringLiteral("lblKept"));
        QCOMPARE(kept->text(), QStringLiteral("Журнал скопирован"));
        const QPlainTextEdit* lines = window->memJournal;
        QVERIFY2(lines->viewport()->height() / lines->fontMetrics().lineSpacing() > 4,
                 qPrintable(QString::number(lines->viewport()->height())));
        QVERIFY(list->height() < listBefore);

        QTemporaryDir folder;
        const QString deep = folder.filePath(QStringLiteral(
            "Журналы станции номер один/январь двадцать седьмого года/утренняя смена"));
        QVERIFY(QDir().mkpath(deep));
        const QString path = deep + QStringLiteral("/журнал утренней смены.txt");
        SaveJournalTo(path);
        window->resize(1000, window->height());
        QCoreApplication::processEvents();
        const QString note = QStringLiteral("Журнал сохранён: ") + QDir::toNativeSeparators(path);
        QTRY_COMPARE(kept->text(), note);
        QCOMPARE(kept->toolTip(), note);
        const QString shown = Shown(kept);
        QVERIFY2(shown.contains(QStringLiteral("…")) && shown.size() < note.size() &&
                     shown.endsWith(QStringLiteral(".txt")),
                 qPrintable(shown));
        if (room) {
            // Its start and its file's name in sight, beside the caption whole.
            QVERIFY2(shown.startsWith(QStringLiteral("Журнал сохранён: ") +
                                      QDir::toNativeSeparators(folder.path()).left(4)),
                     qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("журнал утренней смены.txt")),
                     qPrintable(shown));
            QCOMPARE(Shown(window->lblJournal), window->lblJournal->text());
        }

        const int listOn = list->height();
        window->actAutoReburn->trigger();
        QCoreApplication::processEvents();
        QVERIFY(list->height() > listOn);

        // Once the user has dragged a bar, the room stays as given.
        auto* splitter = window->findChild<QSplitter*>(QStringLiteral("splMain"));
        QWidget* bar = splitter->handle(1);
        const QList<int> offered = splitter->sizes();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 1));
        QTest::mouseMove(bar, QPoint(bar->width() / 2, 21));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 21));
        const QList<int> given = splitter->sizes();
        QVERIFY(given != offered);
        TurnStationOn();
        QCOMPARE(splitter->sizes(), given);
    }

    // A failure's box never stands over another device's success: while a
    // rewrite runs, the status bar names it and its device, whatever the
    // last outcome was; once done, it shows the outcome.
    void TheStatusBarNamesTheJobUnderWay() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "GOODGOOD"));
        SimulatedDevice fake = Family(0xE37D, "Korvel K-Port USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        bus.Add(fake);
        Create();
        Show();
        Press(Qt::Key_F9);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));

        QStringList atBox;
        Answering answer([&](QDialog* dialog) {
            atBox << panel1->text();
            dialog->reject();
        });
        QTest::keyClick(list, Qt::Key_Down);
        Press(Qt::Key_F9);
        // The failure's box tells the outcome, and so does the panel under
        // it: nothing is being written any more.
        QCOMPARE(atBox, QStringList{QStringLiteral("ОШИБКА перепрошивки")});
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        // Two panels, each text whole in its tooltip, which names the device
        // of the outcome and its time.
        QCOMPARE(window->sbrStatus->findChildren<QLabel*>().size(), 2);
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^ОШИБКА перепрошивки — Korvel K-Port USB .*, \\d\\d:\\d\\d:\\d\\d$"))
                     .match(panel1->toolTip())
                     .hasMatch(),
                 qPrintable(panel1->toolTip()));
    }

    // While a device is awaited after its port cycle, the status bar says
    // so, with the seconds left of the wait, at the window's default width
    // too, on F9's road and on station mode's, whose job reads longest: the
    // device's name gives way, the stage and its seconds stay whole.
    void TheWaitShowsItsSecondsLeft_data() {
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("job");
        QTest::newRow("F9") << false << QStringLiteral("Перепрошивка: ");
        QTest::newRow("station mode") << true << QStringLiteral("Автоматическая перепрошивка: ");
    }
    void TheWaitShowsItsSecondsLeft() {
        QFETCH(bool, station);
        QFETCH(QString, job);
        SimulatedDevice slow = Family(0xE3B0,
                                      "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232 "
                                      "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE5\xF0",
                                      "SLOWSLOW");
        // Away long enough for the checks below, at a look each half second.
        slow.AwayForCounts = 6;
        if (!station)
            bus.Add(slow);
        Create();
        window->Controller().SetReturnWaitMs(10000);
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        if (station) {
            TurnStationOn();
            window->Controller().RunOnWorker([this, slow] { bus.Plug(bus.Size(), slow); });
        } else {
            PressOnly(Qt::Key_F9);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            panel1->text().contains(QStringLiteral("ожидание переподключения, осталось")), 10000);
        const QString shown = panel1->text();
        // The device's name gives way first: the job is cut only once the
        // name is gone.
        QVERIFY2(shown.startsWith(job) || !shown.contains(QStringLiteral("Korvel")),
                 qPrintable(shown));
        QVERIFY2(shown.startsWith(job.left(4)), qPrintable(shown));
        QVERIFY2(QRegularExpression(QStringLiteral(" — ожидание переподключения, осталось \\d+ с$"))
                     .match(shown)
                     .hasMatch(),
                 qPrintable(shown));
        QVERIFY2(panel1->fontMetrics().horizontalAdvance(shown) <= panel1->contentsRect().width(),
                 qPrintable(shown));
        QVERIFY(panel1->toolTip().contains(QStringLiteral("USB-232 конвертер")));
        // The narrowest window cuts the job too, never the seconds left.
        window->resize(window->minimumSizeHint().width(), window->height());
        QTRY_VERIFY(panel1->fontMetrics().horizontalAdvance(panel1->text()) <=
                    panel1->contentsRect().width());
        QVERIFY2(panel1->text().contains(QStringLiteral(" — ожидание переподключения, осталось ")),
                 qPrintable(panel1->text()));
        Settle();
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
    }

    // A device whose rewrite failed keeps a mark on its row and its failure
    // first in its details while it stays; selecting the devices that need
    // the rewrite passes over it, and F9 on it still rewrites it.
    void AFailureStaysVisible() {
        SimulatedDevice fake = Family(0xE378, "Korvel K-Link USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        bus.Add(fake);
        bus.Add(Family(0xE37D, "Korvel K-Port USB", "NEEDS111"));
        Create();
        Show();
        Answering answer([](QDialog* dialog) { dialog->reject(); });
        Press(Qt::Key_F9);
        QCOMPARE(KindAt(0), RowState::Kind::Failed);
        QVERIFY(FailureMarkAt(0));
        QVERIFY2(window->memDetails->toPlainText().startsWith(
                     QStringLiteral("Последняя перепрошивка: ") +
                     QString::fromUtf8(ProgramMessages::VerifyMismatch)),
                 qPrintable(window->memDetails->toPlainText()));
        window->actSelectNeedingRewrite->trigger();
        QCOMPARE(SelectedRows().size(), 1);
        QCOMPARE(Cell(SelectedRows()[0], 0), QStringLiteral("Korvel K-Port USB"));

        list->clearSelection();
        SetCurrent(0);
        SetSelected(0, true);
        const std::size_t before = BusAtRest().Programmed().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Programmed().size(), before + 1);
    }

    // A refresh the bus brought about leaves the keyboard focus where the
    // user was reading; F5 takes it to the list.
    void APlugInLeavesTheFocusAlone() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "FIRST111"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        Activate();
        window->memDetails->setFocus();
        QCOMPARE(QApplication::focusWidget(), window->memDetails);
        BusAtRest().Plug(1, Family(0xE37D, "Korvel K-Port USB", "SECOND22"));
        QTRY_COMPARE(RowCount(), 2);
        Settle();
        QCOMPARE(QApplication::focusWidget(), window->memDetails);
        Press(Qt::Key_F5);
        QCOMPARE(QApplication::focusWidget(), list);
    }

    // The list, the details and the journal share a splitter, so the user
    // gives each the room wanted.
    void ThePanelsShareASplitter() {
        Create();
        Show();
        auto* splitter = window->findChild<QSplitter*>(QStringLiteral("splMain"));
        QVERIFY(splitter != nullptr);
        QCOMPARE(splitter->indexOf(list), 0);
        QCOMPARE(splitter->indexOf(window->pnlDetails), 1);
        QCOMPARE(splitter->indexOf(window->pnlJournal), 2);
    }

    // The journal keeps its newest line in view as lines come, unless the
    // user scrolled up to read; scrolled back to the end, it follows again.
    void TheJournalFollowsItsNewestLine() {
        QAction copy(QStringLiteral("copy")), save(QStringLiteral("save"));
        TJournalPanel panel(&copy, &save);
        panel.resize(300, 90);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QScrollBar* scroll = panel.memJournal->verticalScrollBar();
        Journal journal;
        // Lines short enough not to wrap in the panel's width.
        const auto add = [&](const QString& line, bool failure = false) {
            journal.Add("12:00", "K", line.toStdString(), failure);
            panel.Show(journal, QStringLiteral("Журнал"), QString());
        };
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("line %1").arg(i), i % 7 == 0);
        QTRY_VERIFY(scroll->maximum() > 0);
        QTRY_COMPARE(scroll->value(), scroll->maximum());

        scroll->triggerAction(QAbstractSlider::SliderToMinimum);
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("more %1").arg(i));
        QTest::qWait(20);
        QCOMPARE(scroll->value(), 0);
        QVERIFY(!panel.Following());

        scroll->triggerAction(QAbstractSlider::SliderToMaximum);
        const int before = scroll->maximum();
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("last %1").arg(i));
        QTRY_VERIFY(scroll->maximum() > before);
        QTRY_COMPARE(scroll->value(), scroll->maximum());
    }

    // A device whose product id a driver erased is given it back by the
    // user's choice: F9 offers the question, "Отмена" is its default and
    // Escape writes nothing; "Восстановить" with the product chosen in
    // advance writes it, and the device comes back a family device in order.
    void AnErasedProductIdIsRestoredByTheUsersChoice() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "LISTED11"));
        bus.Add(Family(0x0000, "Korvel K-Link USB", "ERASED11"));
        Create();
        Show();
        QCOMPARE(Cell(1, 2), QStringLiteral("Код изделия стёрт"));
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(window->actRestoreProduct->isEnabled());

        QString defaultButton;
        bool untiedShown = true;
        {
            Answering answer([&](QDialog* dialog) {
                auto* question = qobject_cast<TfrmRestoreProduct*>(dialog);
                QVERIFY(question != nullptr);
                defaultButton = question->btnCancel->isDefault() ? QStringLiteral("cancel")
                                                                 : QStringLiteral("other");
                untiedShown = question->lblUntied->isVisible();
                QTest::keyClick(question, Qt::Key_Escape);
            });
            Press(Qt::Key_F9);
        }
        QCOMPARE(defaultButton, QStringLiteral("cancel"));
        // Its description is a listed family device's: nothing to warn of.
        QVERIFY(!untiedShown);
        QVERIFY(BusAtRest().Programmed().empty());

        std::optional<std::uint16_t> chosen;
        {
            Answering answer([&](QDialog* dialog) {
                auto* question = qobject_cast<TfrmRestoreProduct*>(dialog);
                QVERIFY(question != nullptr);
                chosen = question->ChosenProduct();
                question->btnRestore->click();
            });
            window->actRestoreProduct->trigger();
            Settle();
        }
        QCOMPARE(chosen, std::optional<std::uint16_t>(0xE378));
        QCOMPARE(BusAtRest().Programmed().size(), std::size_t{1});
        QCOMPARE(bus.Programmed()[0].SerialNumber, std::string("ERASED11"));
        QCOMPARE(bus.Programmed()[0].Data.ProductId, 0xE378);
        QCOMPARE(RowCount(), 2);
        QCOMPARE(Cell(1, 2), QStringLiteral("В норме"));
    }

    // Nothing of this run ties an erased device to the family (no family
    // device listed with its description or its manufacturer): before
    // anything is written the question says so, "Отмена" its default.
    void TheRestoreQuestionSaysWhenNothingTiesTheDeviceToTheFamily() {
        bus.Add(MakeSimulatedDevice(0x0403, ErasedProductId, "Другой", "Устройство", "ERASED22"));
        Create();
        Show();
        QCOMPARE(KindAt(0), RowState::Kind::ProductErased);
        bool untiedShown = false;
        bool cancelIsDefault = false;
        {
            Answering answer([&](QDialog* dialog) {
                auto* question = qobject_cast<TfrmRestoreProduct*>(dialog);
                QVERIFY(question != nullptr);
                untiedShown = question->lblUntied->isVisible();
                cancelIsDefault = question->btnCancel->isDefault();
                QTest::keyClick(question, Qt::Key_Return);
            });
            Press(Qt::Key_F9);
        }
        QVERIFY(untiedShown);
        QVERIFY(cancelIsDefault);
        QVERIFY(BusAtRest().Programmed().empty());
    }

    // Copying the journal says so in its caption row; turning the mode off
    // leaves its counts marked as the mode's when it was on.
    void CopyingTheJournalSaysSo() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "PRESENT1"));
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        TurnStationOn();
        BusAtRest().Plug(1, Family(0xE37D, "Korvel K-Port USB", "ARRIVED1"));
        auto* counts = window->findChild<QLabel*>(QStringLiteral("lblStationCounts"));
        QVERIFY(counts != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(counts->text().contains(QStringLiteral("перепрошито 1")), 10000);
        Settle();
        window->actCopyJournal->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), window->memJournal->toPlainText());
        auto* kept = window->findChild<QLabel*>(QStringLiteral("lblKept"));
        QVERIFY(kept != nullptr);
        QCOMPARE(kept->text(), QStringLiteral("Журнал скопирован"));

        // Turned off, the mode says so in the caption, beside its counts,
        // and in a line.
        window->actAutoReburn->trigger();
        QCOMPARE(window->lblJournal->text(),
                 QStringLiteral("Журнал — автоматическая перепрошивка выключена"));
        QVERIFY2(counts->text().startsWith(QStringLiteral("Авто: перепрошито 1")),
                 qPrintable(counts->text()));
        QVERIFY(window->memJournal->toPlainText().endsWith(
            QStringLiteral("Автоматическая перепрошивка выключена")));
    }
};

QTEST_MAIN(TfrmMainPanelsTest)
#include "TfrmMainPanelsTest.moc"
