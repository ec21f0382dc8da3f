#include "ui/TJournalPanel.h"

#include "device/station/Journal.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A failure's line: marked, and in this colour.
const QColor FailureColour(176, 0, 0);

} // namespace

TJournalPanel::TJournalPanel(QAction* copy, QAction* save, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlJournal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(6);
    lblJournal = new QLabel(WindowText(MainTexts::Journal), this);
    lblJournal->setObjectName(QStringLiteral("lblJournal"));
    captionRow->addWidget(lblJournal);
    lblStationCounts = new QLabel(this);
    lblStationCounts->setObjectName(QStringLiteral("lblStationCounts"));
    captionRow->addWidget(lblStationCounts);
    lblKept = new QLabel(this);
    lblKept->setObjectName(QStringLiteral("lblKept"));
    // A long path is cut in sight; its tooltip holds it whole.
    lblKept->setMinimumWidth(0);
    lblKept->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    captionRow->addWidget(lblKept, 1);
    for (auto [action, name] :
         {std::pair{copy, "tbtCopyJournal"}, std::pair{save, "tbtSaveJournal"}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::TabFocus);
        captionRow->addWidget(button);
    }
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
    layout->addWidget(memJournal, 1);
}

void TJournalPanel::Show(const Journal& journal, const QString& title, const QString& counts) {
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
    const std::optional<std::string> note = journal.KeptNote();
    show(lblKept, note ? QString::fromStdString(*note) : QString());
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
