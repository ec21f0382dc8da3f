/*
 * Builds the one record a rewrite puts into an FT232R and judges what a device holds against it. A
 * template supplies the chip options, RequiredSettings lays the power figure and common flags over
 * it, and BuildProgramData adds ids and strings. A single table of settings drives the comparison:
 * SettingDifferences walks it over two records and words each mismatch for display, and
 * StoredAsWritten takes an empty result as part of its proof. A change to the template therefore
 * alters both what is written and what counts as different.
 */
#include "device/family/FixedConfig.h"

#include "device/texts/CoreTexts.h"

#include <iterator>

namespace {

FT_PROGRAM_DATA MakeDefaultProgramData() {
    // Value-initialised, so the signal inversions, named nowhere below, are required to be off,
    // and the string pointers are null.
    FT_PROGRAM_DATA d{};
    d.Signature1 = ProgramDataSignature1;
    d.Signature2 = ProgramDataSignature2;
    d.Version = ProgramDataVersion;
    // FT232B extensions
    d.USBVersion = 0x0110;
    // FT2232 extensions stay 0, USBVersion5 included.
    // FT232R extensions
    d.UseExtOsc = 0;
    d.HighDriveIOs = 0;
    d.EndpointSize = 64;
    d.PullDownEnableR = 0;
    d.SerNumEnableR = 1;
    d.Cbus0 = FT_232R_CBUS_TXLED;
    d.Cbus1 = FT_232R_CBUS_RXLED;
    d.Cbus2 = FT_232R_CBUS_TXDEN;
    d.Cbus3 = FT_232R_CBUS_PWRON;
    d.Cbus4 = FT_232R_CBUS_SLEEP;
    d.RIsD2XX = 0;
    return d;
}

// How a setting's value reads in the row's details.
enum class Shown { Flag, Milliamps, Number, Cbus, Driver };

// Value is a plain function pointer, so fields of different widths can share one table.
struct Setting {
    const char* Name;
    unsigned (*Value)(const FT_PROGRAM_DATA&);
    Shown Kind;
};

// Instantiated once per field; WORD and UCHAR members both widen to unsigned without loss.
template <auto Field> unsigned ValueOf(const FT_PROGRAM_DATA& data) {
    return data.*Field;
}

// Every setting a rewrite fixes that an FT232R keeps, in the record's order.
namespace T = SettingTexts;
// A setting that is written but left out here would neither be listed as a difference nor fail the
// read-back check.
constexpr Setting Settings[] = {
    {T::MaxPower, &ValueOf<&FT_PROGRAM_DATA::MaxPower>, Shown::Milliamps},
    {T::SelfPowered, &ValueOf<&FT_PROGRAM_DATA::SelfPowered>, Shown::Flag},
    {T::RemoteWakeup, &ValueOf<&FT_PROGRAM_DATA::RemoteWakeup>, Shown::Flag},
    {T::UseExtOsc, &ValueOf<&FT_PROGRAM_DATA::UseExtOsc>, Shown::Flag},
    {T::HighDriveIOs, &ValueOf<&FT_PROGRAM_DATA::HighDriveIOs>, Shown::Flag},
    {T::EndpointSize, &ValueOf<&FT_PROGRAM_DATA::EndpointSize>, Shown::Number},
    {T::PullDownEnable, &ValueOf<&FT_PROGRAM_DATA::PullDownEnableR>, Shown::Flag},
    {T::SerNumEnable, &ValueOf<&FT_PROGRAM_DATA::SerNumEnableR>, Shown::Flag},
    {T::InvertTXD, &ValueOf<&FT_PROGRAM_DATA::InvertTXD>, Shown::Flag},
    {T::InvertRXD, &ValueOf<&FT_PROGRAM_DATA::InvertRXD>, Shown::Flag},
    {T::InvertRTS, &ValueOf<&FT_PROGRAM_DATA::InvertRTS>, Shown::Flag},
    {T::InvertCTS, &ValueOf<&FT_PROGRAM_DATA::InvertCTS>, Shown::Flag},
    {T::InvertDTR, &ValueOf<&FT_PROGRAM_DATA::InvertDTR>, Shown::Flag},
    {T::InvertDSR, &ValueOf<&FT_PROGRAM_DATA::InvertDSR>, Shown::Flag},
    {T::InvertDCD, &ValueOf<&FT_PROGRAM_DATA::InvertDCD>, Shown::Flag},
    {T::InvertRI, &ValueOf<&FT_PROGRAM_DATA::InvertRI>, Shown::Flag},
    {"CBUS0", &ValueOf<&FT_PROGRAM_DATA::Cbus0>, Shown::Cbus},
    {"CBUS1", &ValueOf<&FT_PROGRAM_DATA::Cbus1>, Shown::Cbus},
    {"CBUS2", &ValueOf<&FT_PROGRAM_DATA::Cbus2>, Shown::Cbus},
    {"CBUS3", &ValueOf<&FT_PROGRAM_DATA::Cbus3>, Shown::Cbus},
    {"CBUS4", &ValueOf<&FT_PROGRAM_DATA::Cbus4>, Shown::Cbus},
    {T::Driver, &ValueOf<&FT_PROGRAM_DATA::RIsD2XX>, Shown::Driver},
};

// The record documents the flags as "non-zero if set": a library may hand
// back any non-zero value for one it stored as 1.
bool Same(Shown kind, unsigned a, unsigned b) {
    // A flag read as 0xFF equals a required 1, while 90 mA against 100 mA differs.
    return kind == Shown::Flag || kind == Shown::Driver ? (a != 0) == (b != 0) : a == b;
}

std::string Show(Shown kind, unsigned value) {
    // Indexed by selector, so the order must follow the FT_232R_CBUS_ values from 0x00 to 0x0C.
    static const char* const cbus[] = {"TXDEN",  "PWRON",      "RXLED",     "TXLED", "TXRXLED",
                                       "SLEEP",  "CLK48",      "CLK24",     "CLK12", "CLK6",
                                       "IOMODE", "BITBANG_WR", "BITBANG_RD"};
    switch (kind) {
    case Shown::Flag:
        return value != 0 ? T::Yes : T::No;
    case Shown::Milliamps:
        return std::to_string(value) + T::Milliamps;
    case Shown::Cbus:
        // A selector beyond the table, such as 13, falls through to be shown as its number.
        if (value < std::size(cbus))
            return cbus[value];
        break;
    case Shown::Driver:
        return value != 0 ? "D2XX" : "VCP";
    case Shown::Number:
        break;
    }
    return std::to_string(value);
}

} // namespace

