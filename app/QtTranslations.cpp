#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

QStringList QtTranslations::Folders() {
    // Beside the program first: a Windows package's own catalogue, whatever
    // folder the Qt it was built with names.
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool QtTranslations::Install(QCoreApplication& application, const QStringList& folders) {
    // The system's locale may be English or C, where the windows are Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // qtbase_ru is the catalogue of the widgets the program uses; qt_ru is
    // what a folder made by Qt's own Windows deployment holds instead (all
    // of Qt's catalogues merged).
    for (const QString& folder : folders) {
        for (const QString& name : {QStringLiteral("qtbase_ru.qm"), QStringLiteral("qt_ru.qm")}) {
            const QString path = QDir(folder).filePath(name);
            // Looked for whole: given a name it cannot find, QTranslator::load
            // goes on to shorter ones (qtbase.qm), which are no Russian.
            if (!QFileInfo(path).isFile())
                continue;
            auto translator = std::make_unique<QTranslator>(&application);
            if (translator->load(path) && QCoreApplication::installTranslator(translator.get())) {
                translator.release(); // the application owns it
                return true;
            }
        }
    }
    return false;
}
