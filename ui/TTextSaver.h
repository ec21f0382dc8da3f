#pragma once
#include <QString>

#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

// Saves a text the user may want to keep (a report, a journal) to a file of
// his choice: a save dialog opened in his Documents folder (else his home), the file written
// whole or not at all, UTF-8 with a byte order mark so that any editor reads
// it as such, and a warning box when it could not be written.  Its windows
// open without waiting (no event loop of its own), through the opener given.
class TTextSaver {
public:
    struct Texts {
        QString DialogName; // the save dialog's objectName
        QString Title;
        QString Filter;      // "Текстовые файлы (*.txt);;Все файлы (*)"
        QString FileName;    // suggested, in the Documents folder
        QString FailureName; // the warning box's objectName
        QString NotSaved;    // %1: the file, %2: why it was not written
    };
    // Opens a modal window of the saver's and deletes it once closed; by
    // default open() on the window.
    using Opener = std::function<void(QDialog*)>;
    // `done`: with the file written, or an empty path when nothing was (the
    // dialog cancelled, or the failure's box closed).
    using Done = std::function<void(const QString& path)>;

    TTextSaver(QWidget* parent, Texts texts, Opener open = {});

    // Asks for the file and writes `text` to it, as it is now.
    void Save(const QString& text, Done done) const;

    // The save dialog as Save opens it, not yet shown: Qt's own, in the
    // program's language and locale.
    static QFileDialog* NewDialog(QWidget* parent, const Texts& texts);

    // `text` written to `path` whole, or nothing written there and `error`
    // told why.
    static bool Write(const QString& path, const QString& text, QString& error);

private:
    static void Open(const Opener& open, QDialog* dialog);

    QWidget* parent_;
    Texts texts_;
    Opener open_;
};
