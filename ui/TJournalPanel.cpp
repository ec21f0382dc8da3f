#include "ui/TJournalPanel.h"

#include "device/station/Journal.h"
#include "device/texts/CoreTexts.h"
#include "ui/TElidedLabel.h"
#include "ui/TGiveWayLayout.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A failure's line: marked, and in this colour; a device in order's
// outcome in the caption row in the other.
const QColor FailureColour(176, 0, 0);
const QColor PassedColour(0, 112, 0);
// The newest outcome's letters, so that it reads across the bench.
constexpr int OutcomePixelSize = 16;

} // namespace

TJournalPanel::TJournalPanel(QAction* copy, QAction* save, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlJournal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The title, the note of the last copy or save, the buttons.  A long
    // note (a saved file's path) gives way first, down to the width of the
    // short one, then the title, down to its first word, then the rest of
    // the note; the buttons keep their room.
    auto* captionRow = new TGiveWayLayout;
    captionRow_ = captionRow;
    captionRow->setSpacing(6);
    lblJournal = new TElidedLabel(Qt::ElideRight, this);
    lblJournal->setObjectName(QStringLiteral("lblJournal"));
    lblJournal->setText(WindowText(MainTexts::Journal));
    captionRow->AddWidget(
        lblJournal, 1,
        lblJournal->fontMetrics().horizontalAdvance(WindowText(MainTexts::Journal) + "…"));
    captionRow->AddStretch();
    // A saved file's path is cut in its middle: its folder's start and its
    // name both show.
    lblKept = new TElidedLabel(Qt::ElideMiddle, this);
    lblKept->setObjectName(QStringLiteral("lblKept"));
    lblKept->hide();
    captionRow->AddWidget(
        lblKept, 2, lblKept->fontMetrics().horizontalAdvance(WindowText(JournalTexts::Copied)));
    for (auto [action, name] :
         {std::pair{copy, "tbtCopyJournal"}, std::pair{save, "tbtSaveJournal"}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::TabFocus);
        captionRow->AddWidget(button, 0);
    }
    // The newest outcome keeps its room, the counts give way to it.
    auto* stationRow = new TGiveWayLayout;
    stationRow_ = stationRow;
    stationRow->setSpacing(12);
    lblLatest = new TElidedLabel(Qt::ElideRight, this);
    lblLatest->setObjectName(QStringLiteral("lblLatest"));
    QFont large = lblLatest->font();
    large.setPixelSize(OutcomePixelSize);
    large.setBold(true);
    lblLatest->setFont(large);
    lblLatest->hide();
    stationRow->AddWidget(lblLatest, 0);
    lblStationCounts = new TElidedLabel(Qt::ElideRight, this);
    lblStationCounts->setObjectName(QStringLiteral("lblStationCounts"));
    lblStationCounts->hide();
    stationRow->AddWidget(lblStationCounts, 1);
    stationRow->AddStretch();
    memJournal = new QPlainTextEdit(this);
    memJournal->setObjectName(QStringLiteral("memJournal"));
    memJournal->setAccessibleName(WindowText(MainTexts::Journal));
    // Selected and copied, never edited.
    memJournal->setReadOnly(true);
    memJournal->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memJournal->setMaximumBlockCount(0);
    memJournal->setMinimumHeight(48);
    memJournal->setTabChangesFocus(true);
    memJournal->installEventFilter(this);
    // Its own menu, with the journal's commands after the text's.
    memJournal->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memJournal, &QWidget::customContextMenuRequested, this,
            [this, copy, save](const QPoint& at) {
                QMenu* menu = memJournal->createStandardContextMenu(at);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addSeparator();
                menu->addAction(copy);
                menu->addAction(save);
                menu->popup(memJournal->viewport()->mapToGlobal(at));
            });
    // The scroll bar's range grows once the new line is laid out, which is
    // after it was added: the view follows then, if it was at the end.
    QScrollBar* scroll = memJournal->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this,
            [this, scroll](int value) { following_ = value >= scroll->maximum(); });
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (following_)
            scroll->setValue(maximum);
    });
    lblJournal->setBuddy(memJournal);
    layout->addLayout(captionRow);
    layout->addLayout(stationRow);
    layout->addWidget(memJournal, 1);
}

