#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The focused row's details, under the list: what the row's tooltip says,
// its ports and its last rewrite in this run, told to a screen reader when
// they change.
class TDetailsPanel : public QWidget {
    Q_OBJECT

public:
    explicit TDetailsPanel(QWidget* parent = nullptr);
    void Show(const QString& text);

    QLabel* lblDetails;
    QPlainTextEdit* memDetails;
};
