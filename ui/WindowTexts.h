#pragma once
#include <QString>

// Every short text the Russian windows show of their own (captions, hints,
// status texts, buttons, the windows' messages), in one place for a
// translator or a reviewer.  UTF-8.  The device core's texts (its
// messages, the state names) are in device/CoreTexts.h; the how-to
// window's page is in its own file, as the document it is.

namespace MainTexts {
constexpr const char* Caption = "Обновление устройств Korvel USB";
constexpr const char* Refresh = "Обновить список";
constexpr const char* RefreshHint = "Обновить список подключенных устройств";
constexpr const char* Reburn = "Перепрошить устройство...";
constexpr const char* ReburnHint = "Перепрошить выбранное в списке устройство";
constexpr const char* SelectNeedingRewrite = "Выделить требующие перепрошивки";
constexpr const char* Stop = "Выход";
constexpr const char* StopHint = "Закончить работу с программой";
constexpr const char* HelpAbout = "О программе";
constexpr const char* HelpHowTo = "Как это сделать....";
constexpr const char* DevicesMenu = "Устройства";
constexpr const char* HelpMenu = "Помощь";
constexpr const char* DeviceList = "Список устройств";
constexpr const char* DeviceColumn = "Устройство";
constexpr const char* SerialColumn = "Серийный номер";
constexpr const char* StateColumn = "Состояние";
constexpr const char* PortColumn = "Порт";
constexpr const char* DevicesPanel = "Устройств:";
constexpr const char* DeviceCount = "Устройств: %1";
constexpr const char* NoRewriteYet = "Прошивок не производилось";
constexpr const char* RewriteFailed = "ОШИБКА перепрошивки";
constexpr const char* Rewritten = "Перепрошито успешно";
constexpr const char* AutoReburn = "Автоматическая перепрошивка";
constexpr const char* AutoReburnHint =
    "Перепрошивать каждое подключаемое устройство, которому нужна перепрошивка";
constexpr const char* AutoReburnQuestion =
    "Включить автоматическую перепрошивку? Каждое подключаемое устройство семейства, которому "
    "нужна перепрошивка, будет перепрошито без вопросов.";
constexpr const char* TurnOn = "Включить";
constexpr const char* Cancel = "Отмена";
constexpr const char* Journal = "Журнал";
constexpr const char* Rewriting = "Перепрошивается…";
// Asked when the window is closed while a device may be written.
constexpr const char* CloseWhileWriting =
    "Идёт перепрошивка. Закрыть программу, как только будет готово устройство, которое "
    "перепрошивается сейчас? Остальные выбранные устройства перепрошиты не будут.";
constexpr const char* CloseAfterDevice = "Закрыть после устройства";
constexpr const char* CountWarningTitle = "Ошибка";
constexpr const char* CountWarning =
    "Ошибка получения количества устройств. Проверьте правильность установки драйверов.";
} // namespace MainTexts

namespace BatchTexts {
constexpr const char* Caption = "Перепрошивка устройств";
constexpr const char* Question = "Перепрошить выбранные устройства (%1)?";
constexpr const char* Reburn = "Перепрошить";
constexpr const char* Cancel = "Отмена";
constexpr const char* Position = "%1 из %2";
constexpr const char* ReportCaption = "Результат перепрошивки";
constexpr const char* Close = "Закрыть";
constexpr const char* NotRun = "Не выполнялось (отменено)";
// Said as soon as the user cancels: the device under way is finished first.
constexpr const char* Stopping = "Перепрошивка будет остановлена после текущего устройства";
// What a screen reader calls the confirmation's list, the progress bar and
// the report's text.
constexpr const char* ConfirmList = "Устройства для перепрошивки";
constexpr const char* ProgressBar = "Ход перепрошивки";
constexpr const char* ReportText = "Отчёт о перепрошивке";
} // namespace BatchTexts

inline QString WindowText(const char* utf8) {
    return QString::fromUtf8(utf8);
}
