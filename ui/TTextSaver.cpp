#include "ui/TTextSaver.h"

#include "ui/TFileDialogModel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>
#include <utility>

TTextSaver::TTextSaver(QWidget* parent, Texts texts, Opener open)
    : parent_(parent), texts_(std::move(texts)), open_(std::move(open)) {}

QFileDialog* TTextSaver::NewDialog(QWidget* parent, const Texts& texts) {
    auto* dialog = new QFileDialog(parent, texts.Title);
    dialog->setObjectName(texts.DialogName);
    // Qt's own dialog, the same on every platform and in the program's
    // language, rather than the system's; its files' sizes and dates in
    // the program's locale too.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new TFileDialogModel(dialog));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(texts.Filter);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    // Where there is no Documents folder, the dialog would open wherever the
    // program was started from: the home folder is the nearer guess.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dialog->selectFile(texts.FileName);
    return dialog;
}

void TTextSaver::Save(const QString& text, Done done) const {
    QFileDialog* dialog = NewDialog(parent_, texts_);
    // Told once: either a file was chosen, or the dialog closed without one.
    auto chosen = std::make_shared<bool>(false);
    // What the dialog's answer needs is its own: the saver may be gone by then.
    QObject::connect(
        dialog, &QFileDialog::fileSelected, dialog,
        [texts = texts_, parent = parent_, open = open_, text, done, chosen](const QString& path) {
            *chosen = true;
            QString error;
            if (Write(path, text, error)) {
                if (done)
                    done(path);
                return;
            }
            auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                        texts.NotSaved.arg(QDir::toNativeSeparators(path), error),
                                        QMessageBox::Ok, parent);
            box->setObjectName(texts.FailureName);
            QObject::connect(box, &QDialog::finished, box, [done] {
                if (done)
                    done(QString());
            });
            Open(open, box);
        });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, chosen] {
        if (!*chosen && done)
            done(QString());
    });
    Open(open_, dialog);
}

bool TTextSaver::Write(const QString& path, const QString& text, QString& error) {
    // Whole or not at all: a failed write leaves no half file, and an older
    // file of that name as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write("\xEF\xBB\xBF");
        file.write(text.toUtf8());
        if (file.commit())
            return true;
    }
    error = file.errorString();
    return false;
}

void TTextSaver::Open(const Opener& open, QDialog* dialog) {
    if (open) {
        open(dialog);
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
