#pragma once
#include "device/family/IdentityFit.h"

#include <cstdint>
#include <string>

// Every text the device core gives the user, in one place, so that a
// translator or a reviewer reads them in one sitting.  UTF-8.  The windows'
// own texts are in ui/WindowTexts.h.

// Shown through the message sink, one per failing step of a rewrite.
namespace ProgramMessages {
constexpr const char* OpenForRead = "Ошибка открытия устройства для чтения!";
constexpr const char* Read = "Ошибка чтения данных из устройства!";
constexpr const char* OpenForWrite = "Ошибка открытия устройства для записи!";
constexpr const char* Write = "Ошибка записи новых данных в устройство!";
// The write failed after its first words went in: the device may hold a
// mix of its old and new configuration, a checksum that fails with it.
constexpr const char* WritePartly =
    "Ошибка записи новых данных в устройство! Данные могли быть записаны в устройство не "
    "полностью: перепрошейте его, прежде чем им пользоваться.";
constexpr const char* StaleList =
    "Устройство с этим номером не то, что показано в списке: список устройств устарел. "
    "Обновите список (F5) и повторите перепрошивку.";
constexpr const char* VerifyRead =
    "Ошибка проверки записи: не удалось прочитать данные из устройства!";
constexpr const char* VerifyMismatch =
    "Ошибка проверки записи: данные в устройстве не совпадают с записанными! "
    "Возможно, устройство неисправно или поддельное.";
// The vendor's library hands strings out as text ending at the first zero
// byte, so a serial number whose bytes hold a zero comes back cut: written
// back, it would be lost for good.
constexpr const char* SerialNotWhole =
    "Серийный номер устройства не удалось прочитать целиком. Устройство не перепрошито: "
    "в него ничего не записано.";
constexpr const char* StringsNotWhole =
    "Описание или изготовителя устройства не удалось прочитать целиком. Устройство не "
    "перепрошито: в него ничего не записано.";
// The device is the listed one, but its manufacturer, description or
// serial number cannot be put back whole (IdentityFit).
constexpr const char* Unwritable =
    "Изготовителя, описание или серийный номер устройства нельзя записать обратно целиком. "
    "Устройство не перепрошито: в него ничего не записано.";
constexpr const char* Replug = "Устройство перепрошито, но его не удалось вернуть в обычный режим "
                               "работы. Отключите устройство и подключите его снова.";
// Twins that neither a place nor a serial port tells apart, one of them
// gone since the list was made: which one is left cannot be told.
constexpr const char* Indistinct =
    "Устройство нельзя отличить от другого подключённого устройства с тем же серийным номером, "
    "а с тех пор, как список был составлен, одно из них отключили. Подключите устройство "
    "отдельно, обновите список (F5) и повторите перепрошивку. Устройство не перепрошито: в него "
    "ничего не записано.";
// A device listed though it could not be opened: nothing is tried.
constexpr const char* HeldElsewhere =
    "Устройство занято другой программой: закройте её и повторите перепрошивку. Устройство не "
    "перепрошито: в него ничего не записано.";
constexpr const char* NoAccess =
    "Нет прав на доступ к устройству. Установите пакет korvel-usb-updater (он содержит правила "
    "udev, дающие доступ) или правила из исходных текстов программы, затем отключите устройство, "
    "подключите его снова и обновите список (F5). Устройство не перепрошито: в него ничего не "
    "записано.";
// F9 on a device whose product id was erased: which product it is, only
// the user can say.
constexpr const char* ProductErased =
    "У устройства стёрт код изделия USB (PID): перепрошивка не знает, какое это изделие. "
    "Восстановите код изделия: меню «Устройства», «Восстановить код изделия…». Устройство не "
    "перепрошито: в него ничего не записано.";
// A rewrite of a device whose identity's words a cut-short write damaged,
// without the user's word to write back the identity kept from before it.
constexpr const char* WriteCutShort =
    "Перепрошивка этого устройства прервалась, и изготовитель, описание или серийный номер в его "
    "памяти повреждены. Перепрошейте его клавишей F9 и подтвердите запись прежних данных. "
    "Устройство не перепрошито: в него ничего не записано.";
// The identity kept from a write cut short is asked for, but the device is
// not one of those.
constexpr const char* NothingToFinish =
    "У этого устройства нет прерванной перепрошивки, которую нужно завершить. Устройство не "
    "перепрошито: в него ничего не записано.";
// A restore asked of a device whose product id is not erased, or for a
// product id outside the family.
constexpr const char* ProductNotErased =
    "Код изделия этого устройства не стёрт: восстанавливать нечего. Устройство не перепрошито: "
    "в него ничего не записано.";
constexpr const char* NotFamilyProduct =
    "Выбранный код изделия не принадлежит семейству Korvel. Устройство не перепрошито: в него "
    "ничего не записано.";
} // namespace ProgramMessages

