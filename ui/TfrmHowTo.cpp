/*
 * Builds a help dialog whose scrolling page is placed by hand in fixed pixels instead of by a Qt
 * layout. The constructor only creates the widgets and their texts; the first show runs FitPage,
 * which has LayOutPage measure and place everything and then sizes the window from the page's
 * height, so the two steps cannot be swapped. The dialog is also the event filter of the four
 * picture buttons, and turns their mouse presses and releases into bold and normal text on the
 * matching labels. Room for the bold text is reserved during the layout, so a press moves nothing
 * on the page.
 */
#include "ui/TfrmHowTo.h"

#include "ui/WindowTexts.h"

#include <QBitmap>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The code here neither sets nor reads it: it is null until assigned from outside.
TfrmHowTo* frmHowTo = nullptr;

namespace {

// The page as it was designed: the buttons down a panel on the left, the
// explanations beside them.
constexpr int PageWidth = 564;
// The buttons start at 20 and are 23 wide, so they end at 43, inside the panel; the labels start
// at 80, 15 pixels clear of it.
constexpr int PanelWidth = 65;
constexpr int ButtonLeft = 20;
constexpr int LabelLeft = 80;
// 80 + 461 = 541, which leaves 23 pixels of the page free on the right. The width decides where
// the lines wrap, so BoldHeight measures with the same constant that LayOutPage places with.
constexpr int LabelWidth = 461;
constexpr int PageTop = 16;
// Between the explanations of one command, and between commands.
constexpr int LineGap = 6;
// The whole distance between two commands, not an addition to LineGap: LayOutPage has already
// added 6 after the last label and adds only the other 10.
constexpr int CommandGap = 16;
// Height of the window's client area: with its title bar and a taskbar it
// fits a 768-pixel screen; a smaller screen's height is the limit.
constexpr int WindowHeight = 560;
// A floor that wins over the screen's limit in FitPage, and the least height the user can drag the
// window to.
constexpr int MinimumHeight = 260;
// Left for the title bar and a taskbar on a smaller screen.
constexpr int ScreenReserve = 80;

// The main window's hot images; their magenta background, if any, is drawn
// transparent.  A missing image leaves the button blank.
QIcon HotImage(const QString& name) {
    QPixmap pixmap(QStringLiteral(":/images/hot/%1.png").arg(name));
    if (pixmap.isNull())
        return QIcon();
    // Only pixels of exactly 255, 0, 255 are masked out; a shade even slightly off stays visible.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return QIcon(pixmap);
}

// Each button pictures a toolbar button of the main window, and a screen
// reader names it as that one: its command, and its hint with its key.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& image,
                             const char* command, const char* hint, const QKeySequence& key) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(WindowText(command));
    // A command without a key gets its hint alone, so that the pattern is never filled with an
    // empty key. Both values go in with one arg call, which keeps a percent sign in the hint from
    // being taken for a place marker.
    button->setAccessibleDescription(
        key.isEmpty() ? WindowText(hint)
                      : WindowText(MainTexts::HintWithKey)
                            .arg(WindowText(hint), key.toString(QKeySequence::NativeText)));
    // Only the size is set here; the position comes from LayOutPage, as no layout manages the
    // page.
    button->resize(23, 22);
    button->setIcon(HotImage(image));
    button->setIconSize(QSize(16, 16));
    // Like the buttons it pictures, it never takes the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* MakeHelpLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // The label is given the height of its bold text, which may wrap into more lines than the
    // normal text. Aligned to the top, the first line stays level with the button and the spare
    // room falls below.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Changes a copy of the label's current font, so family and size stay as they are. Setting the
// same state twice does no harm, which matters when a second mouse button goes down while the
// first is held.
void SetBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

// Tall enough for its text in bold, which a held button sets.
int BoldHeight(QLabel* label) {
    // A copy, not a reference: the label's font changes on the next line, and the normal one is
    // needed to put it back.
    const QFont normal = label->font();
    SetBold(label, true);
    const int height = label->heightForWidth(LabelWidth);
    label->setFont(normal);
    return height;
}

} // namespace

