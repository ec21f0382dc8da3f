/*
 * Drives the help window through its widgets, found by object name, and checks what the user sees
 * and does there. A data table feeds the press test, which compares the bold flags of six labels
 * before, during and after a held mouse button. The text test ties the explanations to the
 * constants the program shows elsewhere, so that a changed message fails here until the help
 * follows. The remaining tests cover accessible names, fitting a small screen, and closing.
 */
#include "ui/TfrmHowTo.h"
#include "device/texts/CoreTexts.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

#include <iterator>

namespace {

// The batch's explanation and what follows a rewrite go with the rewrite's.
const char* const LabelNames[] = {"lblHelpRefresh", "lblHelpProgram",   "lblHelpClose",
                                  "lblHelpBatch",   "lblHelpReconnect", "lblHelpAuto"};
constexpr int LabelCount = static_cast<int>(std::size(LabelNames));

// Each button and the label it sets in bold on its own.
const struct {
    const char* Button;
    // Index into LabelNames. The press test also uses indexes 3 and 4 directly, so reordering the
    // names means changing both places.
    int Label;
} Buttons[] = {{"SpeedButton1", 0}, {"SpeedButton2", 1}, {"SpeedButton3", 2}, {"SpeedButton4", 5}};

// Gives the flags in the order of LabelNames, so one comparison catches a label wrongly set bold
// as well as one left normal. Each name must belong to a label in the window, since the found
// pointer is used directly.
QList<bool> BoldLabels(const TfrmHowTo& window) {
    QList<bool> bold;
    for (const char* name : LabelNames)
        bold << window.findChild<QLabel*>(QLatin1String(name))->font().bold();
    return bold;
}

} // namespace

