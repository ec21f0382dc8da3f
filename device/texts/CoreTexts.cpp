/*
 * Builds the texts that carry run-time values, joining fixed Russian wording with the caller's
 * strings and numbers. Each function works from its arguments alone and keeps no state, so calls
 * may come in any order. Strings go in exactly as given: a caller formats a value with its unit,
 * or a device's name, beforehand, and passes UTF-8, since the result mixes both.
 */
#include "device/texts/CoreTexts.h"

std::string SettingDifferenceText(const std::string& setting, const std::string& current,
                                  const std::string& required) {
    return setting + ": сейчас " + current + ", нужно " + required;
}

std::string RunningDifferenceText(const std::string& setting, const std::string& running,
                                  const std::string& stored) {
    return setting + ": действует сейчас — " + running + ", записано — " + stored;
}

// Which() chooses the wording only for ZeroByte and TooLong, where a string that is neither serial
// number nor description is reported as the manufacturer. The limits are literals in the texts,
// not values taken from fit.
std::string IdentityFitText(const IdentityFit& fit) {
    using String = IdentityFit::String;
    const String which = fit.Which();
    switch (fit.Why()) {
    case IdentityFit::Problem::None:
        break;
    case IdentityFit::Problem::ZeroByte:
        return which == String::SerialNumber ? "нулевой байт в серийном номере"
               : which == String::Description ? "нулевой байт в описании"
                                              : "нулевой байт в названии изготовителя";
    case IdentityFit::Problem::TooLong:
        return which == String::SerialNumber ? "серийный номер длиннее 15 символов"
               : which == String::Description ? "описание длиннее 63 символов"
                                              : "название изготовителя длиннее 31 символа";
    // Strings that each keep their own limit can still break this one: 10, 30 and 10 characters
    // make 50, over 46. No single string is at fault, so which is not used.
    case IdentityFit::Problem::TooLongTogether:
        return "изготовитель, описание и серийный номер вместе длиннее 46 символов";
    }
    // None arrives here through its break and gives an empty string, meaning there is no problem
    // to tell.
    return {};
}

std::string UsbPortText(const std::string& usbPort) {
    return "Подключено к USB-порту " + usbPort;
}

std::string BatchRewrittenText(std::size_t rewritten, std::size_t selected) {
    return "Перепрошито успешно: " + std::to_string(rewritten) + " из " + std::to_string(selected);
}

std::string BatchCancelledText(std::size_t rewritten, std::size_t selected) {
    return "Отменено: перепрошито " + std::to_string(rewritten) + " из " + std::to_string(selected);
}

// Counts the failures, not the successes: 1 failed of 5 selected, then cancelled, reads "ОШИБКА
// перепрошивки: 1 из 5, отменено". The parentheses keep the conditional to the suffix, as + binds
// tighter than ?:.
std::string BatchFailedText(std::size_t failed, std::size_t selected, bool cancelled) {
    return "ОШИБКА перепрошивки: " + std::to_string(failed) + " из " + std::to_string(selected) +
           (cancelled ? ", отменено" : "");
}

// The quoted state repeats StateTexts::NoAccess word for word; change both together, or the user
// will look for a state the list does not show. Each command has a line of its own, and the rules
// are reloaded before the trigger applies them.
std::string AccessNoticeText(std::uint32_t count) {
    return "Устройств, которые не удалось открыть из-за нехватки прав доступа: " +
           std::to_string(count) +
           ". Они показаны в списке как «Нет прав на доступ»: их нельзя ни прочитать, ни "
           "перепрошить.\n\n"
           "Установите пакет korvel-usb-updater: он содержит правила udev, дающие доступ. "
           "Без пакета установите правила из исходных текстов программы:\n"
           "sudo install -m 644 packaging/70-korvel-usb.rules /etc/udev/rules.d/\n"
           "sudo udevadm control --reload-rules && sudo udevadm trigger\n"
           "Затем отключите и снова подключите устройства и обновите список (F5).";
}

// An empty detail adds nothing, so the message does not end in a blank line.
std::string LibraryNotLoadedText(const std::string& library, const std::string& detail) {
    return "Не удалось загрузить библиотеку драйвера FTDI D2XX «" + library +
           "». Установите драйвер D2XX." + (detail.empty() ? "" : "\n\n" + detail);
}

std::string LibraryFunctionMissingText(const std::string& library, const std::string& function) {
    return "В библиотеке драйвера FTDI D2XX «" + library + "» нет функции " + function +
           ". Установите драйвер D2XX заново.";
}

std::string WindowsErrorCodeText(unsigned long code) {
    return "код ошибки Windows " + std::to_string(code);
}

std::string LibUsbNotStartedText(const std::string& reason) {
    return "Не удалось запустить libusb для доступа к USB-устройствам: " + reason + ".";
}

std::string LibUsbNotBuiltText() {
    return "Эта сборка программы не умеет работать с устройствами через libusb "
           "(KORVEL_USB_BACKEND=libusb). Выберите d2xx или simulator.";
}

std::string UnknownBackendText(const std::string& variable, const std::string& name) {
    return "Неизвестное значение " + variable + "=«" + name +
           "». Допустимые значения: d2xx, libusb, simulator.";
}

// The three counts share a type, so the compiler will not notice a swap: 3, 1, 4 reads
// "перепрошито 3, ошибок 1, в норме 4".
std::string StationCountsText(std::size_t rewritten, std::size_t failed, std::size_t inOrder) {
    return "Авто: перепрошито " + std::to_string(rewritten) + ", ошибок " + std::to_string(failed) +
           ", в норме " + std::to_string(inOrder);
}

std::string BatchJobText(std::size_t position, std::size_t count) {
    return "Перепрошивка " + std::to_string(position) + " из " + std::to_string(count);
}

std::string ReconnectingStageText(long long secondsLeft) {
    return "ожидание переподключения, осталось " + std::to_string(secondsLeft) + " с";
}

std::string JobUnderWayText(const std::string& job, const std::string& device,
                            const std::string& stage) {
    return job + ": " + device + " — " + stage;
}

std::string OutcomeTooltipText(const std::string& outcome, const std::string& subject,
                               const std::string& time) {
    return outcome + " — " + subject + ", " + time;
}

std::string BatchCountText(std::size_t count) {
    return "выбрано устройств: " + std::to_string(count);
}

// No space is added after the mark, because the JournalTexts marks end in their own: "✔ " and
// "979-52-252627" join as "✔ 979-52-252627".
std::string LatestOutcomeText(const std::string& mark, const std::string& serial,
                              const std::string& what) {
    return mark + serial + ": " + what;
}
