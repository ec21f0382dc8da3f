#pragma once
#include "device/eeprom/Ft232rEeprom.h"

// The D2XX record's view of an FT232R EEPROM image: what FT_EE_Read answers
// for a device holding an image, and what FT_EE_Program makes of a record.
// Every backend that reaches the raw image (the simulated bus, libusb)
// goes through these, so one codec decides what an image means.
//
// Strings pass through the caller's buffers, whose sizes are the ones every
// caller of the library has always supplied (ProgramDataBuffers): a string
// read is cut to fit its buffer, and a string to write must end within it.

// Fills the record from the image: the fields before the extensions always,
// the extensions only when the record has the version-2 header, and every
// string whose pointer is not null.  An image whose checksum fails but whose
// string descriptors are whole, as a rewrite stopped half-way leaves it,
// gives its ids and strings only, the rest of the record untouched.
// FT_EEPROM_NOT_PROGRAMMED for a blank image,
// FT_EEPROM_READ_FAILED for one whose strings do not decode; the record is
// untouched then.
FT_STATUS ReadProgramData(const Ft232rImage& image, FT_PROGRAM_DATA& data);

// What FT_GetDeviceInfo answers for a device holding the image: an FT232R,
// its ids ((vendor << 16) | product), its serial number and description
// in buffers of DeviceInfoSerialSize and DeviceInfoDescriptionSize bytes.
// Null pointers are passed over.  The statuses of ReadProgramData.
FT_STATUS ReadDeviceInfo(const Ft232rImage& image, FT_DEVICE* type, DWORD* id, char* serialNumber,
                         char* description);

// Writes the record into the image (read-modify-write): the FT232R options
// only when the record has the version-2 header.  FT_INVALID_PARAMETER, with
// the image untouched, when the record does not fit the chip: strings too
// long or not ending within their buffers, a power or CBUS value out of range.
FT_STATUS ProgramImage(const FT_PROGRAM_DATA& data, Ft232rImage& image);

// The record with its strings copied out (each cut to its buffer size) and
// its string pointers null: what a program call was handed.
DeviceConfig ConfigFromProgramData(const FT_PROGRAM_DATA& data);
