#pragma once
#include "device/BatchRewrite.h"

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

    // The batch summed up: "Перепрошито успешно: K из M" when every device
    // tried was rewritten, else "ОШИБКА перепрошивки: F из M", where M
    // counts every device of the batch.
    static QString SummaryText(const BatchReport& report);
    // One device's outcome, as the report states it.
    static QString OutcomeText(const BatchOutcome& outcome);

    QLabel* lblSummary;
    QPlainTextEdit* memReport;
    QPushButton* btnClose;
};
