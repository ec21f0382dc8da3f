/*
 * Fills batch reports by hand, without running a rewrite, and checks how the report window words
 * them, copies them and saves them. Outcome makes one device's result and Report a whole batch of
 * like devices; the window's Text() is the form that the list, the clipboard and the saved file
 * are held against. The clipboard belongs to the whole session, so it is cleared before each copy
 * that is checked. The saving test also changes environment variables of the process and puts them
 * back when it ends, however it ends.
 */
#include "ui/TfrmBatchReport.h"
#include "device/rewrite/DoProgDevice.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

using Result = BatchOutcome::Result;

// Makes one device's outcome as a batch would leave it. Without messages the window has to word
// the result by itself.
BatchOutcome Outcome(const char* description, const char* serial, Result result,
                     std::vector<std::string> messages = {}) {
    BatchOutcome o;
    o.Device.Description = description;
    o.Device.SerialText = serial;
    o.Outcome = result;
    // The status agrees with the result: a failure gets the unverified-write status, while a
    // rewritten device and one not run both get FT_OK. FT_OK here therefore does not mean that the
    // device was written.
    o.Flow.Outcome.Status = result == Result::Failed ? UnverifiedWriteStatus : FT_OK;
    o.Flow.Outcome.Messages = std::move(messages);
    return o;
}

// All devices are alike, "K (000-00-0000)", so the lines differ in number and outcome alone.
BatchReport Report(std::vector<Result> results) {
    BatchReport report;
    for (const Result r : results)
        report.Outcomes.push_back(Outcome("K", "000-00-0000", r));
    // Cancelled is worked out from the results, so that the two cannot disagree: {Rewritten,
    // NotRun} is a cancelled batch, {Rewritten, Failed} is not.
    report.Cancelled = report.Count(Result::NotRun) > 0;
    return report;
}

} // namespace

// The tests use no device and no bus; the reports live on the stack, and a window is opened just
// where clicks, keys or focus matter.
class TfrmBatchReportTest : public QObject {
    Q_OBJECT

private slots:
    // Each line: its mark, its device with its ports, its outcome; a failure
    // set in its colour too.
    void listsEveryDeviceWithItsMarkPortAndOutcome() {
        BatchReport report;
        // One outcome of each kind: plain success, failure with a message, success with a message,
        // and not run. A failure's message takes the place of the general error text, while a
        // success keeps its own words and puts the message after them.
        report.Outcomes = {
            Outcome("Korvel K-Link USB", "979-52-252627", Result::Rewritten),
            Outcome("Korvel K-Adapter", "979-52-252628", Result::Failed,
                    {ProgramMessages::VerifyMismatch}),
            Outcome("Korvel K-Port", "979-52-252629", Result::Rewritten, {ProgramMessages::Replug}),
            Outcome("Korvel K-Term", "979-52-252630", Result::NotRun),
        };
        // The ports cover the four cases: both, the serial port alone, the USB port alone, and
        // neither, where no comma follows the serial number.
        report.Outcomes[0].Device.Port = "ttyUSB0";
        report.Outcomes[0].Device.UsbPort = "1-2.4";
        report.Outcomes[1].Device.Port = "COM5";
        report.Outcomes[2].Device.UsbPort = "1-3";
        // Set by hand, as this report does not come from Report(), which would work it out from
        // the results.
        report.Cancelled = true;
        const TfrmBatchReport window(report);
        QCOMPARE(
            window.lblSummary->text(),
            QStringLiteral("Перепрошито: 2, с ошибкой: 1, не выполнялось (отменено): 1, из 4"));
        const QStringList expected = {
            QStringLiteral(
                "✔ 1. Korvel K-Link USB (979-52-252627), ttyUSB0, USB-порт 1-2.4: Перепрошито "
                "успешно"),
            QStringLiteral("✖ 2. Korvel K-Adapter (979-52-252628), COM5: ") +
                QString(ProgramMessages::VerifyMismatch),
            // The successful rewrite's request to replug is not lost.
            QStringLiteral("✔ 3. Korvel K-Port (979-52-252629), USB-порт 1-3: Перепрошито "
                           "успешно. ") +
                QString(ProgramMessages::Replug),
            QStringLiteral("– 4. Korvel K-Term (979-52-252630): Не выполнялось (отменено)"),
        };
        // Splitting at line ends makes a blank or extra line fail the comparison, one after the
        // last device included. Text() differs from the list in having the heading before it and a
        // line end after it.
        QCOMPARE(window.memReport->toPlainText().split('\n'), expected);
        QCOMPARE(window.Text(), window.lblSummary->text() + '\n' + expected.join('\n') + '\n');
        // Takes the colour of the first piece of text in each paragraph; a paragraph is one
        // device's line. Just the second, the failure, may have the colour 176, 0, 0.
        QList<bool> red;
        for (QTextBlock block = window.memReport->document()->begin(); block.isValid();
             block = block.next())
            red << (block.begin().fragment().charFormat().foreground().color() ==
                    QColor(176, 0, 0));
        QCOMPARE(red, (QList<bool>{false, true, false, false}));
    }

