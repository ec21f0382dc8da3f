// The window shows what the core decided, at every moment: a row written
// or awaited is busy, never in order; a failure's box stands over its
// outcome, never over "запись…"; station mode's outcomes stand in the
// status bar as F9's do; the journal's note of its copy stands only while
// true, and a copy or a save writes the journal's own lines; and F9 on one
// device reads none of the others again.
#include "device/texts/CoreTexts.h"
#include "tests/device/CutShortImage.h"
#include "tests/ui/GuiThread.h"
#include "tests/ui/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TfrmMainViewTest : public MainWindowFixture {
    Q_OBJECT

private:
    static QImage Image(const char* name) {
        return QImage(QStringLiteral(":/images/state/%1.png").arg(QLatin1String(name)))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private slots:
    // While the device is written, and while it is awaited after its port
    // cycle, its row shows the busy image; once back, the tick.
    void AWrittenDeviceIsBusyNeverInOrder() {
        SimulatedDevice slow = Family(0xE378, "Korvel K-Link USB", "SLOWSLOW");
        slow.AwayForCounts = 3;
        bus.Add(slow);
        Create();
        Show();
        QImage atRead;
        RowState::Kind kindAtRead = RowState::Kind::InOrder;
        bus.SetOpenHook([&](SimulatedBus&, int openNumber) {
            if (openNumber == 1)
                OnGuiThread([&] {
                    atRead = IconAt(0);
                    kindAtRead = KindAt(0);
                });
        });
        PressOnly(Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(KindAt(0) == RowState::Kind::Reconnecting, 10000);
        QCOMPARE(IconAt(0), Image("busy"));
        Settle();
        bus.SetOpenHook(nullptr);
        QCOMPARE(kindAtRead, RowState::Kind::Rewriting);
        QCOMPARE(atRead, Image("busy"));
        QVERIFY(atRead != Image("ok"));
        QCOMPARE(KindAt(0), RowState::Kind::InOrder);
        QCOMPARE(IconAt(0), Image("ok"));
    }

    // While a failing step's box waits for its OK, the status bar and the
    // details tell the failure, not the rewrite under way: a device whose
    // identity cannot be written back, and a counterfeit that keeps nothing.
    void AFailuresBoxStandsOverItsOutcome() {
        const std::string zero("KV\0\x34\x41\x23\x45\x6F", 8);
        SimulatedDevice fake = Family(0xE378, "Korvel K-Port USB", "FAKEFAKE");
        fake.KeepsWrites = false;
        for (const SimulatedDevice& device : {Family(0xE378, "Korvel K-Link USB", zero), fake}) {
            bus = SimulatedBus();
            bus.Add(device);
            Create();
            Show();
            QStringList atBox;
            QString detailsAtBox;
            {
                ModalAnswer answer([&](QDialog* dialog) {
                    atBox << panel1->text();
                    detailsAtBox = window->memDetails->toPlainText();
                    dialog->reject();
                    return true;
                });
                Press(Qt::Key_F9);
            }
            QCOMPARE(atBox, QStringList{QStringLiteral("ОШИБКА перепрошивки")});
            QVERIFY2(!detailsAtBox.contains(QString::fromUtf8(StateTexts::Rewriting)),
                     qPrintable(detailsAtBox));
            QVERIFY2(!detailsAtBox.contains(QStringLiteral("запись…")), qPrintable(detailsAtBox));
            Destroy();
        }
    }

    // A device whose port the backend cannot cycle: the box that asks for
    // a replug shows it as written, its settings in place and running the
    // old ones, not the differences it had before.
    void AReplugsBoxShowsTheDeviceAsWritten() {
        SimulatedDevice device = Family(0xE378, "Korvel K-Link USB", "NOCYCLE1");
        device.CycleStatus = FT_NOT_SUPPORTED;
        bus.Add(device);
        Create();
        Show();
        QCOMPARE(KindAt(0), RowState::Kind::NeedsRewrite);
        QStringList texts;
        QString details;
        RowState::Kind kind = RowState::Kind::NeedsRewrite;
        {
            ModalAnswer answer([&](QDialog* dialog) {
                texts << qobject_cast<QMessageBox*>(dialog)->text();
                details = window->memDetails->toPlainText();
                kind = KindAt(0);
                dialog->reject();
                return true;
            });
            Press(Qt::Key_F9);
        }
        QVERIFY(!texts.isEmpty());
        QCOMPARE(kind, RowState::Kind::NeedsReplug);
        QVERIFY2(!details.contains(QString::fromUtf8(StateTexts::NeedsRewriteDetails)),
                 qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("Требует переподключения")), qPrintable(details));
    }

    // Station mode's rewrites set the status bar as F9's do: the latest
    // outcome, a failure over an older success.
    void StationModesOutcomesStandInTheStatusBar() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        TurnStationOn();
        QCOMPARE(panel1->text(), QStringLiteral("Прошивок не производилось"));
        PlugAndAwaitLine(Family(0xE378, "Korvel K-Link USB", "GOOD0001"));
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
        SimulatedDevice fake = Family(0xE378, "Korvel K-Link USB", "FAKE0002");
        fake.KeepsWrites = false;
        PlugAndAwaitLine(fake);
        QCOMPARE(panel1->text(), QStringLiteral("ОШИБКА перепрошивки"));
        QVERIFY(panel1->toolTip().contains(QStringLiteral("Korvel K-Link USB")));
    }

    // "Журнал скопирован" stands while the copy holds the whole journal,
    // and goes once a line comes; a copy and a save write the journal's
    // own lines, whatever the panel's text shows.
    void TheJournalsNoteAndItsCopiesTellTheTruth() {
        Create();
        window->Controller().SetQuietMs(RefreshMs);
        Show();
        TurnStationOn();
        PlugAndAwaitLine(Family(0xE378, "Korvel K-Link USB", "GOOD0001"));
        auto* kept = window->findChild<QLabel*>(QStringLiteral("lblKept"));
        QVERIFY(kept != nullptr);
        window->actCopyJournal->trigger();
        QCOMPARE(kept->text(), QStringLiteral("Журнал скопирован"));
        PlugAndAwaitLine(Family(0xE378, "Korvel K-Link USB", "GOOD0002"));
        QCOMPARE(kept->text(), QString());

        const QString lines = QString::fromStdString(window->Controller().StationJournal().Text());
        window->memJournal->setPlainText(QStringLiteral("не то, что было"));
        window->actCopyJournal->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), lines);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("журнал.txt"));
        SaveJournalTo(path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(saved.readAll());
        QVERIFY2(text.endsWith(QStringLiteral("\n\n") + lines + QLatin1Char('\n')),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("не то, что было")));
        QTRY_VERIFY(kept->text().startsWith(QStringLiteral("Журнал сохранён: ")));
    }

    // F9 on one device of sixteen: the refresh after it reads none of the
    // other fifteen again, as their places tell that nobody touched them.
    void F9OnOneOfSixteenReadsNoneOfTheOthers() {
        for (int n = 0; n < 16; ++n)
            bus.Add(Family(0xE378, "Korvel K-Link USB", "KV0000" + std::to_string(10 + n)));
        Create();
        Show();
        SetCurrent(7);
        const std::size_t before = BusAtRest().Calls().size();
        Press(Qt::Key_F9);
        QCOMPARE(bus.Programmed().size(), std::size_t{1});
        // Its identity, its read-back, and once as it came back: nothing of
        // the others, though every device is still opened and counted.
        QCOMPARE(CallsSince(before).count("FT_EE_Read"), 3);
        QCOMPARE(CallsSince(before).count("FT_ListDevices"), 2);
        QCOMPARE(RowCount(), 16);
        int inOrder = 0;
        for (int row = 0; row < 16; ++row)
            inOrder += KindAt(row) == RowState::Kind::InOrder ? 1 : 0;
        QCOMPARE(inOrder, 1);
        QCOMPARE(KindAt(CurrentRow()), RowState::Kind::InOrder);
    }

    // A write cut short in the strings: the device listed again with the
    // identity kept from before it.  F9 shows that identity first, "Отмена"
    // its default; "Записать" writes it back.  A batch leaves the device
    // out, naming why.
    void AWriteCutShortIsFinishedOnlyByTheUsersWord() {
        bus.Add(CutShortDevice("KV0000CS", 14));
        bus.Add(Family(0xE378, "Korvel K-Port USB", "KV0000OK"));
        Create();
        window->Controller().SetReturnSettleMs(200);
        Show();
        {
            ModalCloser closer(panel1);
            Press(Qt::Key_F9);
            QCOMPARE(closer.Seen.size(), std::size_t{1});
            QCOMPARE(closer.Seen[0].Text, QString::fromUtf8(ProgramMessages::WritePartly));
        }
        BusAtRest().Device(0).CutsWriteAtWord = -1;
        bus.Replug(0);
        Press(Qt::Key_F5);
        const auto cutRow = [this] {
            for (int row = 0; row < RowCount(); ++row)
                if (KindAt(row) == RowState::Kind::WriteCutShort)
                    return row;
            return -1;
        };
        QVERIFY(cutRow() >= 0);
        QCOMPARE(Cell(cutRow(), 2), QStringLiteral("Записано не полностью"));

        list->selectAll();
        {
            BatchUser user(false, bus);
            Press(Qt::Key_F9);
            QCOMPARE(user.Listed,
                     QStringList{QStringLiteral("Korvel K-Port USB | ") + Cell(1 - cutRow(), 1)});
        }

        Choose(cutRow());
        QString question;
        bool cancelIsDefault = false;
        {
            ModalAnswer answer([&](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                if (box == nullptr || box->objectName() != QStringLiteral("FinishCutWriteQuestion"))
                    return false;
                question = box->text();
                cancelIsDefault = box->defaultButton() != nullptr &&
                                  box->defaultButton()->text() == QStringLiteral("Отмена");
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QStringLiteral("Записать"))
                        b->click();
                return true;
            });
            Press(Qt::Key_F9);
        }
        QVERIFY(cancelIsDefault);
        QVERIFY2(question.contains(QStringLiteral("Изготовитель: Korvel")), qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("Описание: Korvel K-Link USB")));
        const DeviceConfig now = BusAtRest().Config(0);
        QCOMPARE(now.SerialNumber, std::string("KV0000CS"));
        QCOMPARE(now.Description, std::string("Korvel K-Link USB"));
        QCOMPARE(cutRow(), -1);
        QCOMPARE(panel1->text(), QStringLiteral("Перепрошито успешно"));
    }
};

QTEST_MAIN(TfrmMainViewTest)
#include "TfrmMainViewTest.moc"
