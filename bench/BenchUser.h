#pragma once
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchReport.h"
#include "ui/WindowTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// Answers the windows the benchmarks' commands open, as the user does: a
// batch confirmed and its report closed, station mode turned on.  Any other
// message box is noted and closed, since none of the cases should bring one
// up.
class BenchUser {
public:
    BenchUser() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* confirmation = qobject_cast<TfrmBatchConfirm*>(modal)) {
                confirmation->btnReburn->click();
            } else if (auto* report = qobject_cast<TfrmBatchReport*>(modal)) {
                ReportSummary = report->lblSummary->text();
                report->btnClose->click();
                ++ReportsClosed;
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == WindowText(MainTexts::TurnOn)) {
                        button->click();
                        return;
                    }
                std::fprintf(stderr, "message: %s\n", box->text().toUtf8().constData());
                ++Messages;
                box->close();
            }
        });
        timer_.start();
    }
    int ReportsClosed = 0;
    int Messages = 0;
    QString ReportSummary; // the last report's

private:
    QTimer timer_;
};