// Filled by a function call at start-up, so a static initialiser in another source file must not
// count on it being set.
const FT_PROGRAM_DATA DefaultProgramData = MakeDefaultProgramData();

// Figures must be even, because the EEPROM stores units of 2 mA: 250 is kept as 125, but an odd
// one would read back changed.
std::uint16_t MaxPowerFor(std::uint16_t productId) {
    return productId == 0xE37C || productId == 0xE3B0 ? 250 : 100;
}

FT_PROGRAM_DATA RequiredSettings(std::uint16_t productId) {
    // What the rewrite writes besides the identity: the template's options,
    // the product's power figure, bus-powered with wake-up on.
    FT_PROGRAM_DATA required = DefaultProgramData;
    // The template leaves these common fields at zero, so each non-zero one has to be set here.
    required.MaxPower = MaxPowerFor(productId);
    required.PnP = 1;
    required.SelfPowered = 0;
    required.RemoteWakeup = 1;
    return required;
}

std::vector<SettingDifference> SettingDifferences(const FT_PROGRAM_DATA& stored,
                                                  const FT_PROGRAM_DATA& required) {
    std::vector<SettingDifference> differences;
    for (const Setting& s : Settings) {
        const unsigned now = s.Value(stored);
        const unsigned wanted = s.Value(required);
        if (!Same(s.Kind, now, wanted))
            differences.push_back({s.Name, Show(s.Kind, now), Show(s.Kind, wanted)});
    }
    return differences;
}

void BuildProgramData(const DeviceIdentity& identity, FT_PROGRAM_DATA& data,
                      ProgramDataBuffers& buffers) {
    // Overwrites the whole record with one whose string pointers are null, so the pointers can
    // only be set after this. They lead into the caller's buffers, which must outlive the record
    // and stay where they are.
    data = RequiredSettings(identity.ProductId);
    buffers = ProgramDataBuffers{};
    data.Manufacturer = buffers.Manufacturer;
    data.ManufacturerId = buffers.ManufacturerId;
    data.Description = buffers.Description;
    data.SerialNumber = buffers.SerialNumber;
    SetProgramDataHeader(data);
    data.VendorId = identity.VendorId;
    data.ProductId = identity.ProductId;
    // Text that does not fit is cut silently, a manufacturer of 40 characters to 31;
    // IdentityFit::Of detects that beforehand.
    CopyToBuffer(buffers.Manufacturer, identity.Manufacturer);
    CopyToBuffer(buffers.ManufacturerId, ManufacturerIdCode);
    CopyToBuffer(buffers.Description, identity.Description);
    CopyToBuffer(buffers.SerialNumber, identity.SerialNumber);
}

// The record read into needs the version-2 header: without it ReadProgramData leaves the
// extensions alone, and in a zeroed record SerNumEnableR stays 0 against the written 1, so the
// check fails. A bad checksum has the same effect.
bool StoredAsWritten(const FT_PROGRAM_DATA& written, const ProgramDataBuffers& writtenBuffers,
                     const FT_PROGRAM_DATA& read, const ProgramDataBuffers& readBuffers) {
    return written.VendorId == read.VendorId && written.ProductId == read.ProductId &&
           BufferText(writtenBuffers.Manufacturer) == BufferText(readBuffers.Manufacturer) &&
           BufferText(writtenBuffers.Description) == BufferText(readBuffers.Description) &&
           BufferText(writtenBuffers.SerialNumber) == BufferText(readBuffers.SerialNumber) &&
           SettingDifferences(read, written).empty();
}
