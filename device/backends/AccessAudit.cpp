/*
 * Builds the notice on devices that could not be opened for lack of rights: the count goes into
 * the sentence as given, 0 included, so whether to show it is up to the caller.
 */
#include "device/backends/AccessAudit.h"

std::string AccessNoticeText(std::uint32_t count) {
    return "Устройств, которые не удалось открыть из-за нехватки прав доступа: " +
           std::to_string(count) +
           ". Они учтены в числе устройств, но не показаны в списке.\n\n"
           "Установите пакет korvel-usb-updater: он содержит правила udev, дающие доступ. "
           "Без пакета установите правила из исходных текстов программы:\n"
           "sudo install -m 644 packaging/70-korvel-usb.rules /etc/udev/rules.d/\n"
           "sudo udevadm control --reload-rules && sudo udevadm trigger\n"
           "Затем отключите и снова подключите устройства и обновите список (F5).";
}
