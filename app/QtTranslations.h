#pragma once
#include <QStringList>

class QCoreApplication;

// Qt's own texts in Russian, as the program's windows are: the file
// dialog's ("Имя файла:"), the standard buttons' ("Сохранить", "Отмена"),
// the context menus' of the text fields; and the program's locale Russian,
// for the dates and sizes Qt's widgets show, whatever the system's.
class QtTranslations {
public:
    // Where Qt's Russian catalogue is looked for, in this order: the folder
    // "translations" beside the program, where the Windows packages ship it,
    // and Qt's own translations folder (on Debian, qt6-translations-l10n's).
    static QStringList Folders();

    // Makes Russian the program's locale, and installs into the application
    // the first Russian catalogue of Qt's found in `folders`.  False when
    // there is none: Qt's dialogs' words then stay English, and the program
    // runs as it would otherwise.
    static bool Install(QCoreApplication& application, const QStringList& folders = Folders());
};
