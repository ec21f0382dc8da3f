#include "app/QtTranslations.h"
#include "ui/TTextSaver.h"
#include "ui/TfrmAbout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

// The folder among the program's own where Qt's Russian catalogue is: on
// Linux Qt's translations folder, for a Windows build the one beside the
// test program that the build fills as the packages do.
QString CatalogueFolder() {
    for (const QString& folder : QtTranslations::Folders())
        if (QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
            return folder;
    return {};
}

// What the save dialog shows, as the journal's is made: Qt's own widgets,
// not the system's dialog.
QStringList SaveDialogTexts() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return {dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
            dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
            buttons->button(QDialogButtonBox::Save)->text(),
            buttons->button(QDialogButtonBox::Cancel)->text()};
}

QStringList ButtonTexts() {
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    QStringList texts;
    for (const auto which : {QDialogButtonBox::Save, QDialogButtonBox::Cancel,
                             QDialogButtonBox::Yes, QDialogButtonBox::No})
        texts << box.button(which)->text();
    return texts;
}

const QStringList EnglishDialog = {"Look in:", "File &name:", "&Save", "Cancel"};
const QStringList RussianDialog = {"Перейти к:", "&Имя файла:", "&Сохранить", "Отмена"};
const QStringList RussianButtons = {"Сохранить", "Отмена", "&Да", "&Нет"};

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts with Qt's own English texts.
    void init() {
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QCOMPARE(SaveDialogTexts(), EnglishDialog);
    }

    // As the program starts: the dialogs it takes from Qt read in Russian.
    void theProgramsFoldersGiveQtsDialogsInRussian() {
        QVERIFY2(!CatalogueFolder().isEmpty(),
                 qPrintable("no qtbase_ru.qm in " + QtTranslations::Folders().join(", ") +
                            " (Debian's qt6-translations-l10n)"));
        QVERIFY(QtTranslations::Install(*qApp));
        QCOMPARE(SaveDialogTexts(), RussianDialog);
        QCOMPARE(ButtonTexts(), RussianButtons);
    }

    // Whatever the system's locale (the tests run under C.UTF-8), the
    // program's is Russian: the save dialog, as the journal's and the
    // report's are made, tells its files' sizes and dates as its words do,
    // with no English month or unit among them.  The About window alone
    // stays English.
    void theSaveDialogTellsSizesAndDatesInRussian() {
        QVERIFY(!CatalogueFolder().isEmpty());
        QVERIFY(QtTranslations::Install(*qApp));
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const auto& [name, size] :
             {std::pair{"большой.txt", 3000}, std::pair{"малый.txt", 300}}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        std::unique_ptr<QFileDialog> dialog(TTextSaver::NewDialog(
            nullptr, {QStringLiteral("SaveDialog"), QStringLiteral("Сохранить"),
                      QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("журнал.txt"),
                      QStringLiteral("NotSaved"), QStringLiteral("%1 %2")}));
        dialog->setDirectory(folder.path());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view != nullptr);
        const auto row = [&](const QString& name) {
            const QAbstractItemModel* model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                if (model->index(r, 0, view->rootIndex()).data().toString() == name)
                    return QStringList{model->index(r, 1, view->rootIndex()).data().toString(),
                                       model->index(r, 3, view->rootIndex()).data().toString()};
            return QStringList();
        };
        QTRY_VERIFY(!row(QStringLiteral("большой.txt")).isEmpty());
        QCOMPARE(row(QStringLiteral("большой.txt")).value(0), QStringLiteral("2,93 кБ"));
        QCOMPARE(row(QStringLiteral("малый.txt")).value(0), QStringLiteral("300 Б"));
        const QString date = row(QStringLiteral("большой.txt")).value(1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                     .match(date)
                     .hasMatch(),
                 qPrintable(date));

        const TfrmAbout about(nullptr, QStringLiteral("/nonexistent/korvel-usb-updater"));
        QCOMPARE(about.locale().language(), QLocale::English);
    }

    // A folder without the catalogue, or with a file by its name that is
    // none, is passed over for the next.
    void aFolderWithoutTheCatalogueIsPassedOver_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("a folder that is not there") << "missing";
        QTest::newRow("an empty folder") << "empty";
        QTest::newRow("a damaged catalogue") << "damaged";
    }
    void aFolderWithoutTheCatalogueIsPassedOver() {
        QFETCH(QString, before);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QString folder = scratch.path();
        if (before == "missing") {
            folder += QStringLiteral("/missing");
        } else if (before == "damaged") {
            QFile file(folder + QStringLiteral("/qtbase_ru.qm"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a catalogue");
        }
        QVERIFY(!CatalogueFolder().isEmpty());
        QVERIFY(QtTranslations::Install(*qApp, {folder, CatalogueFolder()}));
        QCOMPARE(ButtonTexts(), RussianButtons);
    }

    // Where the catalogue is nowhere, nothing stops the program: Qt's texts
    // stay English and no window comes up.
    void withoutTheCatalogueQtsTextsStayEnglish() {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(!QtTranslations::Install(*qApp, {scratch.path(), scratch.path() + "/missing"}));
        QVERIFY(qApp->findChildren<QTranslator*>().isEmpty());
        QCOMPARE(SaveDialogTexts(), EnglishDialog);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
