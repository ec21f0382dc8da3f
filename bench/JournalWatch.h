#pragma once
#include "bench/BenchClock.h"
#include "device/texts/CoreTexts.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QStringList>

#include <cstdio>
#include <vector>

// When each journal line "перепрошито, в норме" came; any other line but
// the mode's own turning on is shown, since none of the cases should bring
// one.
class JournalWatch {
public:
    explicit JournalWatch(QPlainTextEdit& view) : view_(view) {
        QObject::connect(&view, &QPlainTextEdit::textChanged, [this] {
            const QStringList lines =
                view_.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (qsizetype i = seen_; i < lines.size(); ++i) {
                if (lines[i].endsWith(QString::fromUtf8(StationTexts::RewrittenInOrder)))
                    Rewritten.push_back(BenchClock::Clock::now());
                else if (!lines[i].contains(QString::fromUtf8(JournalTexts::StationTurnedOn)))
                    std::fprintf(stderr, "journal: %s\n", lines[i].toUtf8().constData());
            }
            seen_ = lines.size();
        });
    }
    std::vector<BenchClock::Clock::time_point> Rewritten;

private:
    QPlainTextEdit& view_;
    qsizetype seen_ = 0;
};
