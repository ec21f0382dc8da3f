#include "device/DeviceState.h"

#include "device/DoProgDevice.h"

#include <iterator>
#include <string>

namespace {

// How a setting's value reads in the row's details.
enum class Shown { Flag, Milliamps, Number, Cbus, Driver };

struct Setting {
    const char* Name;
    unsigned (*Value)(const FT_PROGRAM_DATA&);
    Shown Kind;
};

template <auto Field> unsigned ValueOf(const FT_PROGRAM_DATA& data) {
    return data.*Field;
}

// Every setting a rewrite fixes that an FT232R keeps, in the record's order.
constexpr Setting Settings[] = {
    {"Потребляемый ток", &ValueOf<&FT_PROGRAM_DATA::MaxPower>, Shown::Milliamps},
    {"Собственное питание", &ValueOf<&FT_PROGRAM_DATA::SelfPowered>, Shown::Flag},
    {"Пробуждение по USB", &ValueOf<&FT_PROGRAM_DATA::RemoteWakeup>, Shown::Flag},
    {"Внешний генератор", &ValueOf<&FT_PROGRAM_DATA::UseExtOsc>, Shown::Flag},
    {"Усиленные выходы", &ValueOf<&FT_PROGRAM_DATA::HighDriveIOs>, Shown::Flag},
    {"Размер конечной точки USB", &ValueOf<&FT_PROGRAM_DATA::EndpointSize>, Shown::Number},
    {"Подтяжка выводов в режиме сна", &ValueOf<&FT_PROGRAM_DATA::PullDownEnableR>, Shown::Flag},
    {"Сообщать серийный номер", &ValueOf<&FT_PROGRAM_DATA::SerNumEnableR>, Shown::Flag},
    {"Инверсия TXD", &ValueOf<&FT_PROGRAM_DATA::InvertTXD>, Shown::Flag},
    {"Инверсия RXD", &ValueOf<&FT_PROGRAM_DATA::InvertRXD>, Shown::Flag},
    {"Инверсия RTS", &ValueOf<&FT_PROGRAM_DATA::InvertRTS>, Shown::Flag},
    {"Инверсия CTS", &ValueOf<&FT_PROGRAM_DATA::InvertCTS>, Shown::Flag},
    {"Инверсия DTR", &ValueOf<&FT_PROGRAM_DATA::InvertDTR>, Shown::Flag},
    {"Инверсия DSR", &ValueOf<&FT_PROGRAM_DATA::InvertDSR>, Shown::Flag},
    {"Инверсия DCD", &ValueOf<&FT_PROGRAM_DATA::InvertDCD>, Shown::Flag},
    {"Инверсия RI", &ValueOf<&FT_PROGRAM_DATA::InvertRI>, Shown::Flag},
    {"CBUS0", &ValueOf<&FT_PROGRAM_DATA::Cbus0>, Shown::Cbus},
    {"CBUS1", &ValueOf<&FT_PROGRAM_DATA::Cbus1>, Shown::Cbus},
    {"CBUS2", &ValueOf<&FT_PROGRAM_DATA::Cbus2>, Shown::Cbus},
    {"CBUS3", &ValueOf<&FT_PROGRAM_DATA::Cbus3>, Shown::Cbus},
    {"CBUS4", &ValueOf<&FT_PROGRAM_DATA::Cbus4>, Shown::Cbus},
    {"Драйвер", &ValueOf<&FT_PROGRAM_DATA::RIsD2XX>, Shown::Driver},
};

// The record documents the flags as "non-zero if set": a library may hand
// back any non-zero value for one it stored as 1.
bool Same(Shown kind, unsigned a, unsigned b) {
    return kind == Shown::Flag || kind == Shown::Driver ? (a != 0) == (b != 0) : a == b;
}

std::string Show(Shown kind, unsigned value) {
    static const char* const cbus[] = {"TXDEN",  "PWRON",      "RXLED",     "TXLED", "TXRXLED",
                                       "SLEEP",  "CLK48",      "CLK24",     "CLK12", "CLK6",
                                       "IOMODE", "BITBANG_WR", "BITBANG_RD"};
    switch (kind) {
    case Shown::Flag:
        return value != 0 ? "да" : "нет";
    case Shown::Milliamps:
        return std::to_string(value) + " мА";
    case Shown::Cbus:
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

FT_PROGRAM_DATA RequiredSettings(std::uint16_t productId) {
    // What the rewrite writes besides the identity: the template's options,
    // the product's power figure, bus-powered with wake-up on.
    FT_PROGRAM_DATA required = DefaultProgramData;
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

DeviceState StateOf(const FT_PROGRAM_DATA& stored, bool checksumBad) {
    DeviceState state;
    state.ChecksumBad = checksumBad;
    if (!checksumBad)
        state.Differences = SettingDifferences(stored, RequiredSettings(stored.ProductId));
    return state;
}

bool StoredAsWritten(const FT_PROGRAM_DATA& written, const ProgramDataBuffers& writtenBuffers,
                     const FT_PROGRAM_DATA& read, const ProgramDataBuffers& readBuffers) {
    return written.VendorId == read.VendorId && written.ProductId == read.ProductId &&
           BufferText(writtenBuffers.Manufacturer) == BufferText(readBuffers.Manufacturer) &&
           BufferText(writtenBuffers.Description) == BufferText(readBuffers.Description) &&
           BufferText(writtenBuffers.SerialNumber) == BufferText(readBuffers.SerialNumber) &&
           SettingDifferences(read, written).empty();
}
