#include "app/TDemoMenu.h"
#include "device/texts/CoreTexts.h"
#include "tests/ui/MainWindowFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QtTest>

// The demo's menu on the simulated bus: each device it plugs in goes
// through the real flow, from the plug-in's refresh to the rewrite and
// back, and the focused one is unplugged.
class TDemoMenuTest : public MainWindowFixture {
    Q_OBJECT

    // The window as the program has it on the simulated bus.
    TDemoMenu* Menu() {
        Create(true, true);
        window->Controller().SetQuietMs(RefreshMs);
        return program->DemoMenu();
    }

private slots:
    // Only where the window runs on the simulated bus; between the
    // window's menus and Help, every item with a letter of its own.
    void TheMenuIsThereOnTheSimulatedBusOnly() {
        Create();
        QCOMPARE(program->DemoMenu(), nullptr);
        QCOMPARE(window->findChild<QMenu*>(QStringLiteral("miDemo")), nullptr);
        bus.SetChangeSink(nullptr);
        window = nullptr;
        program.reset();

        TDemoMenu* menu = Menu();
        QVERIFY(menu != nullptr);
        QCOMPARE(window->findChild<QMenu*>(QStringLiteral("miDemo")), menu->miDemo);
        const QList<QAction*> bar = window->menuBar()->actions();
        QCOMPARE(bar.indexOf(menu->miDemo->menuAction()) + 1,
                 bar.indexOf(window->miHelp->menuAction()));
        QCOMPARE(menu->PlugActions.size(), qsizetype(std::size(DemoKinds)));
        QSet<QChar> letters;
        for (QAction* item : menu->miDemo->actions()) {
            if (item->isSeparator())
                continue;
            const qsizetype at = item->text().indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < item->text().size(), qPrintable(item->text()));
            letters << item->text().at(at + 1).toLower();
        }
        QCOMPARE(letters.size(), menu->PlugActions.size() + 1);
    }

    void EachItemPlugsItsDevice_data() {
        QTest::addColumn<int>("kind");
        // The row's state before and after F9; empty: not compared.
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<QString>("outcome");
        const QString needs = QStringLiteral("Требует перепрошивки");
        const QString inOrder = QStringLiteral("В норме");
        const QString success = QStringLiteral("Перепрошито успешно");
        const QString failure = QStringLiteral("ОШИБКА перепрошивки");
        const auto row = [](const char* name, DemoKind kind) -> QTestData& {
            return QTest::newRow(name) << static_cast<int>(kind);
        };
        row("needs the rewrite", DemoKind::NeedsRewrite)
            << needs << QString() << inOrder << success;
        row("in order", DemoKind::InOrder) << inOrder << QString() << inOrder << success;
        // A failed rewrite leaves its mark on the row while the device stays.
        const QString failed = QStringLiteral("Ошибка перепрошивки");
        row("counterfeit", DemoKind::Counterfeit)
            << needs << QString::fromUtf8(ProgramMessages::VerifyMismatch) << failed << failure;
        row("loses its writes at the cycle", DemoKind::LosesWritesAtCycle)
            << needs << QString::fromUtf8(ReturnTexts::OldSettings) << failed << failure;
        row("cannot be rewritten", DemoKind::CannotBeRewritten)
            << QStringLiteral("Не может быть перепрошито")
            << QString::fromUtf8(ProgramMessages::Unwritable)
            << QStringLiteral("Не может быть перепрошито") << failure;
        row("no port cycle", DemoKind::NoPortCycle)
            << needs << QString::fromUtf8(ReturnTexts::NotApplied)
            << QStringLiteral("Требует переподключения") << success;
        row("slow to come back", DemoKind::SlowToReturn)
            << needs << QString() << inOrder << success;
        // Listed in states of their own, which F9 refuses with a message of
        // its own; the rows' texts for those states are the window's.
        row("held by another program", DemoKind::HeldElsewhere)
            << QStringLiteral("Занято другой программой")
            << QString::fromUtf8(ProgramMessages::HeldElsewhere)
            << QStringLiteral("Занято другой программой") << failure;
        // F9 offers the restore, which the stand-in user cancels: nothing
        // is written and no outcome is told.
        row("product id erased", DemoKind::ProductErased)
            << QStringLiteral("Код изделия стёрт") << QString()
            << QStringLiteral("Код изделия стёрт") << QStringLiteral("Прошивок не производилось");
    }

    // Plugged in from the menu, the device is listed after the quiet
    // time in its state, and F9 takes it through the rewrite to its end.
    void EachItemPlugsItsDevice() {
        QFETCH(int, kind);
        QFETCH(QString, listed);
        QFETCH(QString, message);
        QFETCH(QString, rewritten);
        QFETCH(QString, outcome);
        TDemoMenu* menu = Menu();
        Show();
        QCOMPARE(panel0->text(), QStringLiteral("Устройств: 0"));

        menu->PlugActions.at(kind)->trigger();
        QTRY_COMPARE(panel0->text(), QStringLiteral("Устройств: 1"));
        QTRY_COMPARE(RowCount(), 1);
        if (!listed.isEmpty())
            QCOMPARE(Cell(0, 2), listed);

        SetCurrent(0);
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QStringList seen;
        for (const SeenBox& box : closer.Seen)
            if (box.IsMessageBox)
                seen << box.Text;
        QCOMPARE(seen, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(panel1->text(), outcome);
        if (!rewritten.isEmpty())
            QTRY_COMPARE(Cell(0, 2), rewritten);
    }

    // The focused device leaves the bus and the list, the others stay;
    // with no row focused the item is off.
    void UnplugTakesTheFocusedDevice() {
        TDemoMenu* menu = Menu();
        Show();
        QVERIFY(!menu->actUnplugFocused->isEnabled());
        for (DemoKind kind : {DemoKind::NeedsRewrite, DemoKind::InOrder, DemoKind::Counterfeit})
            menu->PlugActions.at(static_cast<int>(kind))->trigger();
        QTRY_COMPARE(RowCount(), 3);
        const QString kept[] = {Cell(0, 1), Cell(2, 1)};
        SetCurrent(1);
        QVERIFY(menu->actUnplugFocused->isEnabled());

        menu->actUnplugFocused->trigger();
        QTRY_COMPARE(RowCount(), 2);
        QCOMPARE(Cell(0, 1), kept[0]);
        QCOMPARE(Cell(1, 1), kept[1]);
        QCOMPARE(BusAtRest().Size(), std::size_t{2});

        // Several selected: every one of them goes.
        for (int i = 0; i < 2; ++i)
            SetSelected(i, true);
        menu->actUnplugFocused->trigger();
        QTRY_COMPARE(RowCount(), 0);
        QCOMPARE(BusAtRest().Size(), std::size_t{0});
    }
};

QTEST_MAIN(TDemoMenuTest)
#include "TDemoMenuTest.moc"
