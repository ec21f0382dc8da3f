#pragma once
#include "device/station/StationOutcome.h"

#include <QWidget>

#include <cstddef>
#include <optional>

class Journal;
class QAction;
class QLabel;
class QPlainTextEdit;
class TElidedLabel;

// Station mode's journal, under the details: its caption row and the
// lines.  The caption row is two: the title, what became of the journal's
// last copy or save, and the copy and save buttons; under them, while the
// mode is on, its newest outcome, large and in its colour, so that it reads
// across the bench, and the mode's counts.  Where the window is narrow, a
// long note (a saved file's path, cut in its middle) gives way first, down
// to the width of "Журнал скопирован", then the title (down to its first
// word), then the rest of the note; below, the counts, then the outcome;
// the buttons never.  Each text stays whole in its tooltip and to a screen
// reader, and none of them widens the window.  It shows what the core's
// journal holds, and its caption what the controller says of it; it
// follows its newest line as a terminal does, unless the user has scrolled
// up to read, and follows again once scrolled back to the end.
class TJournalPanel : public QWidget {
    Q_OBJECT

public:
    TJournalPanel(QAction* copy, QAction* save, QWidget* parent = nullptr);

    // The journal's lines not shown yet, newest last, a failure standing out
    // by its mark and colour; the caption's title and station mode's counts
    // ("Авто: …"), what became of the journal's last copy or save while
    // that still holds, and the newest outcome while the mode is on.
    void Show(const Journal& journal, const QString& title, const QString& counts,
              const std::optional<StationOutcome>& latest = std::nullopt);
    // What the panel shows; a copy or a save takes the journal's own lines.
    QString Text() const;
    // The panel's height with room for `lines` of the journal under its
    // caption rows, the newest outcome's included.
    int HeightFor(int lines) const;
    // The width at which the caption rows' texts are whole: the longer
    // title beside the note of a copy, and the widest outcome beside large
    // counts.
    int WholeWidth() const;
    // Whether the newest line is kept in view.
    bool Following() const { return following_; }

    TElidedLabel* lblJournal;
    TElidedLabel* lblStationCounts;
    TElidedLabel* lblKept;
    TElidedLabel* lblLatest;
    QPlainTextEdit* memJournal;

signals:
    // Ctrl+C over the whole journal, as good as the copy command.
    void CopiedWhole();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine(const QString& line, bool failure);
    void ShowLatest(const std::optional<StationOutcome>& latest);

    QLayout* captionRow_;
    QLayout* stationRow_;
    bool following_ = true;
    // How many of the journal's lines are shown.
    std::size_t shown_ = 0;
};