// After a rewrite read back as written, once the device was enumerated
// again or could not be: one message each, and a short line for a batch's
// report.
namespace ReturnTexts {
constexpr const char* OldSettings =
    "После переподключения в устройстве прежние настройки: микросхема не сохранила "
    "записанное. Возможно, она неисправна или поддельная.";
constexpr const char* NotBack =
    "Устройство перепрошито, но не подключилось заново. Отключите его и подключите снова.";
// A restore, or any rewrite, whose device came back with its product id
// erased again.
constexpr const char* ErasedAgain =
    "После переподключения у устройства снова стёрт код изделия USB (PID): прежние настройки "
    "вернулись. Возможно, микросхема поддельная или драйвер снова стирает код изделия.";
constexpr const char* NotApplied = "Устройство перепрошито. Чтобы новые настройки вступили в "
                                   "силу, отключите его и подключите снова.";
constexpr const char* Replaced =
    "Устройство перепрошито, но, пока его ждали после переподключения, в его порт "
    "подключили другое устройство. Подключите перепрошитое устройство снова, чтобы проверить "
    "его.";
constexpr const char* Indistinct =
    "Устройство перепрошито и подключилось заново, но подключено и другое устройство с тем же "
    "серийным номером, и их нельзя отличить друг от друга. Подключите устройство отдельно, "
    "чтобы проверить его.";
constexpr const char* InOrderLine = "Перепрошито успешно";
constexpr const char* FailedLine = "ОШИБКА перепрошивки";
constexpr const char* NotBackLine =
    "Перепрошито, но не подключилось заново: отключите и подключите снова";
constexpr const char* NotAppliedLine =
    "Перепрошито; чтобы настройки вступили в силу, отключите и подключите снова";
constexpr const char* ReplacedLine =
    "Перепрошито, но в его порт подключили другое устройство: подключите его снова";
constexpr const char* IndistinctLine =
    "Перепрошито; подключилось заново, но неотличимо от другого с тем же серийным номером";
} // namespace ReturnTexts

// Station mode's journal and counts.
namespace StationTexts {
constexpr const char* RewrittenInOrder = "перепрошито, в норме";
constexpr const char* AlreadyInOrder = "уже в норме";
constexpr const char* CannotBeRewritten = "не может быть перепрошито";
constexpr const char* LeftBeforeItsTurn = "отключено до перепрошивки";
constexpr const char* Error = "ОШИБКА: ";
// Listed for the first time while the device count cannot tell whether it
// was plugged in or attached all along.
constexpr const char* LeftAloneUnjudged =
    "оставлено как есть: не удалось определить, подключено ли оно только что; при "
    "необходимости перепрошейте его клавишей F9";
// A device rewritten and not back within the wait, back later.
constexpr const char* BackLateInOrder = "подключилось заново: перепрошито, в норме";
constexpr const char* BackLateNotApplied =
    "подключилось заново; чтобы настройки вступили в силу, отключите и подключите снова";
// Devices the mode leaves alone whatever they need: one it cannot open,
// one whose product id only the user can give back.
constexpr const char* HeldElsewhere = "занято другой программой: не перепрошито";
constexpr const char* NoAccess = "нет прав на доступ: не перепрошито";
constexpr const char* ProductErased = "код изделия стёрт: восстановите вручную";
// A device whose identity had to come from the program's record of a write
// cut short: only the user writes it, by F9.
constexpr const char* WriteCutShort = "записано не полностью: перепрошейте вручную клавишей F9";
// Before the line of a rewrite the user gave (F9, a batch) while the mode is on.
constexpr const char* ByCommand = "вручную: ";
} // namespace StationTexts
// "Авто: перепрошито K, ошибок F, в норме N"
std::string StationCountsText(std::size_t rewritten, std::size_t failed, std::size_t inOrder);

