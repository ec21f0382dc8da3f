#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QShowEvent;

// Shows the product name, version, copyright and comments that stand in an
// executable's version resource, read once when the window is made.  Its
// texts are English, unlike the rest of the program.  The window is made at
// start and seldom shown, so its labels take their sizes at its first show:
// measuring them would load its fonts before the main window is up.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    // Reads the running program's own executable unless given another file.
    explicit TfrmAbout(QWidget* parent = nullptr, const QString& executablePath = QString());

    QFrame* Panel1;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QLabel* DLLInfo;
    QLabel* lblProductName;
    QLabel* lblFileVersion;
    QLabel* lblCopyRight;
    QLabel* lblComments;
    QLabel* lblDLLInfo;
    QLabel* Label1; // the maker's support address
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QString& executablePath);
    // The labels that size themselves to their texts, and the support
    // address's box.
    void FitLabels();

    bool FLabelsFitted = false;
};

// The one About window, set by start-up.
extern TfrmAbout* frmAbout;
