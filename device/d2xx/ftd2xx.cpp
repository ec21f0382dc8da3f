/*
 * Zeroes and wires up an FT_PROGRAM_DATA record for a library call and recognises its version-2
 * header; preparing wipes the whole record, so the header must be set afterwards.
 */
#include "device/d2xx/ftd2xx.h"

void PrepareProgramData(FT_PROGRAM_DATA& data, ProgramDataBuffers& buffers) {
    std::memset(&data, 0, sizeof data);
    data.Manufacturer = buffers.Manufacturer;
    data.ManufacturerId = buffers.ManufacturerId;
    data.Description = buffers.Description;
    data.SerialNumber = buffers.SerialNumber;
    std::memset(&buffers, 0, sizeof buffers);
}

void SetProgramDataHeader(FT_PROGRAM_DATA& data) {
    data.Signature1 = ProgramDataSignature1;
    data.Signature2 = ProgramDataSignature2;
    data.Version = ProgramDataVersion;
}

bool HasVersion2Header(const FT_PROGRAM_DATA& data) {
    // Later versions pass as well: 3 counts, 1 does not.
    return data.Signature1 == ProgramDataSignature1 && data.Signature2 == ProgramDataSignature2 &&
           data.Version >= ProgramDataVersion;
}
