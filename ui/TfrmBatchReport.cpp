#include "ui/TfrmBatchReport.h"

#include "device/rewrite/BatchSummary.h"
#include "device/CoreTexts.h"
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
    QStringList messages;
    for (const std::string& message : outcome.Messages)
        messages << QString::fromStdString(message);
    switch (outcome.Outcome) {
    case BatchOutcome::Result::Rewritten:
        // What came of the port cycle says whether the fix took effect; a
        // rewrite that succeeded can still ask for the device to be replugged.
        switch (outcome.Verdict) {
        case ReturnVerdict::NotBack:
            messages.prepend(QString::fromUtf8(ReturnTexts::NotBackLine));
            break;
        case ReturnVerdict::NotApplied:
            messages.prepend(QString::fromUtf8(ReturnTexts::NotAppliedLine));
            break;
        case ReturnVerdict::Replaced:
            messages.prepend(QString::fromUtf8(ReturnTexts::ReplacedLine));
            break;
        case ReturnVerdict::Indistinct:
            messages.prepend(QString::fromUtf8(ReturnTexts::IndistinctLine));
            break;
        case ReturnVerdict::InOrder:
        case ReturnVerdict::OldSettings:
            messages.prepend(WindowText(MainTexts::Rewritten));
            break;
        }
        messages.removeDuplicates();
        return messages.join(QStringLiteral(". "));
    case BatchOutcome::Result::Failed:
        return messages.isEmpty() ? WindowText(MainTexts::RewriteFailed) : messages.join(' ');
    case BatchOutcome::Result::NotRun:
        break;
    }
    return WindowText(BatchTexts::NotRun);
}