    // How many were rewritten and how many failed, out of every device
    // given; those not run only when there are any.
    void theHeadingCountsRewrittenAndFailedOutOfAll_data() {
        // The results travel as plain numbers, a type the test table can hold without registering
        // the enum, and are cast back in the test.
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QString>("heading");
        const int ok = int(Result::Rewritten), failed = int(Result::Failed),
                  notRun = int(Result::NotRun);
        // The failure count is written even when it is 0, unlike the part for devices not run,
        // which is left out here.
        QTest::newRow("all rewritten")
            << QList<int>{ok, ok, ok} << QStringLiteral("Перепрошито: 3, с ошибкой: 0, из 3");
        QTest::newRow("four rewritten, three failed")
            << QList<int>{ok, failed, ok, failed, ok, failed, ok}
            << QStringLiteral("Перепрошито: 4, с ошибкой: 3, из 7");
        QTest::newRow("cancelled before the first")
            << QList<int>{notRun, notRun}
            << QStringLiteral("Перепрошито: 0, с ошибкой: 0, не выполнялось (отменено): 2, из 2");
        QTest::newRow("failed, then cancelled")
            << QList<int>{failed, ok, notRun}
            << QStringLiteral("Перепрошито: 1, с ошибкой: 1, не выполнялось (отменено): 1, из 3");
    }
    void theHeadingCountsRewrittenAndFailedOutOfAll() {
        QFETCH(QList<int>, results);
        QFETCH(QString, heading);
        std::vector<Result> r;
        for (const int value : results)
            r.push_back(static_cast<Result>(value));
        // The heading is made from the report alone by a static method, so no window is needed.
        QCOMPARE(TfrmBatchReport::HeadingText(Report(r)), heading);
    }

    // "Копировать" puts the whole report, heading included, on the
    // clipboard, and the window says so.
    void copyPutsTheWholeReportOnTheClipboard() {
        TfrmBatchReport window(Report({Result::Rewritten, Result::Failed}));
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The label starts empty, so the text found in it after the click must come from the copy.
        QVERIFY(window.lblDone->text().isEmpty());
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(window.btnCopy, Qt::LeftButton);
        // The second device failed without a message, so its line ends in the general "ОШИБКА
        // перепрошивки".
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral("Перепрошито: 1, с ошибкой: 1, из 2\n✔ 1. K (000-00-0000): "
                           "Перепрошито успешно\n✖ 2. K (000-00-0000): ОШИБКА перепрошивки\n"));
        QCOMPARE(window.lblDone->text(), QStringLiteral("Отчёт скопирован"));
        QVERIFY(window.isVisible());
    }

    // "Сохранить…": Qt's own dialog in the Documents folder, the report
    // written whole in UTF-8 with its mark, and the window says where; a
    // file that cannot be written is told by a warning, and none is left.
    void saveWritesTheReportAndSaysSo_data() {
        // "folderExists" decides whether the chosen file can be written, "documentsExist" where
        // the dialog opens. The two are independent; the rows take three of their combinations.
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("documentsExist");
        QTest::newRow("saved") << true << true;
        QTest::newRow("saved, with no Documents folder") << true << false;
        QTest::newRow("no such folder") << false << true;
    }
    void saveWritesTheReportAndSaysSo() {
        QFETCH(bool, folderExists);
        QFETCH(bool, documentsExist);
        // A home of the test's own, its Documents folder made or not.
        QTemporaryDir home;
        const QByteArray homeWas = qgetenv("HOME"), configWas = qgetenv("XDG_CONFIG_HOME");
        // A failed check or a skip returns from the test at once, so the variables are restored by
        // a guard and not by lines at the end, which would then not be reached.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", homeWas);
            qputenv("XDG_CONFIG_HOME", configWas);
        });
        // Set before the folder is asked for. On Linux, Qt looks for the user's folder settings
        // under XDG_CONFIG_HOME; this home is new and has none, so Documents falls back to a plain
        // subfolder of HOME.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#ifndef _WIN32
        QCOMPARE(documents, home.filePath(QStringLiteral("Documents")));
