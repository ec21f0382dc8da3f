#include "device/texts/CoreTexts.h"
#include "tests/ui/GuiThread.h"
#include "tests/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

// Station mode's journal as a record: each line dated, failures marked,
// the commands' rewrites in it too, its counts apart from the last
// rewrite's outcome, and never lost at exit without a question.
class TfrmMainJournalTest : public MainWindowFixture {
    Q_OBJECT

private:
    // The devices' lines, without the mode's own notes of being turned on
    // and off.
    QStringList JournalLines() const {
        QStringList lines;
        for (const QString& line :
             window->memJournal->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!IsModeNote(line))
                lines << line;
        return lines;
    }
    static bool IsModeNote(const QString& line) {
        return line.endsWith(QStringLiteral("Автоматическая перепрошивка включена")) ||
               line.endsWith(QStringLiteral("Автоматическая перепрошивка выключена"));
    }
    QColor LineColour(int line) const {
        // Counted among the devices' lines, past the mode's notes.
        int block = -1;
        for (int seen = -1; seen < line;)
            if (!IsModeNote(window->memJournal->document()->findBlockByNumber(++block).text()))
                ++seen;
        const QTextBlock found = window->memJournal->document()->findBlockByNumber(block);
        return found.begin().fragment().charFormat().foreground().color();
    }
    // The modal window up now, of type T and named `name` when given.
    template <class T> T* Modal(const char* name = nullptr) {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        return modal != nullptr && (name == nullptr || modal->objectName() == QLatin1String(name))
                   ? modal
                   : nullptr;
    }
    void Click(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button ") + text));
    }
    // A journal of one line: F9 while station mode is on.
    void OneJournalLine() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "GOODGOOD"));
        Create();
        Show();
        TurnStationOn();
        Press(Qt::Key_F9);
        QCOMPARE(JournalLines().size(), 1);
    }