// Each test builds its own window, so no font change or scroll position carries over to the next.
class TfrmHowToTest : public QObject {
    Q_OBJECT

private slots:
    // Three rows for each of the four buttons, twelve in all. Mouse button, modifiers and position
    // vary while the expected label stays the same, which shows that none of them matters.
    void holdingAButtonSetsOnlyItsOwnLabelBold_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("label");
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("position");
        for (const auto& b : Buttons) {
            const QByteArray name(b.Button);
            const QString button = QLatin1String(b.Button);
            // The null QPoint makes QTest press at the centre of the button.
            QTest::newRow(name + " left")
                << button << b.Label << Qt::LeftButton << Qt::KeyboardModifiers() << QPoint();
            QTest::newRow(name + " right with shift, at a corner")
                << button << b.Label << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
                << QPoint(1, 1);
            QTest::newRow(name + " middle with control")
                << button << b.Label << Qt::MiddleButton
                << Qt::KeyboardModifiers(Qt::ControlModifier) << QPoint(20, 20);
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
        // Italic and underline are markers set after the window is built. A handler that put back
        // a font saved earlier, instead of changing the bold flag of the current one, would lose
        // them.
        styled.setItalic(true);
        styled.setUnderline(true);
        own->setFont(styled);

        const QList<bool> normal(LabelCount, false);
        QList<bool> bold = normal;
        bold[label] = true;
        // Labels 3 and 4 go bold together with label 1. For SpeedButton2 the expected list is
        // false, true, false, true, true, false; for SpeedButton4, with label 5, just the last
        // entry is true.
        bold[3] = bold[4] = label == 1;
        // Nothing may be bold beforehand, or the comparison after the press would not show that
        // the press did it.
        QCOMPARE(BoldLabels(window), normal);
        QTest::mousePress(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), bold);
        QVERIFY(own->font().italic() && own->font().underline());

        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), normal);
        QVERIFY(own->font().italic() && own->font().underline());

        // The second press of a double click comes as a double-click event.
        const QPoint at = position.isNull() ? pressed->rect().center() : position;
        // Built by hand because the state between the second press and its release is what is
        // checked, and QTest::mouseDClick would send the release too. The first mouseButton is the
        // one that caused the event, the second the set of buttons held.
        QMouseEvent secondPress(QEvent::MouseButtonDblClick, at, pressed->mapToGlobal(at),
                                mouseButton, mouseButton, modifiers);
        // Delivered before the call returns, so the labels can be compared at once; the event
        // stays owned by this function.
        QApplication::sendEvent(pressed, &secondPress);
        QCOMPARE(BoldLabels(window), bold);
        QTest::mouseRelease(pressed, mouseButton, modifiers, position);
        QCOMPARE(BoldLabels(window), normal);
    }

    void showsTheExplanations() {
        // Never shown: the texts must already be in place once the constructor is done.
        const TfrmHowTo window;
        QCOMPARE(window.objectName(), QStringLiteral("frmHowTo"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Как перепрошить устройства FTDI"));
        // The list refreshes by itself; the button reads every device again.
        const QString refresh = window.findChild<QLabel*>(QStringLiteral("lblHelpRefresh"))->text();
        QVERIFY(refresh.startsWith(QStringLiteral("Список устройств обновляется сам")));
        QVERIFY(refresh.contains(QStringLiteral("(F5)")));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblHelpProgram"))->text(),
                 QStringLiteral("При нажатии на эту кнопку выбранное в списке устройство будет "
                                "перепрошито без изменения имени и серийного номера. Результат "
                                "перепрошивки отобразится в правой части строки статуса."));
        const QString batch = window.findChild<QLabel*>(QStringLiteral("lblHelpBatch"))->text();
        for (const QString& part :
             {QStringLiteral("Ctrl+A"), QStringLiteral("«Выделить требующие перепрошивки»"),
              QStringLiteral("«Перепрошито успешно: K из M»"),
              QStringLiteral("«Отменено: перепрошито K из M»"),
              QStringLiteral("«ОШИБКА перепрошивки: F из M»"), QStringLiteral("отчёт")})
            QVERIFY2(batch.contains(part), qPrintable(part));
        const QString close = window.findChild<QLabel*>(QStringLiteral("lblHelpClose"))->text();
        QVERIFY(close.startsWith(
            QStringLiteral("Нажатие на данную кнопку приведет к закрытию приложения.")));
        QVERIFY(close.contains(QStringLiteral("журнал")));
        // The legend names every state the list shows, as it shows it.
        const QString columns = window.findChild<QLabel*>(QStringLiteral("lblHelpColumns"))->text();
        // The names are looked for with their quotation marks, so a short one such as «Порт» is
        // not satisfied by a longer word or phrase that contains it.
        for (const char* name :
             {"Состояние", "Порт", MainTexts::Details, StateTexts::InOrder,
              StateTexts::NeedsRewrite, StateTexts::NeedsReplug, StateTexts::CannotBeRewritten,
              StateTexts::Reconnecting, StateTexts::Rewriting, StateTexts::HeldElsewhere,
              StateTexts::NoAccess, StateTexts::ProductErased, StateTexts::RewriteFailed,
              MainTexts::RestoreProduct})
            QVERIFY2(columns.contains(QStringLiteral("«") + QString::fromUtf8(name) +
                                      QStringLiteral("»")),
                     name);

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
        // Two checks for each quote: the label must contain the fragment, and so must the
        // program's message. The first fails when the help is reworded, the second when the
        // message is.
        for (const auto& q : quotes) {
            const QString quoted = QString::fromUtf8(q.Quoted);
            QVERIFY2(reconnect.contains(QStringLiteral("«") + quoted + QStringLiteral("»")),
                     q.Quoted);
            QVERIFY2(QString::fromUtf8(q.Message).contains(quoted), q.Message);
        }

        // The automatic rewrite's explanation quotes the command, the state
        // it acts on, the journal's lines and the counts as the main window
        // shows them, over the journal, not in the status bar.
        const QString automatic = window.findChild<QLabel*>(QStringLiteral("lblHelpAuto"))->text();
        // The digits 1, 2 and 3 stand in for the three counts and are then turned into the letters
        // K, F and N. They must differ, so that each count gets its own letter and a swapped order
        // is noticed.
        QString counts = QString::fromStdString(StationCountsText(1, 2, 3));
        counts.replace(QLatin1Char('1'), QLatin1Char('K'))
            .replace(QLatin1Char('2'), QLatin1Char('F'))
            .replace(QLatin1Char('3'), QLatin1Char('N'));
        const QString quotedTexts[] = {
            QString::fromUtf8(MainTexts::AutoReburn),
            QString::fromUtf8(MainTexts::DevicesMenu),
            QString::fromUtf8(StateTexts::NeedsRewrite),
            QString::fromUtf8(StationTexts::RewrittenInOrder),
            QString::fromUtf8(StationTexts::AlreadyInOrder),
            QString::fromUtf8(StationTexts::Error) + QStringLiteral("…"),
            counts,
        };
        for (const QString& text : quotedTexts)
            QVERIFY2(automatic.contains(QStringLiteral("«") + text + QStringLiteral("»")),
                     qPrintable(text));
        QVERIFY(automatic.contains(QStringLiteral("В строке над журналом")));
        QVERIFY(!automatic.contains(QStringLiteral("строке статуса")));
#ifdef KORVEL_HAVE_IMAGES
        // Icons are required just in builds that define KORVEL_HAVE_IMAGES; the name passed as the
        // message tells which button lacks one.
        for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
            QVERIFY2(!window.findChild<QToolButton*>(QLatin1String(name))->icon().isNull(), name);
#endif
    }

    // A screen reader names each image button as the main window's toolbar
    // button it pictures: its command, and its hint with its key.
    void eachImageButtonIsNamedForScreenReaders() {
        TfrmHowTo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const struct {
            const char* Button;
            const char* Name;
            const char* Description;
        } expected[] = {
            {"SpeedButton1", "Обновить список", "Обновить список подключенных устройств (F5)"},
            {"SpeedButton2", "Перепрошить устройство...",
             "Перепрошить выбранное в списке устройство (F9)"},
            {"SpeedButton4", "Автоматическая перепрошивка",
             "Перепрошивать каждое подключаемое устройство, которому нужна перепрошивка (F8)"},
            {"SpeedButton3", "Выход", "Закончить работу с программой"},
        };
        for (const auto& e : expected) {
            // Qt keeps ownership of the returned interface, so it is not deleted here.
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(
                window.findChild<QToolButton*>(QLatin1String(e.Button)));
            QVERIFY2(button != nullptr, e.Button);
            QCOMPARE(button->text(QAccessible::Name), QString::fromUtf8(e.Name));
            QCOMPARE(button->text(QAccessible::Description), QString::fromUtf8(e.Description));
        }
    }

    // On a 1366x768 screen, and on a 1024x768 one, the window fits with its
    // button in sight; the page scrolls inside it to its last paragraph.
    void fitsTheScreenWithItsButtonInSight() {
        TfrmHowTo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The smaller of the two screens sets the limits, and 1366x768 is then covered as well.
        // The frame geometry counts the title bar and borders, which take up screen space too.
        QVERIFY(window.frameGeometry().width() <= 1024);
        QVERIFY(window.frameGeometry().height() <= 768);

        auto* exit = window.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        // Lying inside the window's rectangle is not enough: a label cut off by the scroll area
        // can still pass that. The visible region must therefore span the whole widget, so a
        // half-clipped one fails.
        auto inSight = [&window](QWidget* widget) {
            const QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            return widget->isVisible() && window.rect().contains(shown) &&
                   widget->visibleRegion().boundingRect() == widget->rect();
        };
        QVERIFY(inSight(exit));
        auto* page = window.findChild<QScrollArea*>(QStringLiteral("scrPage"));
        QVERIFY(page != nullptr);
        auto* last = window.findChild<QLabel*>(QStringLiteral("lblHelpKeys"));
        // The last paragraph has to start fully out of view; otherwise finding it in sight later
        // would say nothing about scrolling.
        QVERIFY(last->visibleRegion().isEmpty());
        page->ensureWidgetVisible(last);
        QVERIFY(inSight(last));
        // Checked again after scrolling: the button must stay put while the page moves.
        QVERIFY(inSight(exit));
    }

    void exitButtonClosesTheWindow() {
        TfrmHowTo window;
        // Unlike exec(), open() returns at once, so the test can go on to click the button.
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* exit = window.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY(exit != nullptr);
        QCOMPARE(exit->text(), QStringLiteral("Выход"));
        // The click is handled before this returns, so the window must already be hidden on the
        // next line.
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
};

// Supplies main() with the application object that widgets need, then runs the private slots. The
// moc file is included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TfrmHowToTest)
#include "TfrmHowToTest.moc"
