#include "ui/TfrmBatchReport.h"

#include "device/CoreTexts.h"
#include "device/rewrite/BatchSummary.h"
#include "device/rewrite/OutcomeTexts.h"
#include "ui/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBatchReport::TfrmBatchReport(const BatchReport& report, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBatchReport"));
    setWindowTitle(WindowText(BatchTexts::ReportCaption));

    lblSummary = new QLabel(SummaryText(report), this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    QStringList lines;
    int number = 0;
    for (const BatchOutcome& outcome : report.Outcomes)
        lines << QStringLiteral("%1. %2: %3")
                     .arg(++number)
                     .arg(DeviceCaption(outcome.Device), OutcomeText(outcome));
    memReport = new QPlainTextEdit(this);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setAccessibleName(WindowText(BatchTexts::ReportText));
    memReport->setReadOnly(true);
    memReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memReport->setPlainText(lines.join(QLatin1Char('\n')));

    btnClose = new QPushButton(WindowText(BatchTexts::Close), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(memReport, 1);
    layout->addLayout(buttons);
    resize(520, 320);
    memReport->setFocus();
}

QString TfrmBatchReport::SummaryText(const BatchReport& report) {
    return QString::fromStdString(BatchSummary::Of(report).Text());
}

QString TfrmBatchReport::OutcomeText(const BatchOutcome& outcome) {
    if (outcome.Outcome == BatchOutcome::Result::NotRun)
        return WindowText(BatchTexts::NotRun);
    return QString::fromStdString(OutcomeTexts::Of(outcome.Flow).ReportLine);
}