private slots:
    // F9 while the mode is on: each outcome journalled as the user's, with
    // the date and time; the failure marked and coloured apart; the status
    // bar keeps the last rewrite's outcome and, apart, the counts.
    void F9WhileTheModeIsOnIsJournalled() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "GOODGOOD"));
        SimulatedDevice fake = Family(0xE378, "Korvel K-Port USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        bus.Add(fake);
        Create();
        Show();
        TurnStationOn();
        ModalCloser closer(panel1);
        Press(Qt::Key_F9);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        QTest::keyClick(list, Qt::Key_Down);
        Press(Qt::Key_F9);
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));

        const QStringList lines = JournalLines();
        QCOMPARE(lines.size(), 2);
        const QRegularExpression dated(QStringLiteral(
            "^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)  Korvel K-Link USB, [^:]*: "
            "вручную: перепрошито, в норме$"));
        const QRegularExpressionMatch first = dated.match(lines[0]);
        QVERIFY2(first.hasMatch(), qPrintable(lines[0]));
        QVERIFY(QDateTime::fromString(first.captured(1), QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                    .isValid());
        QVERIFY2(lines[1].startsWith(QStringLiteral("✖ ")), qPrintable(lines[1]));
        QVERIFY(lines[1].contains(QStringLiteral("Korvel K-Port USB")));
        QVERIFY(lines[1].contains(QStringLiteral(": вручную: ОШИБКА: ")));
        QVERIFY(LineColour(1) != LineColour(0));

        // Station mode's counts stand in the journal's caption row, not the status bar.
        auto* counts = window->findChild<QLabel*>(QStringLiteral("lblStationCounts"));
        QVERIFY(counts != nullptr && counts->isVisible());
        QCOMPARE(counts->text(), QStringLiteral("Авто: перепрошито 0, ошибок 0, в норме 0"));
    }

    // A device station mode rewrote keeps its line as its last rewrite in
    // the details; one it only found in order has none.
    void TheDetailsKeepStationModesOutcome() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        TurnStationOn();
        BusAtRest().Plug(0, Family(0xE378, "Korvel K-Link USB", "ARRIVED1"));
        QTRY_COMPARE(JournalLines().size(), 1);
        BusAtRest().Plug(1, MakeSimulatedDevice(MakeRewrittenConfig(
                                0x0403, 0xE378, "Korvel", "Korvel K-Link USB", "INORDER1")));
        QTRY_COMPARE(JournalLines().size(), 2);
        Settle();
        const std::vector<DeviceEntry>& listed = window->Controller().Listed().Entries;
        QCOMPARE(listed.size(), std::size_t{2});
        for (int row = 0; row < 2; ++row) {
            SetCurrent(row);
            const bool rewritten = listed[static_cast<std::size_t>(row)].SerialNumber == "ARRIVED1";
            QVERIFY2(window->memDetails->toPlainText().endsWith(
                         rewritten ? QStringLiteral("Последняя перепрошивка: Перепрошито успешно")
                                   : QStringLiteral(
                                         "Последняя перепрошивка: в этот раз не производилась")),
                     qPrintable(window->memDetails->toPlainText()));
        }
    }

    // "Выход" with a line neither saved nor copied asks first.  Cancel keeps
    // the window; Exit closes it; Save writes the chosen file whole, then
    // closes; a file that cannot be written is said so and the window
    // stays; a journal copied whole is not asked about.
    void ExitAsksAboutAnUnkeptJournal_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel") << QStringLiteral("Отмена") << true << false;
        QTest::newRow("exit") << QStringLiteral("Выйти") << true << true;
        QTest::newRow("save") << QStringLiteral("Сохранить…") << true << true;
        QTest::newRow("save where it cannot") << QStringLiteral("Сохранить…") << false << false;
        QTest::newRow("copied first") << QStringLiteral("copy") << true << true;
        QTest::newRow("selected whole and copied")
            << QStringLiteral("Ctrl+A, Ctrl+C") << true << true;
    }
    void ExitAsksAboutAnUnkeptJournal() {
        QFETCH(QString, answer);
        QFETCH(bool, folderExists);
        QFETCH(bool, closes);
        OneJournalLine();
        QTemporaryDir folder;
        const QString path =
            folder.filePath(folderExists ? QStringLiteral("журнал.txt")
                                         : QStringLiteral("нет такой папки/журнал.txt"));

        const bool copies = answer == QStringLiteral("copy") || answer.startsWith("Ctrl");
        if (answer == QStringLiteral("copy")) {
            window->actCopyJournal->trigger();
        } else if (copies) {
            QTest::keyClick(window->memJournal, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window->memJournal, Qt::Key_C, Qt::ControlModifier);
        }
        if (copies)
            QCOMPARE(QGuiApplication::clipboard()->text(), window->memJournal->toPlainText());
        window->actStop->trigger();
        if (!copies) {
            QMessageBox* question = Modal<QMessageBox>("JournalQuestion");
            QVERIFY(question != nullptr);
            QStringList buttons;
            for (QAbstractButton* b : question->buttons())
                buttons << b->text();
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"Выйти", "Отмена", "Сохранить…"}));
            Click(question, answer);
        }
        if (answer == QStringLiteral("Сохранить…")) {
            QTRY_VERIFY(Modal<QFileDialog>() != nullptr);
            QFileDialog* dialog = Modal<QFileDialog>();
            // Named by its day and time, so that a second save that day
            // meets no file of its name, and with nothing Windows forbids.
            const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            QVERIFY2(QRegularExpression(
                         QStringLiteral("^Журнал \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d\\.txt$"))
                         .match(proposed)
                         .hasMatch(),
                     qPrintable(proposed));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
            if (!folderExists) {
                QTRY_VERIFY(Modal<QMessageBox>("JournalNotSaved") != nullptr);
                QMessageBox* failed = Modal<QMessageBox>("JournalNotSaved");
                QVERIFY(failed->text().contains(QDir::toNativeSeparators(path)));
                failed->button(QMessageBox::Ok)->click();
            }
        }
        QTRY_COMPARE(window->isVisible(), !closes);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QFile saved(path);
        QCOMPARE(saved.exists(), answer == QStringLiteral("Сохранить…") && folderExists);
        if (saved.exists()) {
            QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
            const QByteArray text = saved.readAll();
            // Headed by the program, its version and the backend, then the
            // lines as the window shows them.
            QVERIFY(text.startsWith("\xEF\xBB\xBF"
                                    "Korvel USB Device Updater 1.1.0.4\n"));
            QVERIFY2(
                QRegularExpression(QStringLiteral("^Korvel USB Device Updater 1\\.1\\.0\\.4\n"
                                                  "Журнал автоматической перепрошивки, сохранён "
                                                  "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\n"
                                                  "Авто: перепрошито 0, ошибок 0, в норме 0\n\n"))
                    .match(QString::fromUtf8(text.mid(3)))
                    .hasMatch(),
                text.constData());
            QVERIFY(text.endsWith("\n\n" + (window->memJournal->toPlainText() + "\n").toUtf8()));
        }
        if (!closes) {
            // The window works on, and asks again at the next exit.
            Press(Qt::Key_F5);
            window->actStop->trigger();
            QVERIFY(Modal<QMessageBox>("JournalQuestion") != nullptr);
            Click(Modal<QMessageBox>("JournalQuestion"), QStringLiteral("Выйти"));
            QVERIFY(!window->isVisible());
        }
    }

    // Closed while a device is written: that question comes first; once the
    // device is done and the controller has stopped, the journal's, which
    // can no longer keep the window.
    void ClosingWhileWritingAsksThatFirstThenAboutTheJournal() {
        bus.Add(Family(0xE378, "Korvel K-Link USB", "GOODGOOD"));
        bus.Add(Family(0xE378, "Korvel K-Port USB", "SECOND22"));
        Create();
        Show();
        TurnStationOn();
        Press(Qt::Key_F9);
        QTest::keyClick(list, Qt::Key_Down);

        QStringList questions;
        bus.SetOpenHook([&](SimulatedBus&, int) {
            if (!questions.isEmpty())
                return;
            OnGuiThread([&] {
                window->close();
                QMessageBox* box = Modal<QMessageBox>("CloseQuestion");
                QVERIFY(box != nullptr);
                questions << box->objectName();
                Click(box, QStringLiteral("Закрыть после устройства"));
            });
        });
        PressOnly(Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(Modal<QMessageBox>("JournalQuestion") != nullptr, 10000);
        QMessageBox* question = Modal<QMessageBox>("JournalQuestion");
        QCOMPARE(questions, QStringList{"CloseQuestion"});
        QCOMPARE(question->buttons().size(), 2);
        QCOMPARE(window->Controller().State(), ControllerState::Stopped);
        // The device under way was finished and journalled before it.
        QCOMPARE(JournalLines().size(), 2);
        Click(question, QStringLiteral("Выйти"));
        QTRY_VERIFY(!window->isVisible());
    }

    // While only a failure's message waits for its OK nothing is written:
    // closing asks nothing about writing, and the box holds nothing back.
    void ClosingWhileOnlyAMessageWaitsAsksNothing() {
        SimulatedDevice fake = Family(0xE378, "Korvel K-Link USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        bus.Add(fake);
        Create();
        Show();
        PressOnly(Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(Modal<QMessageBox>() != nullptr &&
                                     Modal<QMessageBox>()->text() ==
                                         QString::fromUtf8(ProgramMessages::VerifyMismatch),
                                 10000);
        QVERIFY(!window->Controller().Writing());
        window->close();
        QVERIFY(Modal<QMessageBox>("CloseQuestion") == nullptr);
        QTRY_VERIFY(!window->isVisible());
        QTRY_COMPARE(window->Controller().State(), ControllerState::Stopped);
    }
};

QTEST_MAIN(TfrmMainJournalTest)
#include "TfrmMainJournalTest.moc"
