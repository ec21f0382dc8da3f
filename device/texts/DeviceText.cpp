/*
 * Turns a listed device's raw bytes into the names shown to the user. The composed names all go
 * through Description and Serial, so a change to either reaches each of them. Only the serial
 * number has the hex fallback; a description is always converted as text.
 */
#include "device/texts/DeviceText.h"

#include "device/texts/CoreTexts.h"
#include "util/Cp1251.h"

#include <algorithm>

namespace {

// Whether Windows-1251 has no character to show for `byte`: a control
// code, DEL, or the one code it leaves unassigned.
bool Unprintable(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x98;
}

} // namespace

namespace DeviceText {

std::string Own(std::string_view bytes) {
    return Cp1251ToUtf8(bytes);
}

std::string SerialText(std::string_view bytes) {
    // One unprintable byte sends the whole serial to hex; an empty serial passes and stays text,
    // without the mark.
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char byte) { return Unprintable(static_cast<unsigned char>(byte)); }))
        return Own(bytes);
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = SerialTexts::HexMark;
    text.reserve(text.size() + 3 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and its shift would index
        // before Digits. 0x98 gives 9 and 8.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i > 0)
            text += ' ';
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

std::string Description(const DeviceEntry& device) {
    return Own(device.Description);
}

std::string Serial(const DeviceEntry& device) {
    return SerialText(device.SerialText);
}

std::string Name(const DeviceEntry& device) {
    return Description(device) + " " + Serial(device);
}

std::string Caption(const DeviceEntry& device) {
    return Description(device) + " (" + Serial(device) + ")";
}

std::string JournalName(const DeviceEntry& device) {
    std::string name = Description(device) + ", " + Serial(device);
    if (!device.Port.empty())
        name += ", " + device.Port;
    return name;
}

} // namespace DeviceText
