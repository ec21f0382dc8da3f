#include "ui/TfrmHowTo.h"

#include <QBitmap>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

TfrmHowTo* frmHowTo = nullptr;

namespace {

constexpr int DesignedWidth = 564;
// Room below the rewrite's explanation for that of a batch, and below it
// for what follows every rewrite: the device reconnects, and a message may
// say how that went.
constexpr int BatchHeight = 112;
constexpr int ReconnectHeight = 150;
// The list's columns take a third state since the paragraph was laid out.
constexpr int ColumnsHeight = 104;
// The automatic rewrite has a toolbar button of its own, between the
// rewrite's and the exit's: its explanation comes after what follows a
// rewrite, and the exit's moves down by its height and the gap after it.
constexpr int AutoTop = 198 + BatchHeight + ReconnectHeight;
constexpr int AutoHeight = 150;
constexpr int AutoGap = 10;
// The three explanations, the batch's, the reconnection's and the
// automatic rewrite's, then the paragraph on the list's columns.
constexpr int Below = BatchHeight + ReconnectHeight + AutoHeight + AutoGap;
constexpr int DesignedHeight = 363 + Below + ColumnsHeight - 66;
constexpr int ButtonTop = DesignedHeight - 43;

// The main window's hot images; their magenta background, if any, is drawn
// transparent.  A missing image leaves the button blank.
QIcon HotImage(const QString& name) {
    QPixmap pixmap(QStringLiteral(":/images/hot/%1.png").arg(name));
    if (pixmap.isNull())
        return QIcon();
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return QIcon(pixmap);
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& image, int top) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(20, top, 23, 22);
    button->setIcon(HotImage(image));
    button->setIconSize(QSize(16, 16));
    // Like the buttons it pictures, it never takes the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* MakeHelpLabel(QWidget* parent, const char* name, const QString& text, int top, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(80, top, 461, height);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void SetBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

TfrmHowTo::TfrmHowTo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmHowTo"));
    setWindowTitle(QStringLiteral("Как перепрошить устройства FTDI"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(DesignedWidth, DesignedHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedButton1 = MakeSpeedButton(Panel1, "SpeedButton1", QStringLiteral("refresh"), 48);
    SpeedButton2 = MakeSpeedButton(Panel1, "SpeedButton2", QStringLiteral("reburn"), 123);
    SpeedButton4 = MakeSpeedButton(Panel1, "SpeedButton4", QStringLiteral("auto"), AutoTop);
    SpeedButton3 = MakeSpeedButton(Panel1, "SpeedButton3", QStringLiteral("exit"), 198 + Below);
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton4, SpeedButton3})
        button->installEventFilter(this);

    lblHelpRefresh = MakeHelpLabel(
        this, "lblHelpRefresh",
        QStringLiteral("Если в момент запуска программы устройства не были подключены к "
                       "компьютеру, то нажатием на эту кнопку можно пересканировать подключенные к "
                       "ПК устройства. Найденные устройства будут отображены в списке с указанием "
                       "их названия и серийного номера."),
        48, 69);
    lblHelpProgram = MakeHelpLabel(
        this, "lblHelpProgram",
        QStringLiteral("При нажатии на эту кнопку выбранное в списке устройство будет "
                       "перепрошито без изменения имени и серийного номера. Результат "
                       "перепрошивки отобразится в правой части строки статуса."),
        123, 69);
    lblHelpBatch = MakeHelpLabel(
        this, "lblHelpBatch",
        QStringLiteral(
            "Чтобы перепрошить несколько устройств за один раз, выделите их в списке "
            "(Ctrl+щелчок, Shift+щелчок, Shift+стрелки, Ctrl+A или «Выделить требующие "
            "перепрошивки» в меню «Устройства») и нажмите эту кнопку. После подтверждения "
            "устройства перепрошиваются по очереди; «Отмена» останавливает работу после "
            "текущего устройства. В конце откроется отчёт по каждому устройству, а в строке "
            "статуса — «Перепрошито успешно: K из M» или «ОШИБКА перепрошивки: F из M», где F — "
            "число неудачных."),
        123 + 56, BatchHeight);
    lblHelpReconnect = MakeHelpLabel(
        this, "lblHelpReconnect",
        QStringLiteral(
            "После перепрошивки устройство само отключается и подключается снова, чтобы "
            "заработать с новыми настройками. Программа ждёт его до 10 секунд, в столбце "
            "«Состояние» в это время видно «Переподключается…». Вернулось с новыми настройками — "
            "сообщения нет. «После переподключения в устройстве прежние настройки» — микросхема "
            "не сохранила записанное, возможно, она неисправна или поддельная. «Устройство "
            "перепрошито, но не подключилось заново» — отключите его и подключите снова. «Чтобы "
            "новые настройки вступили в силу, отключите его и подключите снова» — настройки "
            "записаны, но переподключить устройство программа не смогла. Несколько устройств "
            "окно хода работы ждёт в конце, а итог по каждому — в отчёте."),
        179 + BatchHeight, ReconnectHeight);
    lblHelpAuto = MakeHelpLabel(
        this, "lblHelpAuto",
        QStringLiteral(
            "Эта кнопка (или «Автоматическая перепрошивка» в меню «Устройства») после "
            "подтверждения включает автоматическую перепрошивку, повторное нажатие выключает "
            "её; при запуске программы она выключена. Пока она включена, каждое подключаемое "
            "устройство семейства, у которого в столбце «Состояние» видно «Требует "
            "перепрошивки», перепрошивается само, так же как кнопкой перепрошивки, по одному, в "
            "порядке подключения. Устройства, подключённые до включения, не "
            "затрагиваются. Сообщений нет: что стало с каждым устройством — «перепрошито, в "
            "норме», «уже в норме», «ОШИБКА: …» — пишется в журнал под списком, при ошибке окно "
            "мигает и звучит сигнал. В строке статуса — «Авто: перепрошито K, ошибок F, в норме "
            "N»."),
        AutoTop, AutoHeight);
    lblHelpClose =
        MakeHelpLabel(this, "lblHelpClose",
                      QStringLiteral("Нажатие на данную кнопку приведет к закрытию приложения."),
                      198 + Below, 39);
    lblHelpColumns = MakeHelpLabel(
        this, "lblHelpColumns",
        QStringLiteral("Столбец «Состояние»: «В норме» — настройки устройства уже те, что "
                       "записывает перепрошивка; «Требует перепрошивки» — какие-то отличаются, их "
                       "перечисляет подсказка строки; «Требует переподключения» — настройки "
                       "записаны, но устройство работает с прежними, пока его не отключат и не "
                       "подключат снова или не перепрошьют ещё раз. Столбец «Порт» — "
                       "последовательный порт устройства (COM-порт или ttyUSB), если система его "
                       "назначила."),
        245 + Below, ColumnsHeight);

    BitBtn1 = new QPushButton(QStringLiteral("Выход"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->resize(75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    PlaceAnchored();
}

void TfrmHowTo::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceAnchored();
}

void TfrmHowTo::PlaceAnchored() {
    // Panel1 runs down the whole left edge; BitBtn1 keeps its distance from
    // the right and bottom edges.
    Panel1->setGeometry(0, 0, 65, height());
    BitBtn1->move(width() - (DesignedWidth - 466), height() - (DesignedHeight - ButtonTop));
}

bool TfrmHowTo::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A double click's second press arrives as a double-click event.
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool up = type == QEvent::MouseButtonRelease;
    if (down || up) {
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
    for (QLabel* label : {lblHelpProgram, lblHelpBatch, lblHelpReconnect})
        SetBold(label, false);
}
void TfrmHowTo::SpeedButton3MouseDown(QMouseEvent*) {
    SetBold(lblHelpClose, true);
}
void TfrmHowTo::SpeedButton3MouseUp(QMouseEvent*) {
    SetBold(lblHelpClose, false);
}
void TfrmHowTo::SpeedButton4MouseDown(QMouseEvent*) {
    SetBold(lblHelpAuto, true);
}
void TfrmHowTo::SpeedButton4MouseUp(QMouseEvent*) {
    SetBold(lblHelpAuto, false);
}
