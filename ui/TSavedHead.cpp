#include "ui/TSavedHead.h"

#include "device/texts/TimeText.h"
#include "ui/WindowTexts.h"

#include <QDateTime>
#include <QStringList>

#include <chrono>

QString TSavedHead::Text(const char* saved, const QString& backend) {
    QStringList head{WindowText(MainTexts::SavedHeadProgram)
                         .arg(QStringLiteral(KORVEL_PRODUCT_NAME), QStringLiteral(KORVEL_VERSION)),
                     WindowText(saved).arg(QString::fromStdString(
                         TimeText::DateTime(std::chrono::system_clock::now())))};
    if (!backend.isEmpty())
        head << WindowText(MainTexts::SavedHeadBackend).arg(backend);
    return head.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TSavedHead::FileTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"));
}
