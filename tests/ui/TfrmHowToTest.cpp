#include "ui/TfrmHowTo.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

const char* const LabelNames[] = {"lblHelpRefresh", "lblHelpProgram", "lblHelpClose"};

QList<bool> BoldLabels(const TfrmHowTo& window) {
    QList<bool> bold;
    for (const char* name : LabelNames)
        bold << window.findChild<QLabel*>(QLatin1String(name))->font().bold();
    return bold;
}

} // namespace

class TfrmHowToTest : public QObject {
    Q_OBJECT

private slots:
    void holdingAButtonSetsOnlyItsOwnLabelBold_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("label");
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("position");
        const QString buttons[] = {QStringLiteral("SpeedButton1"), QStringLiteral("SpeedButton2"),
                                   QStringLiteral("SpeedButton3")};
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = buttons[i].toLatin1();
            QTest::newRow(name + " left")
                << buttons[i] << i << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint();
            QTest::newRow(name + " right with shift, at a corner")
                << buttons[i] << i << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
                << QPoint(1, 1);
            QTest::newRow(name + " middle with control")
                << buttons[i] << i << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ControlModifier)
                << QPoint(20, 20);
        }
    }
    void holdingAButtonSetsOnlyItsOwnLabelBold() {
        QFETCH(QString, button);
        QFETCH(int, label);
        QFETCH(Qt::MouseButton, mouseButton);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPoint, position);

        TfrmHowTo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* pressed = window.findChild<QToolButton*>(button);
        QVERIFY(pressed != nullptr);
        // Only the bold flag may change: the label's other style stays.
        auto* own = window.findChild<QLabel*>(QLatin1String(LabelNames[label]));
        QFont styled = own->font();
        styled.setItalic(true);
        styled.setUnderline(true);
        own->setFont(styled);

        QList<bool> expected{false, false, false};
        QCOMPARE(BoldLabels(window), expected);
        QTest::mousePress(pressed, mouseButton, modifiers, position);
        expected[label] = true;
        QCOMPARE(BoldLabels(window), expected);
        QVERIFY(own->font().italic() && own->font().underline());

        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        expected[label] = false;
        QCOMPARE(BoldLabels(window), expected);
        QVERIFY(own->font().italic() && own->font().underline());

        // The second press of a double click comes as a double-click event.
        const QPoint at = position.isNull() ? pressed->rect().center() : position;
        QMouseEvent secondPress(QEvent::MouseButtonDblClick, at, pressed->mapToGlobal(at),
                                mouseButton, mouseButton, modifiers);
        QApplication::sendEvent(pressed, &secondPress);
        expected[label] = true;
        QCOMPARE(BoldLabels(window), expected);
        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        expected[label] = false;
        QCOMPARE(BoldLabels(window), expected);
    }

    void showsTheThreeExplanations() {
        const TfrmHowTo window;
        QCOMPARE(window.objectName(), QStringLiteral("frmHowTo"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Как перепрошить устройства FTDI"));
        QCOMPARE(window.size(), QSize(564, 363));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblHelpRefresh"))->text(),
                 QStringLiteral(
                     "Если в момент запуска программы устройства не были подключены к компьютеру, "
                     "то нажатием на эту кнопку можно пересканировать подключенные к ПК "
                     "устройства. Найденные устройства будут отображены в списке с указанием их "
                     "названия и серийного номера."));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblHelpProgram"))->text(),
                 QStringLiteral("При нажатии на эту кнопку выбранное в списке устройство будет "
                                "перепрошито без изменения имени и серийного номера. Результат "
                                "перепрошивки отобразится в правой части строки статуса."));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblHelpClose"))->text(),
                 QStringLiteral("Нажатие на данную кнопку приведет к закрытию приложения."));
        const QString columns = window.findChild<QLabel*>(QStringLiteral("lblHelpColumns"))->text();
        for (const char* name : {"«Состояние»", "«В норме»", "«Требует перепрошивки»", "«Порт»"})
            QVERIFY2(columns.contains(QString::fromUtf8(name)), name);
#ifdef KORVEL_HAVE_IMAGES
        for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3"})
            QVERIFY2(!window.findChild<QToolButton*>(QLatin1String(name))->icon().isNull(), name);
#endif
    }

    void exitButtonClosesTheWindow() {
        TfrmHowTo window;
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* exit = window.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY(exit != nullptr);
        QCOMPARE(exit->text(), QStringLiteral("Выход"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TfrmHowToTest)
#include "TfrmHowToTest.moc"