void TJournalPanel::Show(const Journal& journal, const QString& title, const QString& counts,
                         const std::optional<StationOutcome>& latest) {
    const std::vector<Journal::Line>& lines = journal.Lines();
    for (; shown_ < lines.size(); ++shown_)
        AddLine(QString::fromStdString(lines[shown_].Text), lines[shown_].Failure);
    // A caption that did not change is left alone: setting it again lays
    // the panel out again, and the lines' view with it.
    const auto show = [](QLabel* label, const QString& text) {
        if (label->text() == text)
            return;
        label->setText(text);
        label->setToolTip(text);
    };
    show(lblJournal, title);
    show(lblStationCounts, counts);
    lblStationCounts->setVisible(!counts.isEmpty());
    const std::optional<std::string> note = journal.KeptNote();
    const QString kept = note ? QString::fromStdString(*note) : QString();
    show(lblKept, kept);
    lblKept->setVisible(!kept.isEmpty());
    ShowLatest(latest);
}

void TJournalPanel::ShowLatest(const std::optional<StationOutcome>& latest) {
    if (!latest) {
        lblLatest->clear();
        lblLatest->setToolTip(QString());
        lblLatest->hide();
        return;
    }
    QPalette palette = this->palette();
    if (latest->Verdict == StationMode::Verdict::Passed)
        palette.setColor(QPalette::WindowText, PassedColour);
    else if (latest->Verdict == StationMode::Verdict::Failed)
        palette.setColor(QPalette::WindowText, FailureColour);
    lblLatest->setPalette(palette);
    lblLatest->setText(QString::fromStdString(latest->Text));
    lblLatest->setToolTip(QString::fromStdString(latest->Line));
    lblLatest->show();
}

void TJournalPanel::AddLine(const QString& text, bool failure) {
    QTextCharFormat format;
    if (failure)
        format.setForeground(FailureColour);
    QTextCursor end(memJournal->document());
    end.movePosition(QTextCursor::End);
    if (!memJournal->document()->isEmpty())
        end.insertBlock(QTextBlockFormat(), format);
    const int at = end.position();
    end.insertText(text, format);
    // Each new line is read out as it comes.
    QAccessibleTextInsertEvent inserted(memJournal, at, text);
    QAccessible::updateAccessibility(&inserted);
}

QString TJournalPanel::Text() const {
    return memJournal->toPlainText();
}

int TJournalPanel::WholeWidth() const {
    const QFontMetrics caption = lblJournal->fontMetrics();
    const QFontMetrics large = lblLatest->fontMetrics();
    int title = 0;
    for (const char* text : {JournalTexts::CaptionStationOn, JournalTexts::CaptionStationOff})
        title = std::max(title, caption.horizontalAdvance(WindowText(text)));
    int row = title + caption.horizontalAdvance(WindowText(JournalTexts::Copied));
    for (const QToolButton* button : findChildren<QToolButton*>())
        row += button->sizeHint().width();
    row += 3 * captionRow_->spacing();
    int outcome = 0;
    for (const char* words : {StatusTexts::Rewritten, StatusTexts::RewriteFailed,
                              StationTexts::AlreadyInOrder, JournalTexts::LeftAlone})
        outcome =
            std::max(outcome, large.horizontalAdvance(QString::fromStdString(LatestOutcomeText(
                                  JournalTexts::PassedMark, "000-00-000000", words))));
    const int station =
        outcome + stationRow_->spacing() +
        caption.horizontalAdvance(QString::fromStdString(StationCountsText(99, 99, 99)));
    const QMargins margins = layout()->contentsMargins();
    return std::max(row, station) + margins.left() + margins.right();
}

int TJournalPanel::HeightFor(int lines) const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int station = std::max(stationRow_->sizeHint().height(), lblLatest->sizeHint().height());
    const int text = 2 * memJournal->frameWidth() +
                     2 * static_cast<int>(memJournal->document()->documentMargin()) +
                     lines * memJournal->fontMetrics().lineSpacing();
    return margins.top() + captionRow_->sizeHint().height() + spacing + station + spacing + text +
           margins.bottom();
}

bool TJournalPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memJournal && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const QTextCursor selection = memJournal->textCursor();
        if (selection.selectionStart() == 0 &&
            selection.selectionEnd() >= memJournal->document()->characterCount() - 1)
            emit CopiedWhole();
    }
    return QWidget::eventFilter(watched, event);
}
