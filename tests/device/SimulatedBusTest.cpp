#include "device/backends/SimulatedBus.h"
#include "device/backends/DemoBus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

// Its strings are at the FT232R's limit of 46 characters together.
SimulatedDevice Sample() {
    // The lengths are 39 + 4 + 3 = 46. Cbus0 and InvertRI are set to non-zero values so that a
    // read which skips them can be told from one that fills them.
    DeviceConfig c = MakeDeviceConfig(0x0403, 0xE378, std::string(39, 'M'), "Desc", "SER");
    c.Data.Cbus0 = 7;
    c.Data.InvertRI = 1;
    return MakeSimulatedDevice(c);
}

TEST(SimulatedBusTest, ReadTouchesExtensionsOnlyWithVersion2Header) {
    SimulatedBus bus;
    bus.Add(Sample());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(bus.FT_Open(0, &h), FT_OK);

    for (bool header : {false, true}) {
        FT_PROGRAM_DATA data;
        ProgramDataBuffers buffers;
        PrepareProgramData(data, buffers);
        if (header)
            SetProgramDataHeader(data);
        // Set after PrepareProgramData, which would zero it: 0x55 still there means the read left
        // the field alone.
        data.Cbus0 = 0x55;
        ASSERT_EQ(bus.FT_EE_Read(h, &data), FT_OK);
        EXPECT_EQ(data.ProductId, 0xE378);
        EXPECT_EQ(data.Cbus0, header ? 7 : 0x55);
        EXPECT_EQ(data.InvertRI, header ? 1 : 0);
        // 39 characters stored, 31 fit the caller's 32-byte buffer.
        EXPECT_EQ(std::string(buffers.Manufacturer), std::string(31, 'M'));
        EXPECT_STREQ(buffers.Description, "Desc");
    }
    bus.FT_Close(h);
}

TEST(SimulatedBusTest, ProgramWithoutHeaderKeepsStoredExtensions) {
    SimulatedBus bus;
    bus.Add(Sample());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(bus.FT_Open(0, &h), FT_OK);
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    PrepareProgramData(data, buffers);
    data.VendorId = 0x0403;
    data.ProductId = 0xE3B0;
    // Sent without the header, so the stored 7 has to survive it.
    data.Cbus0 = 1;
    std::strcpy(buffers.Description, "New");
    ASSERT_EQ(bus.FT_EE_Program(h, &data), FT_OK);
    bus.FT_Close(h);

    EXPECT_EQ(bus.Config(0).Data.ProductId, 0xE3B0);
    EXPECT_EQ(bus.Config(0).Data.Cbus0, 7);
    EXPECT_EQ(bus.Config(0).Description, "New");
    ASSERT_EQ(bus.Programmed().size(), 1u);
    // The log keeps the 1 that was asked for, though the image kept 7. Its string pointer is null,
    // so it does not point into the caller's buffers.
    EXPECT_EQ(bus.Programmed()[0].Data.Cbus0, 1);
    EXPECT_EQ(bus.Programmed()[0].Data.Description, nullptr);
}

TEST(SimulatedBusTest, CountsHandlesAndUnknownCloses) {
    SimulatedBus bus;
    bus.Add(Sample());
    FT_HANDLE a = nullptr, b = nullptr;
    ASSERT_EQ(bus.FT_Open(0, &a), FT_OK);
    ASSERT_EQ(bus.FT_Open(0, &b), FT_OK);
    // Two opens of one device give two handles, and each needs its own close.
    EXPECT_NE(a, b);
    EXPECT_EQ(bus.OpenHandles(), 2);
    bus.FT_Close(a);
    // The repeated close raises UnknownCloses but not the count of proper ones: OpenHandles stays
    // at 1, for b.
    EXPECT_EQ(bus.FT_Close(a), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.UnknownCloses(), 1);
    EXPECT_EQ(bus.OpenHandles(), 1);
    bus.FT_Close(b);
    EXPECT_EQ(bus.OpenHandles(), 0);
    FT_PROGRAM_DATA data{};
    EXPECT_EQ(bus.FT_EE_Read(a, &data), FT_INVALID_HANDLE);
}

