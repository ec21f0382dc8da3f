#pragma once
#include "device/rewrite/BatchRewrite.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Lists every device of a finished (or cancelled) batch with its outcome,
// in text the user can select and copy.
class TfrmBatchReport : public QDialog {
    Q_OBJECT

public:
    TfrmBatchReport(const BatchReport& report, QWidget* parent = nullptr);

    // The batch summed up, as the core words it (BatchSummary::Text): the
    // successes, a cancel, or the failures, out of every device selected.
    static QString SummaryText(const BatchReport& report);
    // One device's outcome, as the report states it.
    static QString OutcomeText(const BatchOutcome& outcome);

    QLabel* lblSummary;
    QPlainTextEdit* memReport;
    QPushButton* btnClose;
};