// Whether a device needs the rewrite, and why: the list's state column and
// each row's details.
namespace StateTexts {
constexpr const char* InOrder = "В норме";
constexpr const char* NeedsRewrite = "Требует перепрошивки";
constexpr const char* InOrderDetails = "В норме: настройки устройства те, что записывает "
                                       "перепрошивка.";
constexpr const char* NeedsRewriteDetails = "Требует перепрошивки:";
constexpr const char* ChecksumBad = "контрольная сумма неверна";
constexpr const char* NeedsReplug = "Требует переподключения";
constexpr const char* NeedsReplugDetails =
    "Требует переподключения: настройки в памяти устройства те, что записывает перепрошивка, "
    "но устройство работает с прежними, пока его не подключат заново:";
constexpr const char* Reconnecting = "Переподключается…";
constexpr const char* Rewriting = "Перепрошивается…";
// A row whose rewrite failed in this run, for as long as it stays.
constexpr const char* RewriteFailed = "Ошибка перепрошивки";
constexpr const char* CannotBeRewritten = "Не может быть перепрошито";
constexpr const char* CannotBeRewrittenDetails =
    "Не может быть перепрошито: перепрошивка не сможет записать обратно изготовителя, описание "
    "и серийный номер устройства целиком, поэтому ничего в него не запишет.";
constexpr const char* HeldElsewhere = "Занято другой программой";
constexpr const char* HeldElsewhereDetails =
    "Занято другой программой: устройство открыто в другой программе (например, в терминале на "
    "его последовательном порту), поэтому его нельзя ни прочитать, ни перепрошить. Закройте ту "
    "программу и обновите список (F5).";
constexpr const char* NoAccess = "Нет прав на доступ";
constexpr const char* NoAccessDetails =
    "Нет прав на доступ: у пользователя нет прав открыть устройство, поэтому его нельзя ни "
    "прочитать, ни перепрошить. Установите пакет korvel-usb-updater или правила udev, отключите "
    "устройство, подключите его снова и обновите список (F5).";
constexpr const char* ProductErased = "Код изделия стёрт";
constexpr const char* WriteCutShort = "Записано не полностью";
constexpr const char* WriteCutShortDetails =
    "Записано не полностью: перепрошивка этого устройства прервалась, и изготовитель, описание "
    "или серийный номер в его памяти повреждены. Клавиша F9 запишет в него те, что были у него до "
    "прерванной перепрошивки (они показаны выше), спросив об этом перед записью.";
constexpr const char* ProductErasedDetails =
    "Код изделия стёрт: в памяти устройства код изделия USB (PID) равен 0 — так драйвер "
    "микросхемы для Windows 2014 года портил поддельные FT232R. Описание и серийный номер "
    "сохранились; серийный номер показан как есть, пока изделие не известно. Выберите "
    "«Восстановить код изделия…» в меню «Устройства» и укажите, какое это изделие.";
} // namespace StateTexts

// A serial number with a byte Windows-1251 cannot show, in hex after this
// mark (DeviceText::SerialText).
namespace SerialTexts {
constexpr const char* HexMark = "hex: ";
} // namespace SerialTexts

// The focused row's details, under the list, beside what its state says.
namespace DetailsTexts {
constexpr const char* SerialPort = "Последовательный порт: ";
constexpr const char* LastRewrite = "Последняя перепрошивка: ";
constexpr const char* NoRewriteThisRun = "Последняя перепрошивка: в этот раз не производилась";
} // namespace DetailsTexts

// The status bar's second panel: the job under way, its device and its
// stage, else the latest outcome.
namespace StatusTexts {
constexpr const char* NoRewriteYet = "Прошивок не производилось";
constexpr const char* Rewritten = ReturnTexts::InOrderLine;
constexpr const char* RewriteFailed = ReturnTexts::FailedLine;
constexpr const char* JobSingle = "Перепрошивка";
constexpr const char* JobStation = "Автоматическая перепрошивка";
constexpr const char* StageWriting = "запись…";
} // namespace StatusTexts
// "Перепрошивка 2 из 5": a batch's job, its device's place in it.
std::string BatchJobText(std::size_t position, std::size_t count);
// "ожидание переподключения, осталось 7 с"
std::string ReconnectingStageText(long long secondsLeft);
// "Перепрошивка: Korvel K-Link USB 979-52-252627 — запись…"
std::string JobUnderWayText(const std::string& job, const std::string& device,
                            const std::string& stage);
// The outcome's tooltip: "Перепрошито успешно — Korvel K-Link USB
// 979-52-252627, 14:05:32".
std::string OutcomeTooltipText(const std::string& outcome, const std::string& subject,
                               const std::string& time);
// A batch, as the outcome's tooltip names it: "перепрошивка 3 устройств".
std::string BatchCountText(std::size_t count);

