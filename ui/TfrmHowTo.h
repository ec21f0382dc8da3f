#pragma once
#include <QDialog>

class QEvent;
class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QToolButton;

// Explains the main window's four commands.  Each explanation stands beside
// a button bearing its command's image; holding the button down, with any
// mouse button, sets the explanation in bold.  The buttons run no command.
// Below them, a paragraph on the list's state and port columns, and one on
// the keys.  The rewrite's explanation runs on under the batch's, with what
// happens once a device is rewritten: it reconnects by itself, and what
// each message then means.  The automatic rewrite's explanation names the
// journal's lines and the status bar's counts as the main window shows them.
//
// The page scrolls inside the window, which fits a 1024x768 screen, with
// its button always in sight below it.
class TfrmHowTo : public QDialog {
    Q_OBJECT

public:
    // Centred on parent (the main window) when shown.
    explicit TfrmHowTo(QWidget* parent = nullptr);

    QScrollArea* scrPage;
    QWidget* pnlPage;
    QFrame* Panel1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4; // the automatic rewrite's
    QLabel* lblHelpRefresh;
    QLabel* lblHelpProgram;
    QLabel* lblHelpBatch;     // the rewrite of several selected devices
    QLabel* lblHelpReconnect; // what follows a rewrite, and its messages
    QLabel* lblHelpAuto;
    QLabel* lblHelpClose;
    QLabel* lblHelpColumns;
    QLabel* lblHelpKeys;
    QPushButton* BitBtn1;

    void SpeedButton1MouseDown(QMouseEvent* event);
    void SpeedButton1MouseUp(QMouseEvent* event);
    void SpeedButton2MouseDown(QMouseEvent* event);
    void SpeedButton2MouseUp(QMouseEvent* event);
    void SpeedButton3MouseDown(QMouseEvent* event);
    void SpeedButton3MouseUp(QMouseEvent* event);
    void SpeedButton4MouseDown(QMouseEvent* event);
    void SpeedButton4MouseUp(QMouseEvent* event);

    // Lays the page out before the window is first placed and shown.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the buttons and explanations down the page, each explanation
    // as tall as it is in bold, and sizes the page to hold them.
    void LayOutPage();
    // The page laid out and the window sized to it, once: the window is made
    // at start and seldom shown, and measuring its paragraphs, in bold too,
    // would take a good part of the program's start-up.
    void FitPage();

    bool FPageFitted = false;
};

// The one how-to window, set by start-up.
extern TfrmHowTo* frmHowTo;
