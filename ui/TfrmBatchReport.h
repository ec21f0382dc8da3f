#pragma once
#include "device/rewrite/BatchRewrite.h"
#include "ui/TTextSaver.h"

#include <QDialog>
#include <QString>

#include <cstddef>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Lists every device of a finished (or cancelled) batch with its port and
// its outcome, each line marked ✔ for a device rewritten and ✖ for a
// failure, under a heading that counts both out of every device given.  Its
// text can be selected, copied whole ("Копировать") and saved to a file
// ("Сохранить…"); a line under it tells that it was.
class TfrmBatchReport : public QDialog {
    Q_OBJECT

public:
    TfrmBatchReport(const BatchReport& report, QWidget* parent = nullptr);

    // "Перепрошито: K, с ошибкой: F, из M", the devices not run counted
    // before "из M" when there are any.  The status bar sums the batch up
    // in its own words (BatchSummary::Text).
    static QString HeadingText(const BatchReport& report);
    // One device's outcome, as the report states it.
    static QString OutcomeText(const BatchOutcome& outcome);
    // "✔ 1. Korvel K-Link USB (979-52-252627), ttyUSB0: Перепрошито успешно"
    static QString DeviceLine(std::size_t number, const BatchOutcome& outcome);

    // The report whole, as it is copied, and saved after the head every
    // saved file has (TSavedHead): the heading, then each device's line.
    const QString& Text() const { return FText; }
    // How the save's own windows open; by default modal to the report.
    void SetOpener(TTextSaver::Opener open) { FOpen = std::move(open); }
    // The backend's name, for the head of a saved report.
    void SetBackendName(const QString& name) { FBackendName = name; }

    QLabel* lblSummary;
    QPlainTextEdit* memReport;
    // What became of the last copy or save; empty until then.
    QLabel* lblDone;
    QPushButton* btnCopy;
    QPushButton* btnSave;
    QPushButton* btnClose;

private:
    void Copy();
    void Save();

    QString FText;
    // Named after when the batch ended, so that one day's reports do not
    // overwrite each other.
    QString FFileName;
    QString FBackendName;
    TTextSaver::Opener FOpen;
};
