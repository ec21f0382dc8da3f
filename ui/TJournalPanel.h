#pragma once
#include <QWidget>

#include <cstddef>

class Journal;
class QAction;
class QLabel;
class QPlainTextEdit;

// Station mode's journal, under the details: its caption with station
// mode's counts and the journal's copy and save buttons, and the lines.
// It shows what the core's journal holds, and its caption what the
// controller says of it; it follows its newest line as a terminal does,
// unless the user has scrolled up to read, and follows again once
// scrolled back to the end.
class TJournalPanel : public QWidget {
    Q_OBJECT

public:
    TJournalPanel(QAction* copy, QAction* save, QWidget* parent = nullptr);

    // The journal's lines not shown yet, newest last, a failure standing out
    // by its mark and colour; the caption's title and station mode's counts
    // ("Авто: …"), and what became of the journal's last copy or save while
    // that still holds.
    void Show(const Journal& journal, const QString& title, const QString& counts);
    // What the panel shows; a copy or a save takes the journal's own lines.
    QString Text() const;
    // Whether the newest line is kept in view.
    bool Following() const { return following_; }

    QLabel* lblJournal;
    QLabel* lblStationCounts;
    QLabel* lblKept;
    QPlainTextEdit* memJournal;

signals:
    // Ctrl+C over the whole journal, as good as the copy command.
    void CopiedWhole();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine(const QString& line, bool failure);

    bool following_ = true;
    // How many of the journal's lines are shown.
    std::size_t shown_ = 0;
};
