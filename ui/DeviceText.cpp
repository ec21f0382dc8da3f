#include "ui/DeviceText.h"

#include "util/Cp1251.h"

QString FromDeviceText(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes)
        text.append(QChar(Cp1251ToUtf16(static_cast<unsigned char>(byte))));
    return text;
}

QString DeviceCaption(const DeviceEntry& device) {
    // The serial text is digits and dashes that the program made itself.
    return QStringLiteral("%1 (%2)").arg(
        FromDeviceText(device.Description),
        QString::fromLatin1(device.SerialText.data(),
                            static_cast<qsizetype>(device.SerialText.size())));
}
