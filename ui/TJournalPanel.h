#pragma once
#include <QWidget>

class QAction;
class QLabel;
class QPlainTextEdit;

// Station mode's journal, under the details: its caption with station
// mode's counts and the journal's copy and save buttons, and the lines.
// It shows what the core's journal holds and says whether it was kept; it
// follows its newest line as a terminal does, unless the user has
// scrolled up to read, and follows again once scrolled back to the end.
class TJournalPanel : public QWidget {
    Q_OBJECT

public:
    TJournalPanel(QAction* copy, QAction* save, QWidget* parent = nullptr);

    // One line, newest last; a failure stands out by its mark and colour.
    void AddLine(const QString& line, bool failure);
    // Whether station mode is on, and its counts ("Авто: …").
    void ShowStation(bool on, const QString& counts);
    // What became of the journal's last save or copy, beside the caption.
    void ShowKept(const QString& note);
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
    bool following_ = true;
};