// With CustomizeWindowHint the title bar gets only what is named here: a title, the system menu
// and a close button, without the buttons Qt would add by default.
TfrmHowTo::TfrmHowTo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmHowTo"));
    setWindowTitle(QStringLiteral("Как перепрошить устройства FTDI"));
    QFont font(QStringLiteral("Tahoma"));
    // In pixels, like the page's columns, so that a screen's point-to-pixel ratio does not change
    // where the lines wrap.
    font.setPixelSize(11);
    setFont(font);

    scrPage = new QScrollArea(this);
    scrPage->setObjectName(QStringLiteral("scrPage"));
    scrPage->setFrameShape(QFrame::NoFrame);
    scrPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, because FitPage adds its width to the page's; the page then exactly fills the
    // view, and needs no horizontal bar.
    scrPage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Under the scroll area from the start, so that the page is laid out in
    // the window's font.
    pnlPage = new QWidget(scrPage);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));

    // Created before the buttons on purpose: of overlapping siblings the later one lies on top.
    // The panel covers the whole left edge, and made after them it would hide the buttons and take
    // their mouse presses.
    Panel1 = new QFrame(pnlPage);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedButton1 =
        MakeSpeedButton(pnlPage, "SpeedButton1", QStringLiteral("refresh"), MainTexts::Refresh,
                        MainTexts::RefreshHint, QKeySequence(Qt::Key_F5));
    SpeedButton2 =
        MakeSpeedButton(pnlPage, "SpeedButton2", QStringLiteral("reburn"), MainTexts::Reburn,
                        MainTexts::ReburnHint, QKeySequence(Qt::Key_F9));
    SpeedButton4 =
        MakeSpeedButton(pnlPage, "SpeedButton4", QStringLiteral("auto"), MainTexts::AutoReburn,
                        MainTexts::AutoReburnHint, QKeySequence(Qt::Key_F8));
    SpeedButton3 = MakeSpeedButton(pnlPage, "SpeedButton3", QStringLiteral("exit"), MainTexts::Stop,
                                   MainTexts::StopHint, QKeySequence());
    // The buttons handle mouse events themselves, so the dialog sees them only through a filter.
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton4, SpeedButton3})
        button->installEventFilter(this);

    // The explanations are literals, while the buttons' names and hints come from MainTexts. A
    // command's key stands in both its MakeSpeedButton call and these texts, so a changed key or
    // caption has to be followed here by hand.
    lblHelpRefresh = MakeHelpLabel(
        pnlPage, "lblHelpRefresh",
        QStringLiteral("Список устройств обновляется сам: примерно через секунду после "
                       "подключения устройство появляется в нём, а после отключения исчезает. "
                       "Нажатием на эту кнопку (F5) можно заново прочитать все подключенные к "
                       "ПК устройства. Устройства отображены в списке с указанием их названия, "
                       "серийного номера, состояния и порта."));
    lblHelpProgram = MakeHelpLabel(
        pnlPage, "lblHelpProgram",
        QStringLiteral("При нажатии на эту кнопку выбранное в списке устройство будет "
                       "перепрошито без изменения имени и серийного номера. Результат "
                       "перепрошивки отобразится в правой части строки статуса."));
    lblHelpBatch = MakeHelpLabel(
        pnlPage, "lblHelpBatch",
        QStringLiteral(
            "Чтобы перепрошить несколько устройств за один раз, выделите их в списке "
            "(Ctrl+щелчок, Shift+щелчок, Shift+стрелки, Ctrl+A или «Выделить требующие "
            "перепрошивки» в меню «Устройства») и нажмите эту кнопку. После подтверждения "
            "устройства перепрошиваются по очереди; «Отмена» останавливает работу после "
            "текущего устройства. В конце откроется отчёт по каждому устройству, а в строке "
            "статуса — «Перепрошито успешно: K из M», после отмены без ошибок — «Отменено: "
            "перепрошито K из M», иначе «ОШИБКА перепрошивки: F из M», где F — число "
            "неудачных (после отмены — с «, отменено» в конце)."));
    // The 10 seconds and the quoted messages are plain text; nothing here takes them from the code
    // that waits and reports.
    lblHelpReconnect = MakeHelpLabel(
        pnlPage, "lblHelpReconnect",
        QStringLiteral(
            "После перепрошивки устройство само отключается и подключается снова, чтобы "
            "заработать с новыми настройками. Программа ждёт его до 10 секунд, в столбце "
            "«Состояние» в это время видно «Переподключается…». Вернулось с новыми настройками — "
            "сообщения нет. «После переподключения в устройстве прежние настройки» — микросхема "
            "не сохранила записанное, возможно, она неисправна или поддельная. «Устройство "
            "перепрошито, но не подключилось заново» — отключите его и подключите снова. «Чтобы "
            "новые настройки вступили в силу, отключите его и подключите снова» — настройки "
            "записаны, но переподключить устройство программа не смогла. При перепрошивке "
            "нескольких устройств каждое ждут, прежде чем взяться за следующее, а итог по "
            "каждому — в отчёте."));
    lblHelpAuto = MakeHelpLabel(
        pnlPage, "lblHelpAuto",
        QStringLiteral(
            "Эта кнопка (или «Автоматическая перепрошивка» в меню «Устройства», или F8) после "
            "подтверждения включает автоматическую перепрошивку, повторное нажатие выключает "
            "её; при запуске программы она выключена. Пока она включена, каждое подключаемое "
            "устройство семейства, у которого в столбце «Состояние» видно «Требует "
            "перепрошивки», перепрошивается само, так же как кнопкой перепрошивки, по одному, в "
            "порядке подключения. Устройства, подключённые до включения, не "
            "затрагиваются. Сообщений нет: что стало с каждым устройством — «перепрошито, в "
            "норме», «уже в норме», «ОШИБКА: …» — пишется с датой и временем в журнал под "
            "списком; строка ошибки отмечена знаком ✖ и красным цветом, а окно мигает и звучит "
            "сигнал. Перепрошивки кнопкой в это время тоже пишутся в журнал. Журнал можно "
            "скопировать («Копировать журнал») или сохранить в файл («Сохранить журнал…») из "
            "меню «Устройства». В строке над журналом — итог последнего устройства, крупно и "
            "цветом, и «Авто: перепрошито K, ошибок F, в норме N»."));
    lblHelpClose = MakeHelpLabel(
        pnlPage, "lblHelpClose",
        QStringLiteral("Нажатие на данную кнопку приведет к закрытию приложения. Если в журнале "
                       "есть строки, которые не сохранены и не скопированы, программа сначала "
                       "спросит, сохранить ли журнал."));
    lblHelpColumns = MakeHelpLabel(
        pnlPage, "lblHelpColumns",
        QStringLiteral(
            "Столбец «Состояние»: «В норме» — настройки устройства уже те, что записывает "
            "перепрошивка; «Требует перепрошивки» — какие-то отличаются; «Требует "
            "переподключения» — настройки записаны, но устройство работает с прежними, пока его "
            "не отключат и не подключат снова или не перепрошьют ещё раз; «Не может быть "
            "перепрошито» — изготовителя, описание или серийный номер устройства нельзя записать "
            "обратно целиком, и перепрошивка ничего в него не запишет; «Ошибка перепрошивки» — "
            "перепрошивка устройства в этот раз не удалась (что случилось, сказано в сведениях); "
            "«Занято другой программой» и «Нет прав на доступ» — устройство нельзя открыть, пока "
            "его не освободят или не дадут прав; «Код изделия стёрт» — драйвер записал в "
            "устройство код изделия 0, верните его командой «Восстановить код изделия…»; "
            "«Перепрошивается…» и «Переподключается…» — устройство перепрошивается сейчас или "
            "программа ждёт его после переподключения. Что отличается и куда подключено "
            "устройство, перечисляют "
            "подсказка строки и панель «Сведения об устройстве» под списком, там же — итог его "
            "последней перепрошивки. Столбец «Порт» — последовательный порт устройства (COM-порт "
            "или ttyUSB), если система его назначила. Подсказка к числу устройств в строке "
            "статуса говорит, почему какие-то из них не показаны в списке."));
    lblHelpKeys = MakeHelpLabel(
        pnlPage, "lblHelpKeys",
        QStringLiteral("Клавиши: F5 — обновить список, F9 — перепрошить, F8 — автоматическая "
                       "перепрошивка, F1 — это окно, Ctrl+S — сохранить журнал, Alt с "
                       "подчёркнутой буквой или F10 — меню. "
                       "Стрелки выбирают устройство в списке, Tab переходит к сведениям об "
                       "устройстве и к журналу."));

    // The scroll area takes ownership of the page. Its widgetResizable stays off, so the page
    // keeps the size LayOutPage fixes and scrolls instead of being squeezed into the view.
    scrPage->setWidget(pnlPage);

    BitBtn1 = new QPushButton(QStringLiteral("Выход"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(75, 25);
    // By itself reject only hides the dialog, as Esc does, so the fitted layout still stands at
    // the next show.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 23, 0);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    // FitPage reads these margins and the spacing back from the layout, so a change here reaches
    // the window's height by itself.
    layout->setContentsMargins(0, 0, 0, 9);
    layout->setSpacing(9);
    // The stretch gives the page all the height that the button's row leaves.
    layout->addWidget(scrPage, 1);
    layout->addLayout(buttons);
}

// Showing by show, open or exec comes through here, so the fitting cannot be missed; hiding comes
// through too, hence the test of visible.
void TfrmHowTo::setVisible(bool visible) {
    // Before QDialog places the window: it centres it by its size.
    if (visible && !FPageFitted) {
        FPageFitted = true;
        FitPage();
    }
    QDialog::setVisible(visible);
}

void TfrmHowTo::FitPage() {
    LayOutPage();
    // The cast holds because the constructor installed a QVBoxLayout; it must change along with
    // the kind of layout.
    const QBoxLayout* layout = static_cast<QBoxLayout*>(this->layout());
    const QWidget* parent = parentWidget();
    // As wide as the page beside its scroll bar; as tall as the page needs,
    // up to what fits the screen.
    const int width = PageWidth + scrPage->verticalScrollBar()->sizeHint().width();
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen known, the limit equals WindowHeight and so restricts nothing further.
    const int available =
        screen != nullptr ? screen->availableGeometry().height() - ScreenReserve : WindowHeight;
    const QMargins margins = layout->contentsMargins();
    // Adds up the window's column: with margins of 0 and 9, a spacing of 9 and the 25-pixel
    // button, it is the page's height plus 43.
    const int wanted = margins.top() + pnlPage->height() + layout->spacing() + BitBtn1->height() +
                       margins.bottom();
    // The width is pinned from both sides, so the user can change only the height.
    setMinimumSize(width, MinimumHeight);
    setMaximumWidth(width);
    // The smallest of the three limits counts, but never less than the floor. For a page 1200
    // high, 1243 is wanted: with 728 pixels available on the screen, 648 remain and the window
    // gets 560; with 600 available it gets 520; with 300 only 220 would remain, and it gets 260.
    resize(width, std::max(MinimumHeight, std::min({WindowHeight, available, wanted})));
}

void TfrmHowTo::LayOutPage() {
    // Carried by reference through every place call below, so the order of those calls is the
    // order down the page.
    int top = PageTop;
    // A command's button beside its explanations, one under the other.
    auto place = [&top](QToolButton* button, std::initializer_list<QLabel*> labels) {
        if (button != nullptr)
            button->move(ButtonLeft, top);
        for (QLabel* label : labels) {
            const int height = BoldHeight(label);
            label->setGeometry(LabelLeft, top, LabelWidth, height);
            top += height + LineGap;
        }
        // For a label 39 high at 16, top becomes 16 + 39 + 6 = 61 and here 71, which is 16 below
        // the label's end at 55.
        top += CommandGap - LineGap;
    };
    place(SpeedButton1, {lblHelpRefresh});
    place(SpeedButton2, {lblHelpProgram, lblHelpBatch, lblHelpReconnect});
    place(SpeedButton4, {lblHelpAuto});
    place(SpeedButton3, {lblHelpClose});
    // These two explain no single command, so no button is moved. After the last label top
    // includes a CommandGap, which leaves the same 16 pixels at the bottom of the page as PageTop
    // does above.
    place(nullptr, {lblHelpColumns, lblHelpKeys});
    // Panel1 runs down the whole left edge.
    pnlPage->setFixedSize(PageWidth, top);
    Panel1->setGeometry(0, 0, PanelWidth, top);
}

bool TfrmHowTo::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A double click's second press arrives as a double-click event.
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // Qt sends the release to the button that was pressed even if the pointer has left it, so the
    // text does not stay bold.
    const bool up = type == QEvent::MouseButtonRelease;
    if (down || up) {
        // Valid because the three event types let through are all mouse events.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == SpeedButton1)
            down ? SpeedButton1MouseDown(mouse) : SpeedButton1MouseUp(mouse);
        else if (watched == SpeedButton2)
            down ? SpeedButton2MouseDown(mouse) : SpeedButton2MouseUp(mouse);
        else if (watched == SpeedButton3)
            down ? SpeedButton3MouseDown(mouse) : SpeedButton3MouseUp(mouse);
        else if (watched == SpeedButton4)
            down ? SpeedButton4MouseDown(mouse) : SpeedButton4MouseUp(mouse);
    }
    // The event is passed on, not swallowed, so the button still draws itself pressed and
    // released.
    return QDialog::eventFilter(watched, event);
}

