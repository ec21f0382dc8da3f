#include "ui/TfrmBatchReport.h"
#include "device/rewrite/DoProgDevice.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using Result = BatchOutcome::Result;

BatchOutcome Outcome(const char* description, const char* serial, Result result,
                     std::vector<std::string> messages = {}) {
    BatchOutcome o;
    o.Device.Description = description;
    o.Device.SerialText = serial;
    o.Outcome = result;
    o.Flow.Outcome.Status = result == Result::Failed ? UnverifiedWriteStatus : FT_OK;
    o.Flow.Outcome.Messages = std::move(messages);
    return o;
}

BatchReport Report(std::vector<Result> results) {
    BatchReport report;
    for (const Result r : results)
        report.Outcomes.push_back(Outcome("K", "000-00-0000", r));
    report.Cancelled = report.Count(Result::NotRun) > 0;
    return report;
}

} // namespace

class TfrmBatchReportTest : public QObject {
    Q_OBJECT

private slots:
    void listsEveryDeviceWithItsOutcome() {
        BatchReport report;
        report.Outcomes = {
            Outcome("Korvel K-Link USB", "979-52-252627", Result::Rewritten),
            Outcome("Korvel K-Adapter", "979-52-252628", Result::Failed,
                    {ProgramMessages::VerifyMismatch}),
            Outcome("Korvel K-Port", "979-52-252629", Result::Rewritten, {ProgramMessages::Replug}),
            Outcome("Korvel K-Term", "979-52-252630", Result::NotRun),
        };
        report.Cancelled = true;
        const TfrmBatchReport window(report);
        QCOMPARE(window.lblSummary->text(),
                 QStringLiteral("ОШИБКА перепрошивки: 1 из 4, отменено"));
        const QStringList expected = {
            QStringLiteral("1. Korvel K-Link USB (979-52-252627): Перепрошито успешно"),
            QStringLiteral("2. Korvel K-Adapter (979-52-252628): ") +
                QString(ProgramMessages::VerifyMismatch),
            // The successful rewrite's request to replug is not lost.
            QStringLiteral("3. Korvel K-Port (979-52-252629): Перепрошито успешно. ") +
                QString(ProgramMessages::Replug),
            QStringLiteral("4. Korvel K-Term (979-52-252630): Не выполнялось (отменено)"),
        };
        QCOMPARE(window.memReport->toPlainText().split('\n'), expected);
    }

    void summaryCountsFailuresOrSuccesses_data() {
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QString>("summary");
        const int ok = int(Result::Rewritten), failed = int(Result::Failed),
                  notRun = int(Result::NotRun);
        QTest::newRow("all rewritten")
            << QList<int>{ok, ok, ok} << QStringLiteral("Перепрошито успешно: 3 из 3");
        // M is every device selected, tried or not.
        QTest::newRow("cancelled after one")
            << QList<int>{ok, notRun, notRun} << QStringLiteral("Отменено: перепрошито 1 из 3");
        QTest::newRow("cancelled before the first")
            << QList<int>{notRun, notRun} << QStringLiteral("Отменено: перепрошито 0 из 2");
        QTest::newRow("two failed")
            << QList<int>{failed, ok, failed} << QStringLiteral("ОШИБКА перепрошивки: 2 из 3");
        QTest::newRow("failed, then cancelled")
            << QList<int>{failed, notRun}
            << QStringLiteral("ОШИБКА перепрошивки: 1 из 2, отменено");
    }
    void summaryCountsFailuresOrSuccesses() {
        QFETCH(QList<int>, results);
        QFETCH(QString, summary);
        std::vector<Result> r;
        for (const int value : results)
            r.push_back(static_cast<Result>(value));
        QCOMPARE(TfrmBatchReport::SummaryText(Report(r)), summary);
    }

    void theTextCanBeCopiedButNotChanged() {
        TfrmBatchReport window(Report({Result::Rewritten, Result::NotRun}));
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString text = window.memReport->toPlainText();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(window.memReport, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.memReport, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QTest::keyClicks(window.memReport, QStringLiteral("x"));
        QTest::keyClick(window.memReport, Qt::Key_Delete);
        QCOMPARE(window.memReport->toPlainText(), text);
        // The text has the focus, and a screen reader names it.
        QCOMPARE(QApplication::focusWidget(), window.memReport);
        QCOMPARE(QAccessible::queryAccessibleInterface(window.memReport)->text(QAccessible::Name),
                 QStringLiteral("Отчёт о перепрошивке"));

        QCOMPARE(window.btnClose->text(), QStringLiteral("Закрыть"));
        QTest::mouseClick(window.btnClose, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TfrmBatchReportTest)
#include "TfrmBatchReportTest.moc"
