/*
 * Checks which texts the About window shows for different sources of version information, and how
 * its OK button closes it. ShownBy collects the five value labels by object name into a Shown, and
 * CompareShown matches that against an expected set. The sources are the running test program, a
 * program given by path, files without version information, and a block with two strings missing.
 * Windows made without a path read the running executable.
 */
#include "ui/TfrmAbout.h"

#include "tests/util/VersionFixtures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Filled by position in ShownBy and in the constants below, so the order of the fields matters.
struct Shown {
    QString ProductName, FileVersion, CopyRight, Comments, DLLInfo;
};

// A label that cannot be found yields a marker such as "<no lblComments>", which keeps it distinct
// from a label with empty text and avoids a null dereference.
Shown ShownBy(const TfrmAbout& window) {
    auto text = [&](const char* name) {
        const auto* label = window.findChild<QLabel*>(QLatin1String(name));
        return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
    };
    return {text("lblProductName"), text("lblFileVersion"), text("lblCopyRight"),
            text("lblComments"), text("lblDLLInfo")};
}

// A failed QCOMPARE returns from this helper alone: the test is marked as failed, but its caller
// runs on, and the later fields go uncompared.
void CompareShown(const Shown& actual, const Shown& expected) {
    QCOMPARE(actual.ProductName, expected.ProductName);
    QCOMPARE(actual.FileVersion, expected.FileVersion);
    QCOMPARE(actual.CopyRight, expected.CopyRight);
    QCOMPARE(actual.Comments, expected.Comments);
    QCOMPARE(actual.DLLInfo, expected.DLLInfo);
}

// Must match the version block built into this test program, and that of the program itself where
// its path is defined.
const Shown ProgramValues{QStringLiteral("Korvel USB Device Updater"), QStringLiteral("1.1.0.4"),
                          QStringLiteral("Copyright (C) 2026 Korvel"),
                          QStringLiteral("For fix Problem with FTDI Drivers"),
                          QStringLiteral("Not DLL used...")};

// With no version information to show, the text of a label is its own object name.
const Shown OwnNames{QStringLiteral("lblProductName"), QStringLiteral("lblFileVersion"),
                     QStringLiteral("lblCopyRight"), QStringLiteral("lblComments"),
                     QStringLiteral("lblDLLInfo")};

} // namespace

class TfrmAboutTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheVersionResourceOfTheRunningExecutable() {
        // This test program carries the program's block, as the program does.
        const TfrmAbout window;
        CompareShown(ShownBy(window), ProgramValues);
        QCOMPARE(window.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(window.windowTitle(), QStringLiteral("About"));
        QCOMPARE(window.size(), QSize(429, 269));
        const auto* address = window.findChild<QLabel*>(QStringLiteral("Label1"));
        QVERIFY(address != nullptr);
        QCOMPARE(address->text(), QStringLiteral("support@korvel.example"));
        QVERIFY(address->font().bold());
    }

#ifdef KORVEL_PROGRAM_PATH
    // Built only where the build supplies the program's path.
    void showsTheVersionResourceOfTheProgram() {
        const TfrmAbout window(nullptr, QStringLiteral(KORVEL_PROGRAM_PATH));
        CompareShown(ShownBy(window), ProgramValues);
    }
#endif

    // Two ways to have no information, a readable executable without the block and a path with no
    // file, must look the same to the user.
    void valueLabelsKeepTheirNamesWithoutVersionInformation_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("executable built without the block")
            << QStringLiteral(KORVEL_EXE_WITHOUT_VERSION);
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/korvel-usb-updater");
    }
    void valueLabelsKeepTheirNamesWithoutVersionInformation() {
        QFETCH(QString, path);
        const TfrmAbout window(nullptr, path);
        CompareShown(ShownBy(window), OwnNames);
    }

    void missingStringsShowEmptyTextAndTheVersionFallsBack() {
#ifdef _WIN32
        // A program built with such a resource, read by the system's calls.
        const TfrmAbout window(nullptr, QStringLiteral(KORVEL_EXE_MISSING_STRINGS));
#else
        VersionBlockContent content = RussianBlock();
        // Strings are name and value pairs; dropping two leaves the rest of the block as the
        // fixture made it.
        std::erase_if(content.StringTables[0].Strings, [](const auto& s) {
            return s.first == "FileVersion" || s.first == "Comments";
        });
        // The file has to exist while the window is constructed, so it is a named local declared
        // before the window.
        const TempFile file(ElfWithBlock(BuildVersionBlock(content)));
        const TfrmAbout window(nullptr, QString::fromStdString(file.Path()));
#endif
        // The two gaps differ: a missing comment shows as empty text, while a missing file version
        // still gives 1.1.0.4.
        CompareShown(ShownBy(window), {QStringLiteral("Test Product"), QStringLiteral("1.1.0.4"),
                                       QStringLiteral("Copyright Test"), QString(),
                                       QStringLiteral("Not DLL used...")});
    }

    void okClosesTheWindowWithTheOkResult() {
        TfrmAbout window;
        // open() returns at once, where exec() would hold the test in its own event loop.
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* ok = window.findChild<QPushButton*>(QStringLiteral("OKButton"));
        QVERIFY(ok != nullptr);
        // Being the default button lets Enter press it as well.
        QVERIFY(ok->isDefault());
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // Shown again, it shows what it read when it was made.
        window.open();
        // Closing only hid the window, so the same labels are still there to compare.
        CompareShown(ShownBy(window), ProgramValues);
        window.accept();
    }
};

QTEST_MAIN(TfrmAboutTest)
#include "TfrmAboutTest.moc"
