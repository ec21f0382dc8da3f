#pragma once
#include "tests/usbstandin/StandInUsb.h"

#include <cstddef>

// The control transfers a stand-in chip received, by kind: EEPROM word
// reads (0x90), EEPROM word writes (0x91), and every other request.
struct TransferTally {
    std::size_t Reads = 0;
    std::size_t Writes = 0;
    std::size_t Others = 0;
    std::size_t Total() const { return Reads + Writes + Others; }
};

inline TransferTally TallyOf(const StandInUsb::Device& d) {
    TransferTally t;
    for (const auto& transfer : d.Transfers) {
        if (transfer.Request == 0x90)
            ++t.Reads;
        else if (transfer.Request == 0x91)
            ++t.Writes;
        else
            ++t.Others;
    }
    return t;
}