TEST(SimulatedBusTest, FailsOnDemandAndOnUnplug) {
    SimulatedBus bus;
    bus.Add(Sample());
    DWORD count = 99;
    bus.SetListStatus(FT_IO_ERROR);
    EXPECT_EQ(bus.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_IO_ERROR);
    // A failed call leaves the caller's count alone; 99 cannot come from a bus with one device.
    EXPECT_EQ(count, 99u);
    bus.SetListStatus(FT_OK);
    EXPECT_EQ(bus.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 1u);

    FT_HANDLE h = nullptr;
    // With one device only index 0 exists, so 1 is already past the end.
    EXPECT_EQ(bus.FT_Open(1, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.FT_Open(-1, &h), FT_DEVICE_NOT_FOUND);
    bus.Device(0).OpenStatus = FT_DEVICE_NOT_OPENED;
    EXPECT_EQ(bus.FT_Open(0, &h), FT_DEVICE_NOT_OPENED);
    bus.Device(0).OpenStatus = FT_OK;

    ASSERT_EQ(bus.FT_Open(0, &h), FT_OK);
    // Unplugging does not end the handle: reads through it fail, but closing it still succeeds and
    // brings the count back to 0.
    bus.Remove(0);
    FT_PROGRAM_DATA data{};
    EXPECT_EQ(bus.FT_EE_Read(h, &data), FT_IO_ERROR);
    EXPECT_EQ(bus.FT_Close(h), FT_OK);
    EXPECT_EQ(bus.OpenHandles(), 0);
}

TEST(SimulatedBusTest, DemoBusHasFamilyForeignAndBusyDevices) {
    auto bus = MakeDemoBus();
    ASSERT_EQ(bus->Size(), 4u);
    // IsSupportedDevice refuses this product, so the bus offers a device from outside the family.
    EXPECT_EQ(bus->Config(1).Data.ProductId, 0x6001);
    EXPECT_NE(bus->Config(0).Data.ProductId, bus->Config(2).Data.ProductId);
    EXPECT_NE(bus->Device(3).OpenStatus, FT_OK);
}

TEST(SimulatedBusTest, BlankAndCorruptEepromsFailTheRead) {
    SimulatedBus bus;
    SimulatedDevice blank;
    blank.Eeprom.fill(0xFF);
    bus.Add(blank);
    SimulatedDevice corrupt = Sample();
    corrupt.Eeprom[0x11] = 0x7E; // the description runs into the checksum
    bus.Add(corrupt);
    SimulatedDevice damaged = Sample();
    damaged.Eeprom[0x7E] ^= 0x01; // checksum wrong, strings whole: still read
    bus.Add(damaged);

    // In the order the devices were added: blank, corrupt, damaged.
    const FT_STATUS expected[] = {FT_EEPROM_NOT_PROGRAMMED, FT_EEPROM_READ_FAILED, FT_OK};
    for (int i = 0; i < 3; ++i) {
        FT_HANDLE h = nullptr;
        ASSERT_EQ(bus.FT_Open(i, &h), FT_OK);
        FT_PROGRAM_DATA data;
        ProgramDataBuffers buffers;
        PrepareProgramData(data, buffers);
        SetProgramDataHeader(data);
        EXPECT_EQ(bus.FT_EE_Read(h, &data), expected[i]) << i;
        if (expected[i] != FT_OK) {
            // PrepareProgramData left zeroes here, so a zero now shows that the failed read wrote
            // nothing.
            EXPECT_EQ(data.VendorId, 0) << "the record stays untouched";
            EXPECT_EQ(buffers.Manufacturer[0], '\0');
        } else {
            EXPECT_EQ(data.ProductId, 0xE378);
            EXPECT_STREQ(buffers.Description, "Desc");
        }
        bus.FT_Close(h);
    }
    // Config has to decode the image too, and reports the blank one by throwing, not by a status.
    EXPECT_THROW(bus.Config(0), std::runtime_error);
}

TEST(SimulatedBusTest, ProgramRefusesWhatDoesNotFitAndLeavesTheImage) {
    SimulatedBus bus;
    bus.Add(Sample());
    const Ft232rImage before = bus.Device(0).Eeprom;
    FT_HANDLE h = nullptr;
    ASSERT_EQ(bus.FT_Open(0, &h), FT_OK);

    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    PrepareProgramData(data, buffers);
    SetProgramDataHeader(data);
    std::strcpy(buffers.Manufacturer, "Korvel");
    // 6 + 39 + 8 = 53 characters, over the limit of 46, although each string fits its own buffer.
    std::strcpy(buffers.Description, "A description that together is too long");
    std::strcpy(buffers.SerialNumber, "12345678");
    EXPECT_EQ(bus.FT_EE_Program(h, &data), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.Device(0).Eeprom, before);

    // A serial number that fills its buffer without a NUL is not cut short.
    std::strcpy(buffers.Description, "D");
    // 6 + 1 + 16 = 23 characters would fit together, so only the missing NUL can cause the
    // refusal.
    std::memset(buffers.SerialNumber, '7', sizeof buffers.SerialNumber);
    EXPECT_EQ(bus.FT_EE_Program(h, &data), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.Device(0).Eeprom, before);

    std::strcpy(buffers.SerialNumber, "12345678");
    // The strings are now terminated and 15 characters in all, which leaves the CBUS value as the
    // one reason to refuse.
    data.Cbus2 = 0x0D;
    EXPECT_EQ(bus.FT_EE_Program(h, &data), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.Device(0).Eeprom, before);

    data.Cbus2 = FT_232R_CBUS_SLEEP;
    EXPECT_EQ(bus.FT_EE_Program(h, &data), FT_OK);
    EXPECT_EQ(bus.Config(0).Description, "D");
    EXPECT_EQ(bus.Config(0).Data.Cbus2, FT_232R_CBUS_SLEEP);
    bus.FT_Close(h);
}

// Reading a blank image fails, but opening the device and programming it do not depend on a
// readable one; afterwards Config can decode it.
TEST(SimulatedBusTest, ABlankDeviceCanBeProgrammed) {
    SimulatedBus bus;
    SimulatedDevice blank;
    blank.Eeprom.fill(0xFF);
    bus.Add(blank);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(bus.FT_Open(0, &h), FT_OK);
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    PrepareProgramData(data, buffers);
    SetProgramDataHeader(data);
    data.VendorId = 0x0403;
    data.ProductId = 0xE378;
    std::strcpy(buffers.Manufacturer, "Korvel");
    std::strcpy(buffers.Description, "K-Link");
    std::strcpy(buffers.SerialNumber, "KV12");
    ASSERT_EQ(bus.FT_EE_Program(h, &data), FT_OK);
    bus.FT_Close(h);
    EXPECT_EQ(bus.Config(0).Data.ProductId, 0xE378);
    EXPECT_EQ(bus.Config(0).SerialNumber, "KV12");
}

// A bus left running keeps only its latest calls, each still under the
// index it was logged at, so that a test's "since then" keeps its meaning.
TEST(SimulatedBusTest, ItsLogKeepsTheLatestCallsUnderRisingIndexes) {
    SimulatedBus bus;
    DWORD count = 0;
    const std::size_t calls = SimulatedBus::KeptCalls + 10;
    for (std::size_t i = 0; i < calls; ++i)
        bus.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    FT_HANDLE h = nullptr;
    EXPECT_EQ(bus.FT_Open(0, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.Calls().size(), calls + 1);
    EXPECT_EQ(bus.Calls().FirstKept(), 11u);
    EXPECT_EQ(bus.Calls()[calls].Name, "FT_Open");
    EXPECT_EQ(bus.Calls()[calls - 1].Name, "FT_ListDevices");
    EXPECT_THROW(bus.Calls()[10], std::out_of_range);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(bus.Calls().begin(), bus.Calls().end())),
              SimulatedBus::KeptCalls);
    bus.ClearCalls();
    EXPECT_TRUE(bus.Calls().empty());
}

} // namespace
