#include "ui/TfrmHowTo.h"
#include "device/CoreTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The batch's explanation and what follows a rewrite go with the rewrite's.
const char* const LabelNames[] = {"lblHelpRefresh", "lblHelpProgram", "lblHelpClose",
                                  "lblHelpBatch", "lblHelpReconnect"};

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

        const QList<bool> normal{false, false, false, false, false};
        QList<bool> bold = normal;
        bold[label] = true;
        bold[3] = bold[4] = label == 1;
        QCOMPARE(BoldLabels(window), normal);
        QTest::mousePress(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), bold);
        QVERIFY(own->font().italic() && own->font().underline());

        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), normal);
        QVERIFY(own->font().italic() && own->font().underline());

        // The second press of a double click comes as a double-click event.
        const QPoint at = position.isNull() ? pressed->rect().center() : position;
        QMouseEvent secondPress(QEvent::MouseButtonDblClick, at, pressed->mapToGlobal(at),
                                mouseButton, mouseButton, modifiers);
        QApplication::sendEvent(pressed, &secondPress);
        QCOMPARE(BoldLabels(window), bold);
        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), normal);
    }

    void showsTheThreeExplanations() {
        const TfrmHowTo window;
        QCOMPARE(window.objectName(), QStringLiteral("frmHowTo"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Как перепрошить устройства FTDI"));
        // Taller than the explanations above need, for the batch's and the
        // reconnection's.
        QCOMPARE(window.size(), QSize(564, 663));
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
        const QString batch = window.findChild<QLabel*>(QStringLiteral("lblHelpBatch"))->text();
        for (const QString& part :
             {QStringLiteral("Ctrl+A"), QStringLiteral("«Выделить требующие перепрошивки»"),
              QStringLiteral("«Перепрошито успешно: K из M»"),
              QStringLiteral("«ОШИБКА перепрошивки: F из M»"), QStringLiteral("отчёт")})
            QVERIFY2(batch.contains(part), qPrintable(part));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblHelpClose"))->text(),
                 QStringLiteral("Нажатие на данную кнопку приведет к закрытию приложения."));
        const QString columns = window.findChild<QLabel*>(QStringLiteral("lblHelpColumns"))->text();
        for (const char* name : {"«Состояние»", "«В норме»", "«Требует перепрошивки»",
                                 "«Требует переподключения»", "«Порт»"})
            QVERIFY2(columns.contains(QString::fromUtf8(name)), name);
        QVERIFY(columns.contains(QString::fromUtf8(StateTexts::NeedsReplug)));

        // Each message after the reconnection is quoted as the user sees it,
        // so that the explanation follows the messages when they change.
        const QString reconnect =
            window.findChild<QLabel*>(QStringLiteral("lblHelpReconnect"))->text();
        QVERIFY(reconnect.contains(QString::fromUtf8(StateTexts::Reconnecting)));
        QVERIFY(reconnect.contains(QStringLiteral("10 секунд")));
        const struct {
            const char* Quoted;
            const char* Message;
        } quotes[] = {
            {"После переподключения в устройстве прежние настройки", ReturnTexts::OldSettings},
            {"Устройство перепрошито, но не подключилось заново", ReturnTexts::NotBack},
            {"Чтобы новые настройки вступили в силу, отключите его и подключите снова",
             ReturnTexts::NotApplied},
        };
        for (const auto& q : quotes) {
            const QString quoted = QString::fromUtf8(q.Quoted);
            QVERIFY2(reconnect.contains(QStringLiteral("«") + quoted + QStringLiteral("»")),
                     q.Quoted);
            QVERIFY2(QString::fromUtf8(q.Message).contains(quoted), q.Message);
        }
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