#endif
        // The folder is made or found missing before the window opens its dialog. Where the system
        // does not take Documents from HOME, the real one may exist, and the row without it is
        // skipped.
        if (documentsExist)
            QVERIFY(QDir().mkpath(documents));
        else if (QDir(documents).exists())
            QSKIP("the system's Documents folder is not the test's to take away");
        QTemporaryDir folder;
        // The failing row names a file in a subfolder that is not made, so opening it for writing
        // cannot succeed.
        const QString path =
            folder.filePath(folderExists ? QStringLiteral("отчёт.txt")
                                         : QStringLiteral("нет такой папки/отчёт.txt"));
        TfrmBatchReport window(Report({Result::Rewritten, Result::NotRun}));
        window.SetBackendName(QStringLiteral("simulator"));
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        // The dialog is found by its object name, and the check is repeated until it is both there
        // and visible, with events handled in between.
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(QStringLiteral("SaveReportDialog"))) !=
                        nullptr &&
                    dialog->isVisible());
        // The test picks the file and accepts from code, which needs Qt's own dialog; the system's
        // would be out of its reach.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // With no Documents folder the dialog opens in the home folder. Canonical paths are
        // compared so that a symbolic link on the way to the temporary folder makes no difference.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(),
                 QDir(documentsExist ? documents : QDir::homePath()).canonicalPath());
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
        // Named by its day and time, with nothing Windows forbids in a name.
        const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        QVERIFY2(
            QRegularExpression(
                QStringLiteral("^Отчёт о перепрошивке \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d\\.txt$"))
                .match(proposed)
                .hasMatch(),
            qPrintable(proposed));
        dialog->selectFile(path);
        // QFileDialog declares accept() protected, while in QDialog it is public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();

        if (folderExists) {
            // Waiting for this label comes before the file is opened, so the file is read after
            // the window has said that it is saved.
            QTRY_COMPARE(window.lblDone->text(),
                         QStringLiteral("Отчёт сохранён: ") + QDir::toNativeSeparators(path));
            // Read as text, as it was written: line ends as the system has them.
            // Headed as a saved journal is: the program and its version, when
            // it was saved, the backend; then the report as it is copied.
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
            const QByteArray bytes = saved.readAll();
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            // The three bytes of the mark are dropped, so that the pattern's "^" meets the
            // program's name.
            const QString text = QString::fromUtf8(bytes.mid(3));
            QVERIFY2(
                QRegularExpression(QStringLiteral("^Korvel USB Device Updater 1\\.1\\.0\\.4\n"
                                                  "Отчёт о перепрошивке, сохранён "
                                                  "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\n"
                                                  "Драйвер: simulator\n\n"))
                    .match(text)
                    .hasMatch(),
                qPrintable(text));
            QVERIFY(text.endsWith(QStringLiteral("\n\n") + window.Text()));
        } else {
            QMessageBox* failed = nullptr;
            QTRY_VERIFY((failed = window.findChild<QMessageBox*>(
                             QStringLiteral("ReportNotSaved"))) != nullptr &&
                        failed->isVisible());
            QCOMPARE(failed->icon(), QMessageBox::Warning);
            // Qt's dialog may put a folder that does not exist under the
            // one it shows: the path is in the message all the same.
            QVERIFY(
                failed->text().startsWith(QStringLiteral("Не удалось сохранить отчёт в файл ")));
            QVERIFY(failed->text().contains(QDir::toNativeSeparators(path)));
            failed->button(QMessageBox::Ok)->click();
            // Waits until the message box is no longer among the window's children, not just
            // hidden.
            QTRY_VERIFY(window.findChild<QMessageBox*>(QStringLiteral("ReportNotSaved")) ==
                        nullptr);
            QVERIFY(window.lblDone->text().isEmpty());
            // The folder must be quite empty: neither a partial file nor the missing subfolder has
            // been made.
            QVERIFY(QDir(folder.path()).isEmpty());
        }
        // The report stays open, its text as it was.
        QVERIFY(window.isVisible());
        // The window itself is the active modal one again, so neither the file dialog nor the
        // message is still in front of it.
        QCOMPARE(QApplication::activeModalWidget(), &window);
    }

    void theTextCanBeCopiedButNotChanged() {
        TfrmBatchReport window(Report({Result::Rewritten, Result::NotRun}));
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString text = window.memReport->toPlainText();
        QGuiApplication::clipboard()->clear();
        // Copying from the text by keyboard takes the list without the heading, unlike
        // "Копировать".
        QTest::keyClick(window.memReport, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.memReport, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // Everything is still selected from Ctrl+A, so in an editable field the "x" would replace
        // the whole text at once.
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

// The tests need the QApplication that this macro makes, for the clipboard and the focus as well
// as for the widgets.
QTEST_MAIN(TfrmBatchReportTest)
#include "TfrmBatchReportTest.moc"
