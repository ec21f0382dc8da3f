/*
 * Tells whether an identity's strings can be written unaltered, testing each against its record
 * buffer and then all three against the chip's string area, and reports the first problem found.
 */
#include "device/family/IdentityFit.h"

#include "device/d2xx/ftd2xx.h"
#include "device/eeprom/Ft232rEeprom.h"

IdentityFit IdentityFit::Of(const DeviceIdentity& identity) {
    struct Checked {
        const std::string& Text;
        std::size_t Buffer;
        String Name;
    };
    const Checked strings[] = {
        {identity.Manufacturer, sizeof(ProgramDataBuffers::Manufacturer), String::Manufacturer},
        {identity.Description, sizeof(ProgramDataBuffers::Description), String::Description},
        {identity.SerialNumber, sizeof(ProgramDataBuffers::SerialNumber), String::SerialNumber},
    };
    IdentityFit fit;
    // The array's order decides which string is named when several fail.
    for (const Checked& s : strings) {
        // A zero byte first: the record would cut the string there, however
        // long it is.
        if (s.Text.find('\0') != std::string::npos)
            fit.why_ = Problem::ZeroByte;
        else if (s.Text.size() >= s.Buffer) // the buffer keeps a byte for the end
            fit.why_ = Problem::TooLong;
        else
            continue;
        fit.which_ = s.Name;
        return fit;
    }
    // The serial number has at most 15 characters by now, so only the sum can fail: 20, 20 and 8
    // make 48, over 46.
    if (CheckFt232rStrings(identity.Manufacturer.size(), identity.Description.size(),
                           identity.SerialNumber.size()) != Ft232rEepromError::None)
        fit.why_ = Problem::TooLongTogether;
    return fit;
}