// Station mode's journal: its caption, its own lines, and what became of
// its last copy or save.
namespace JournalTexts {
constexpr const char* Caption = "Журнал";
constexpr const char* CaptionStationOn = "Журнал — автоматическая перепрошивка включена";
constexpr const char* CaptionStationOff = "Журнал — автоматическая перепрошивка выключена";
constexpr const char* StationTurnedOn = "Автоматическая перепрошивка включена";
constexpr const char* StationTurnedOff = "Автоматическая перепрошивка выключена";
constexpr const char* Copied = "Журнал скопирован";
constexpr const char* SavedTo = "Журнал сохранён: ";
// Before a line that tells of a failure, which is also set in its colour.
constexpr const char* FailureMark = "✖ ";
// Before the newest device line as the caption row shows it while the mode
// is on: a device in order, one that failed (FailureMark), one left as it
// was.
constexpr const char* PassedMark = "✔ ";
constexpr const char* LeftAloneMark = "– ";
// Its words, short enough to read across the bench: the status bar's for a
// rewrite, the journal's for a device found in order, and these for one
// left as it was (its line says why).
constexpr const char* LeftAlone = "не перепрошито";
} // namespace JournalTexts
// The newest device line at a glance: "✔ 979-52-252627: Перепрошито успешно".
std::string LatestOutcomeText(const std::string& mark, const std::string& serial,
                              const std::string& what);

// Why a device's identity cannot be written back whole, for its row's
// details: "нулевой байт в серийном номере".
std::string IdentityFitText(const IdentityFit& fit);

// The settings a rewrite fixes, as the row's details name them, and how
// their values read.
namespace SettingTexts {
constexpr const char* MaxPower = "Потребляемый ток";
constexpr const char* SelfPowered = "Собственное питание";
constexpr const char* RemoteWakeup = "Пробуждение по USB";
constexpr const char* UseExtOsc = "Внешний генератор";
constexpr const char* HighDriveIOs = "Усиленные выходы";
constexpr const char* EndpointSize = "Размер конечной точки USB";
constexpr const char* PullDownEnable = "Подтяжка выводов в режиме сна";
constexpr const char* SerNumEnable = "Сообщать серийный номер";
constexpr const char* InvertTXD = "Инверсия TXD";
constexpr const char* InvertRXD = "Инверсия RXD";
constexpr const char* InvertRTS = "Инверсия RTS";
constexpr const char* InvertCTS = "Инверсия CTS";
constexpr const char* InvertDTR = "Инверсия DTR";
constexpr const char* InvertDSR = "Инверсия DSR";
constexpr const char* InvertDCD = "Инверсия DCD";
constexpr const char* InvertRI = "Инверсия RI";
constexpr const char* Driver = "Драйвер";
constexpr const char* VendorId = "Код изготовителя USB (VID)";
constexpr const char* ProductId = "Код изделия USB (PID)";
constexpr const char* Description = "Описание";
constexpr const char* SerialNumber = "Серийный номер";
constexpr const char* Yes = "да";
constexpr const char* No = "нет";
constexpr const char* Milliamps = " мА"; // after the figure
} // namespace SettingTexts

// "Потребляемый ток: сейчас 500 мА, нужно 100 мА"
std::string SettingDifferenceText(const std::string& setting, const std::string& current,
                                  const std::string& required);
// "Потребляемый ток: действует сейчас — 500 мА, записано — 100 мА"
std::string RunningDifferenceText(const std::string& setting, const std::string& running,
                                  const std::string& stored);
// "Подключено к USB-порту 1-2.4"
std::string UsbPortText(const std::string& usbPort);

// A batch's summary, in the status bar and at the head of its report:
// "Перепрошито успешно: K из M", "Отменено: перепрошито K из M", and
// "ОШИБКА перепрошивки: F из M", with ", отменено" after a cancel.
std::string BatchRewrittenText(std::size_t rewritten, std::size_t selected);
std::string BatchCancelledText(std::size_t rewritten, std::size_t selected);
std::string BatchFailedText(std::size_t failed, std::size_t selected, bool cancelled);

// That `count` devices could not be opened for lack of rights, and how to
// grant them.
std::string AccessNoticeText(std::uint32_t count);

// Why the chosen backend could not start.
std::string LibraryNotLoadedText(const std::string& library, const std::string& detail);
std::string LibraryFunctionMissingText(const std::string& library, const std::string& function);
std::string WindowsErrorCodeText(unsigned long code);
std::string LibUsbNotStartedText(const std::string& reason);
std::string LibUsbNotBuiltText();
std::string UnknownBackendText(const std::string& variable, const std::string& name);
