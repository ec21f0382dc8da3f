#include "ui/TfrmBatchReport.h"

#include "device/rewrite/BatchSummary.h"
#include "device/rewrite/OutcomeTexts.h"
#include "device/texts/DeviceText.h"
#include "ui/TSavedHead.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/WindowTexts.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// As the journal sets its failures.
const QColor FailureColour(176, 0, 0);

const char* MarkOf(BatchOutcome::Result result) {
    switch (result) {
    case BatchOutcome::Result::Rewritten:
        return BatchTexts::RewrittenMark;
    case BatchOutcome::Result::Failed:
        return BatchTexts::FailedMark;
    case BatchOutcome::Result::NotRun:
        break;
    }
    return BatchTexts::NotRunMark;
}

} // namespace

TfrmBatchReport::TfrmBatchReport(const BatchReport& report, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBatchReport"));
    setWindowTitle(WindowText(BatchTexts::ReportCaption));
    FFileName = WindowText(BatchTexts::ReportFileName).arg(TSavedHead::FileTime());

    const QString heading = HeadingText(report);
    lblSummary = new QLabel(heading, this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);

    memReport = new QPlainTextEdit(this);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setAccessibleName(WindowText(BatchTexts::ReportText));
    memReport->setReadOnly(true);
    memReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A failure stands out by its colour too, besides its mark and words.
    QStringList lines;
    QTextCursor cursor(memReport->document());
    for (std::size_t i = 0; i < report.Outcomes.size(); ++i) {
        const BatchOutcome& outcome = report.Outcomes[i];
        const QString line = DeviceLine(i + 1, outcome);
        QTextCharFormat format;
        if (outcome.Outcome == BatchOutcome::Result::Failed)
            format.setForeground(FailureColour);
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(line, format);
        lines << line;
    }
    FText = heading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');

    lblDone = new QLabel(this);
    lblDone->setObjectName(QStringLiteral("lblDone"));
    lblDone->setWordWrap(true);
    lblDone->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnCopy = new QPushButton(WindowText(BatchTexts::Copy), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnSave = new QPushButton(WindowText(BatchTexts::Save), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(WindowText(BatchTexts::Close), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmBatchReport::Copy);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBatchReport::Save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(memReport, 1);
    layout->addWidget(lblDone);
    layout->addLayout(buttons);
    resize(600, 340);
    memReport->setFocus();
}

QString TfrmBatchReport::HeadingText(const BatchReport& report) {
    const BatchSummary summary = BatchSummary::Of(report);
    QStringList parts{WindowText(BatchTexts::HeadingRewritten).arg(summary.Rewritten),
                      WindowText(BatchTexts::HeadingFailed).arg(summary.Failed)};
    if (summary.NotRun > 0)
        parts << WindowText(BatchTexts::HeadingNotRun).arg(summary.NotRun);
    parts << WindowText(BatchTexts::HeadingOutOf).arg(summary.Selected);
    return parts.join(QStringLiteral(", "));
}

QString TfrmBatchReport::OutcomeText(const BatchOutcome& outcome) {
    if (outcome.Outcome == BatchOutcome::Result::NotRun)
        return WindowText(BatchTexts::NotRun);
    return QString::fromStdString(OutcomeTexts::Of(outcome.Flow).ReportLine);
}

QString TfrmBatchReport::DeviceLine(std::size_t number, const BatchOutcome& outcome) {
    QString name = QString::fromStdString(DeviceText::Caption(outcome.Device));
    const QString port = TfrmBatchConfirm::PortText(outcome.Device);
    if (!port.isEmpty())
        name += QStringLiteral(", ") + port;
    return QStringLiteral("%1 %2. %3: %4")
        .arg(WindowText(MarkOf(outcome.Outcome)), QString::number(number), name,
             OutcomeText(outcome));
}

void TfrmBatchReport::Copy() {
    QGuiApplication::clipboard()->setText(FText);
    lblDone->setText(WindowText(BatchTexts::ReportCopied));
}

void TfrmBatchReport::Save() {
    const TTextSaver saver(
        this,
        {QStringLiteral("SaveReportDialog"), WindowText(BatchTexts::SaveReportTitle),
         WindowText(BatchTexts::ReportFileFilter), FFileName, QStringLiteral("ReportNotSaved"),
         WindowText(BatchTexts::ReportNotSaved)},
        FOpen);
    // Headed as a saved journal is; the clipboard takes the report alone.
    saver.Save(TSavedHead::Text(BatchTexts::ReportHeadSaved, FBackendName) + QLatin1Char('\n') +
                   FText,
               [this](const QString& path) {
                   if (!path.isEmpty())
                       lblDone->setText(
                           WindowText(BatchTexts::ReportSaved).arg(QDir::toNativeSeparators(path)));
               });
}