// Which button was pressed, the shift keys and the position do not matter.
void TfrmHowTo::SpeedButton1MouseDown(QMouseEvent*) {
    SetBold(lblHelpRefresh, true);
}
void TfrmHowTo::SpeedButton1MouseUp(QMouseEvent*) {
    SetBold(lblHelpRefresh, false);
}
// The batch is the same command, given with several rows selected, and
// the reconnection follows either.
void TfrmHowTo::SpeedButton2MouseDown(QMouseEvent*) {
    for (QLabel* label : {lblHelpProgram, lblHelpBatch, lblHelpReconnect})
        SetBold(label, true);
}
void TfrmHowTo::SpeedButton2MouseUp(QMouseEvent*) {
    // Has to name the same labels as the press does: one left out would stay bold after the
    // release.
    for (QLabel* label : {lblHelpProgram, lblHelpBatch, lblHelpReconnect})
        SetBold(label, false);
}
void TfrmHowTo::SpeedButton3MouseDown(QMouseEvent*) {
    SetBold(lblHelpClose, true);
}
void TfrmHowTo::SpeedButton3MouseUp(QMouseEvent*) {
    SetBold(lblHelpClose, false);
}
// Despite its number, this button stands third on the page, above SpeedButton3.
void TfrmHowTo::SpeedButton4MouseDown(QMouseEvent*) {
    SetBold(lblHelpAuto, true);
}
void TfrmHowTo::SpeedButton4MouseUp(QMouseEvent*) {
    SetBold(lblHelpAuto, false);
}
