#include "tests/ui/MainWindowFixture.h"
#include "ui/TfrmHowTo.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The window by the keyboard alone: every menu and command has its key,
// and a screen reader tells which.
class TfrmMainKeysTest : public MainWindowFixture {
    Q_OBJECT

private:
    // A letter as a Russian keyboard types it, with `modifiers`.
    static void Type(QWidget* target, QChar letter, Qt::KeyboardModifiers modifiers = {}) {
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(letter.toUpper().unicode()),
                            QString(letter.toLower()), modifiers);
    }
    QMenu* Menu(const char* name) const { return window->findChild<QMenu*>(QLatin1String(name)); }
    // Opens a menu by its letter; null if it did not open.
    QMenu* OpenMenu(QChar letter) {
        Activate();
        Type(window, letter, Qt::AltModifier);
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

private slots:
    void AMenuOpensByItsKey_data() {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+У") << QStringLiteral("у") << QStringLiteral("miDevices");
        QTest::newRow("Alt+П") << QStringLiteral("п") << QStringLiteral("miHelp");
        // An empty letter marks the row that presses F10 instead of Alt and a letter.
        QTest::newRow("F10") << QString() << QStringLiteral("miDevices");
    }
    void AMenuOpensByItsKey() {
        QFETCH(QString, letter);
        QFETCH(QString, menu);
        Create();
        Show();
        auto* expected = window->findChild<QMenu*>(menu);
        QVERIFY(expected != nullptr && !expected->isVisible());
        // This has to be asked before letter[0] is read, since the F10 row's string has no first
        // character.
        if (letter.isEmpty()) {
            PressOnly(Qt::Key_F10);
            QTRY_VERIFY(expected->isVisible());
        } else {
            QCOMPARE(OpenMenu(letter[0]), expected);
        }
        QVERIFY(expected->isVisible());
        // An open popup takes the keyboard, so it is closed and seen closed before the window
        // goes.
        QTest::keyClick(expected, Qt::Key_Escape);
        QTRY_VERIFY(!expected->isVisible());
    }

    // In an open menu, an item's letter alone runs it.
    void AnItemRunsByItsLetter_data() {
        QTest::addColumn<QString>("menuLetter");
        QTest::addColumn<QString>("itemLetter");
        QTest::addColumn<QString>("action");
        QTest::newRow("Обновить список")
            << QStringLiteral("у") << QStringLiteral("о") << QStringLiteral("actRefresh");
        QTest::newRow("Выделить требующие перепрошивки")
            << QStringLiteral("у") << QStringLiteral("д")
            << QStringLiteral("actSelectNeedingRewrite");
        QTest::newRow("О программе")
            << QStringLiteral("п") << QStringLiteral("о") << QStringLiteral("actHelpAbout");
    }
    void AnItemRunsByItsLetter() {
        QFETCH(QString, menuLetter);
        QFETCH(QString, itemLetter);
        QFETCH(QString, action);
        Create();
        Show();
        QSignalSpy triggered(Action(action.toLatin1().constData()), &QAction::triggered);
        QMenu* menu = OpenMenu(menuLetter[0]);
        QVERIFY(menu != nullptr);
        Type(menu, itemLetter[0]);
        QTRY_COMPARE(triggered.size(), 1);
        QTRY_VERIFY(!menu->isVisible());
        // The About window the program has, as the user closes it.
        if (action == QStringLiteral("actHelpAbout")) {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        }
        Settle();
    }

    void F1OpensTheHowTo() {
        Create();
        Show();
        TfrmHowTo howTo(window);
        window->SetHowToWindow(&howTo);
        PressOnly(Qt::Key_F1);
        QTRY_COMPARE(QApplication::activeModalWidget(), &howTo);
        howTo.BitBtn1->click();
        QVERIFY(!howTo.isVisible());
    }

    // Each caption reads as before with its letter marked; a screen reader
    // tells each item's key: its shortcut, else Alt and its letter.  The
    // toolbar's buttons say their key in their description.
    void EveryCommandTellsItsKey() {
        Create();
        const struct {
            const char* Action;
            const char* Caption;
            const char* Key;
        } commands[] = {
            {"actRefresh", "Обновить список", "F5"},
            {"actReburnDevice", "Перепрошить устройство...", "F9"},
            {"actSelectNeedingRewrite", "Выделить требующие перепрошивки", "Alt+Д"},
            {"actAutoReburn", "Автоматическая перепрошивка", "F8"},
            {"actCopyJournal", "Копировать журнал", "Alt+К"},
            {"actSaveJournal", "Сохранить журнал…", "Ctrl+S"},
            {"actStop", "Выход", "Alt+В"},
            {"actHelpAbout", "О программе", "Alt+О"},
            {"actHelpHowTo", "Как это сделать....", "F1"},
        };
        QMenuBar* bar = window->menuBar();
        for (const auto& c : commands) {
            QAction* action = Action(c.Action);
            QVERIFY2(action != nullptr, c.Action);
            QCOMPARE(action->text().remove(QLatin1Char('&')), QString::fromUtf8(c.Caption));
            // An action not found in the Devices menu is looked for in the Help menu. The index of
            // the action in its menu is also the index of its accessible child.
            QMenu* menu =
                Menu("miDevices")->actions().contains(action) ? Menu("miDevices") : Menu("miHelp");
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu)->child(
                static_cast<int>(menu->actions().indexOf(action)));
            QVERIFY2(item != nullptr, c.Action);
            QCOMPARE(item->text(QAccessible::Name), QString::fromUtf8(c.Caption));
            // Case is levelled on both sides, so the spelling of modifier names does not matter.
            // With a shortcut the key is that shortcut, as F5 for actRefresh; without one it is
            // the marked letter, as Alt+В for actStop.
            QCOMPARE(item->text(QAccessible::Accelerator).toUpper(),
                     QString::fromUtf8(c.Key).toUpper());
        }
        const struct {
            const char* Menu;
            const char* Caption;
            const char* Key;
        } menus[] = {{"miDevices", "Устройства", "Alt+У"}, {"miHelp", "Помощь", "Alt+П"}};
        for (const auto& m : menus) {
            QAction* title = Menu(m.Menu)->menuAction();
            QCOMPARE(title->text().remove(QLatin1Char('&')), QString::fromUtf8(m.Caption));
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(bar)->child(
                static_cast<int>(bar->actions().indexOf(title)));
            QVERIFY(item != nullptr);
            QCOMPARE(item->text(QAccessible::Accelerator), QString::fromUtf8(m.Key));
        }
        const struct {
            const char* Button;
            const char* Description;
        } buttons[] = {
            {"tbtRefresh", "Обновить список подключенных устройств (F5)"},
            {"tbtBurn", "Перепрошить выбранное в списке устройство (F9)"},
            {"tbtAuto",
             "Перепрошивать каждое подключаемое устройство, которому нужна перепрошивка (F8)"},
            {"tbtStop", "Закончить работу с программой"},
        };
        // The description of tbtStop has no key in brackets: the key of actStop in the table above
        // is its menu letter, not a shortcut that works from the window.
        for (const auto& b : buttons) {
            auto* button = window->findChild<QToolButton*>(QLatin1String(b.Button));
            QVERIFY2(button != nullptr, b.Button);
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description),
                     QString::fromUtf8(b.Description));
        }
    }

    // F8 turns station mode on, after its question, and off; its menu item
    // shows the check mark (a menu draws none beside an image), the toolbar
    // button stays pressed, and the journal's caption says the mode is on.
    void F8TurnsStationModeOnAndOffInSight() {
        Create();
        Show();
        QAction* station = Action("actAutoReburn");
        auto* button = window->findChild<QToolButton*>(QStringLiteral("tbtAuto"));
        QVERIFY(station->isCheckable());
        QVERIFY(!station->isIconVisibleInMenu());
        QString question;
        OnFirstModal answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            question = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Включить"))
                    b->click();
        });
        PressOnly(Qt::Key_F8);
        QTRY_VERIFY(answer.Handled());
        QVERIFY(question.endsWith(
            QStringLiteral(" Устройства, подключённые сейчас, перепрошиты не будут.")));
        QVERIFY(station->isChecked());
        QVERIFY(button->isChecked());
        QCOMPARE(window->lblJournal->text(),
                 QStringLiteral("Журнал — автоматическая перепрошивка включена"));
        QVERIFY(window->lblJournal->isVisible());

        PressOnly(Qt::Key_F8);
        QVERIFY(!station->isChecked());
        QVERIFY(!button->isChecked());
        QCOMPARE(window->lblJournal->text(),
                 QStringLiteral("Журнал — автоматическая перепрошивка выключена"));
        Settle();
    }
};

// The Q_OBJECT class stands in this source file, so its moc output is included after it; without
// that the class would have no meta-object to list its test slots.
QTEST_MAIN(TfrmMainKeysTest)
#include "TfrmMainKeysTest.moc"
