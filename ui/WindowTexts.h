#pragma once
#include "device/texts/CoreTexts.h"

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
// Gives a device whose product id a driver erased its id back, after asking
// which product it is.
constexpr const char* RestoreProduct = "Восстановить код изделия…";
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
constexpr const char* AutoReburn = "Автоматическая перепрошивка";
constexpr const char* AutoReburnHint =
    "Перепрошивать каждое подключаемое устройство, которому нужна перепрошивка";
constexpr const char* AutoReburnQuestion =
    "Включить автоматическую перепрошивку? Каждое подключаемое устройство семейства, которому "
    "нужна перепрошивка, будет перепрошито без вопросов. Устройства, подключённые сейчас, "
    "перепрошиты не будут.";
constexpr const char* TurnOn = "Включить";
constexpr const char* Cancel = "Отмена";
constexpr const char* Journal = "Журнал";
// The head of a saved file (TSavedHead): the program and its version, what
// the file is and when it was saved, the backend.
constexpr const char* SavedHeadProgram = "%1 %2";
constexpr const char* JournalHeadSaved = "Журнал автоматической перепрошивки, сохранён %1";
constexpr const char* SavedHeadBackend = "Драйвер: %1";
constexpr const char* CopyJournal = "Копировать журнал";
constexpr const char* SaveJournal = "Сохранить журнал…";
constexpr const char* SaveJournalTitle = "Сохранить журнал";
constexpr const char* JournalFileFilter = "Текстовые файлы (*.txt);;Все файлы (*)";
// %1: the day and time, as yyyy-MM-dd HH-mm, with no character Windows
// forbids in a file's name.
constexpr const char* JournalFileName = "Журнал %1.txt";
constexpr const char* JournalNotSaved = "Не удалось сохранить журнал в файл %1: %2";
// A file under a kilobyte in the save dialog's list.
constexpr const char* FileSizeBytes = "%1 Б";
// Asked at exit while the journal has lines neither saved nor copied.
constexpr const char* JournalUnsaved =
    "В журнале есть строки, которые не сохранены и не скопированы. Сохранить журнал перед "
    "выходом?";
constexpr const char* SaveFirst = "Сохранить…";
constexpr const char* Quit = "Выйти";
// The focused row's details, under the list.
constexpr const char* Details = "Сведения об устройстве";
constexpr const char* NoDeviceChosen = "Устройство не выбрано.";
// F9 with rows listed but none selected: said for a moment in the status bar.
constexpr const char* ChooseDevice = "Выберите устройство в списке";
// The device count's tooltip: how many are listed, and why the others are not.
constexpr const char* CountListed = "Подключено устройств: %1, в списке: %2.";
constexpr const char* CountNotListed = "Не в списке:";
constexpr const char* CountForeign = "%1 — другое изделие, не из семейства";
constexpr const char* CountHeld = "%1 — занято другой программой или не открылось";
constexpr const char* CountNoAccess = "%1 — нет прав на доступ";
constexpr const char* CountNotRead = "%1 — не удалось прочитать";
// A command's hint with its key: "Обновить список подключенных устройств (F5)".
constexpr const char* HintWithKey = "%1 (%2)";
// Asked when the window is closed while a device may be written.
constexpr const char* CloseWhileWriting =
    "Идёт перепрошивка. Закрыть программу, как только будет готово устройство, которое "
    "перепрошивается сейчас?";
// After the question, where closing leaves devices unwritten.
constexpr const char* CloseLeavesSelected = "Остальные выбранные устройства перепрошиты не будут.";
constexpr const char* CloseLeavesQueued =
    "Устройства, ожидающие автоматической перепрошивки, перепрошиты не будут.";
constexpr const char* CloseAfterDevice = "Закрыть после устройства";
// F9 on a device whose write was cut short in its identity's words: the
// identity kept from before that write, shown before it is written.
constexpr const char* FinishCutWriteQuestion =
    "Перепрошивка этого устройства прервалась, и изготовитель, описание или серийный номер в его "
    "памяти повреждены. Записать в него те, что были у него до прерванной перепрошивки?\n\n"
    "Изготовитель: %1\nОписание: %2\nСерийный номер: %3";
constexpr const char* FinishCutWrite = "Записать";
constexpr const char* CountWarningTitle = "Ошибка";
constexpr const char* CountWarning =
    "Ошибка получения количества устройств. Проверьте правильность установки драйверов.";
} // namespace MainTexts

// The restore question's words, for a device whose product id was erased.
namespace RestoreTexts {
constexpr const char* Caption = "Восстановление кода изделия";
constexpr const char* Question =
    "У устройства «%1»%2 стёрт код изделия USB (PID). Выберите, какое это изделие: устройство "
    "будет перепрошито с этим кодом изделия, его описание и серийный номер сохранятся.";
constexpr const char* AtPort = " (USB-порт %1)";
// Before anything is written, where nothing of this run ties the device to
// the family.
constexpr const char* Untied =
    "Ничто в этом сеансе не связывает это устройство с семейством Korvel: ни одно подключённое "
    "устройство семейства не называлось так и не имело такого изготовителя. Восстанавливайте код "
    "изделия, только если уверены, что это устройство Korvel.";
constexpr const char* ProductColumn = "Код изделия";
// The descriptions the family's devices of that product were listed with
// in this run.
constexpr const char* SeenColumn = "Описание в этом сеансе";
constexpr const char* SerialColumn = "Серийный номер станет";
constexpr const char* FitsColumn = "Подходит";
constexpr const char* Fits = "да: так называлось изделие с этим кодом, подключённое в этом сеансе";
constexpr const char* List = "Изделия семейства";
constexpr const char* Restore = "&Восстановить";
constexpr const char* Cancel = "Отмена";
} // namespace RestoreTexts

// The letter of each menu and menu item that Alt (or, in an open menu, the
// letter alone) reaches it by; none twice in one menu.  Its first
// occurrence in the caption, in either case, is the one underlined.
namespace Mnemonics {
constexpr char16_t DevicesMenu = u'У';
constexpr char16_t Refresh = u'О';
constexpr char16_t Reburn = u'П';
constexpr char16_t SelectNeedingRewrite = u'Д';
constexpr char16_t RestoreProduct = u'И';
constexpr char16_t AutoReburn = u'А';
constexpr char16_t CopyJournal = u'К';
constexpr char16_t SaveJournal = u'С';
constexpr char16_t Stop = u'В';
constexpr char16_t HelpMenu = u'П';
constexpr char16_t HelpAbout = u'О';
constexpr char16_t HelpHowTo = u'К';
} // namespace Mnemonics

// The demo's menu, on the simulated bus only.  Each caption carries its
// own letter: the items share their first word.
namespace DemoTexts {
constexpr const char* Menu = "&Демо";
constexpr const char* PlugNeedsRewrite = "Подключить: &требует перепрошивки";
constexpr const char* PlugInOrder = "Подключить: уже в &норме";
constexpr const char* PlugCounterfeit = "Подключить: &подделка, не хранит запись";
constexpr const char* PlugLosesWritesAtCycle = "Подключить: &сбрасывает запись при переподключении";
constexpr const char* PlugCannotBeRewritten = "Подключить: нулевой &байт в серийном номере";
constexpr const char* PlugNoPortCycle = "Подключить: не переподключается с&ам";
constexpr const char* PlugSlowToReturn = "Подключить: &долго возвращается";
constexpr const char* PlugHeldElsewhere = "Подключить: &занято другой программой";
constexpr const char* UnplugFocused = "&Отключить выбранное";
} // namespace DemoTexts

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
// Where a device is plugged in, after its serial port: "ttyUSB0, USB-порт 1-2.4".
constexpr const char* UsbPort = "USB-порт %1";
// Devices the confirmation leaves out, since a rewrite would write nothing
// to them: a heading with their count, then a line for each reason, %1
// its devices' count, %2 their names.
constexpr const char* LeftOutHeading = "Не будут перепрошиты: %1";
constexpr const char* LeftOut = "%1 — не может быть перепрошито: %2";
constexpr const char* LeftOutNotOpened = "%1 — занято другой программой или нет прав на доступ: %2";
constexpr const char* LeftOutErased =
    "%1 — код изделия стёрт, восстановите его командой «Восстановить код изделия…»: %2";
constexpr const char* LeftOutCutShort =
    "%1 — записано не полностью, перепрошейте каждое клавишей F9: %2";
constexpr const char* NothingToRewrite =
    "Перепрошивать нечего: ни одно из выбранных устройств не может быть перепрошито.";
// The report's heading, its parts joined by ", ": "Перепрошито: 4, с
// ошибкой: 3, из 7", with the devices not run named only when there are any.
constexpr const char* HeadingRewritten = "Перепрошито: %1";
constexpr const char* HeadingFailed = "с ошибкой: %1";
constexpr const char* HeadingNotRun = "не выполнялось (отменено): %1";
constexpr const char* HeadingOutOf = "из %1";
// Before each device's line in the report; a device not run has a dash.
constexpr const char* RewrittenMark = "✔";
constexpr const char* FailedMark = "✖";
constexpr const char* NotRunMark = "–";
constexpr const char* Copy = "Копировать";
constexpr const char* Save = "Сохранить…";
constexpr const char* SaveReportTitle = "Сохранить отчёт";
constexpr const char* ReportFileFilter = "Текстовые файлы (*.txt);;Все файлы (*)";
// %1: when the report was made, as yyyy-MM-dd HH-mm.
constexpr const char* ReportFileName = "Отчёт о перепрошивке %1.txt";
// The saved report's line in its head (TSavedHead).
constexpr const char* ReportHeadSaved = "Отчёт о перепрошивке, сохранён %1";
constexpr const char* ReportNotSaved = "Не удалось сохранить отчёт в файл %1: %2";
constexpr const char* ReportSaved = "Отчёт сохранён: %1";
constexpr const char* ReportCopied = "Отчёт скопирован";
} // namespace BatchTexts

inline QString WindowText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The caption with an Alt-mnemonic on the first `letter` it holds, in
// either case; it reads as before, the letter underlined.
inline QString WindowText(const char* utf8, char16_t letter) {
    QString text = WindowText(utf8);
    const qsizetype at = text.indexOf(QChar(letter), 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.insert(at, QLatin1Char('&'));
    return text;
}
