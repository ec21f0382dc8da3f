#include "device/rewrite/DoProgDevice.h"

#include "device/d2xx/DeviceAccess.h"
#include "device/d2xx/HandleGuard.h"
#include "device/eeprom/Ft232rEeprom.h"
#include "device/eeprom/Ft232rRecord.h"
#include "device/family/IdentityFit.h"
#include "device/family/SerNumUSB.h"
#include "device/state/DeviceKind.h"
#include "device/texts/CoreTexts.h"

#include <cstring>
#include <stdexcept>

namespace {

// Whether nothing but zeroes follows the text in a buffer the routine
// zeroed: a library that cut a string at a zero byte may have left the
// rest of it there.
template <std::size_t N> bool EndsAtItsNul(const char (&buffer)[N]) {
    const std::size_t end = ::strnlen(buffer, N);
    for (std::size_t i = end; i < N; ++i)
        if (buffer[i] != '\0')
            return false;
    return true;
}

// Shows each message at once and keeps it for the outcome.
class ShownMessages : public MessageSink {
public:
    ShownMessages(MessageSink& user, std::vector<std::string>& kept) : user_(user), kept_(kept) {}
    void ShowMessage(const std::string& text) override {
        kept_.push_back(text);
        user_.ShowMessage(text);
    }
    void ShowNotice(const std::string& text) override {
        kept_.push_back(text);
        user_.ShowNotice(text);
    }

private:
    MessageSink& user_;
    std::vector<std::string>& kept_;
};

// One rewrite of one listed device, step by step; each step that fails
// says so once and records where the rewrite stopped.
class Rewrite {
public:
    Rewrite(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed,
            std::optional<std::uint16_t> restoreTo, bool kept = false, bool listedJustRead = false)
        : access_(d2xx), d2xx_(d2xx), messages_(messages, outcome_.Messages), listed_(listed),
          restoreTo_(restoreTo), kept_(kept), listedJustRead_(listedJustRead) {}

    RewriteOutcome Run();

private:
    FT_STATUS Fail(RewriteStep step, FT_STATUS status, const char* message);
    FT_STATUS ReadIdentityOn(FT_HANDLE handle, DeviceIdentity& identity,
                             const char** refusal = nullptr);
    FT_STATUS ReadIdentity();
    FT_STATUS LocateKept();
    bool TakeListedRead();
    bool AtPlaceRead(FT_HANDLE handle) const;
    bool IsListedDevice() const;
    bool IsDeviceRead(FT_HANDLE handle);
    FT_STATUS WriteProgramData(FT_PROGRAM_DATA& data, bool& putBack);
    FT_STATUS VerifyWritten(const FT_PROGRAM_DATA& written,
                            const ProgramDataBuffers& writtenBuffers);
    bool NeedsCycle() const;
    Reenumeration CyclePort(FT_HANDLE handle);

    DeviceAccess access_;
    D2xxApi& d2xx_;
    RewriteOutcome outcome_;
    ShownMessages messages_;
    const DeviceEntry& listed_;
    // A restore: the product id written in place of the erased one.
    std::optional<std::uint16_t> restoreTo_;
    // Finishing a write cut short with the identity the list kept from
    // before it: the device's own words no longer tell it.
    bool kept_;
    bool listedJustRead_;
    DeviceIdentity identity_; // as read
    DeviceIdentity written_;  // as written: the product id restored, if so
    DevicePlace placeRead_;   // where it was read; empty where places are not told
    std::string portRead_;    // its serial port then, where that is what tells twins apart
};

FT_STATUS Rewrite::Fail(RewriteStep step, FT_STATUS status, const char* message) {
    outcome_.FailedStep = step;
    outcome_.Status = status;
    if (message != nullptr)
        messages_.ShowMessage(message);
    return status;
}

// The identity of the device on an open handle, its strings whole where
// the backend reads them so.  Whether it can be written back (IdentityFit)
// is for the caller to decide, once it knows the device is the one it
// means.
//
// Where the backend cannot tell whether it cut a string (the vendor's
// library), what it left in the zeroed buffers tells some cuts: bytes after
// the first NUL.  A family serial number is 8 characters long, and one that
// is not cannot be told from one cut at a zero byte: it is refused too, as
// a read that did not give the identity whole.  `refusal` then says why,
// for the user.
FT_STATUS Rewrite::ReadIdentityOn(FT_HANDLE handle, DeviceIdentity& identity,
                                  const char** refusal) {
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    // No header: only the identifiers and strings are wanted back.
    PrepareProgramData(data, buffers);
    const FT_STATUS status = d2xx_.FT_EE_Read(handle, &data);
    if (status != FT_OK)
        return status;
    // A write cut short, which the vendor's library shows as the chip's
    // defaults, read from the chip's own words: its strings are whole.
    if (auto cutShort = access_.ReadCutShortWrite(handle, data, buffers)) {
        identity = std::move(*cutShort);
        return FT_OK;
    }
    identity = access_.IdentityRead(handle, data, buffers);
    if (access_.TellsWholeStrings())
        return FT_OK;
    const auto refuse = [refusal](const char* why) {
        if (refusal != nullptr)
            *refusal = why;
        return FT_EEPROM_READ_FAILED;
    };
    const bool family =
        IsSupportedDevice(identity.VendorId, identity.ProductId) ||
        (identity.VendorId == SupportedVendorId && identity.ProductId == ErasedProductId);
    if (!EndsAtItsNul(buffers.SerialNumber) ||
        (family && identity.SerialNumber.size() != FamilySerialLength))
        return refuse(ProgramMessages::SerialNotWhole);
    if (!EndsAtItsNul(buffers.Manufacturer) || !EndsAtItsNul(buffers.Description))
        return refuse(ProgramMessages::StringsNotWhole);
    return FT_OK;
}

// The device at the listed index, where the list found it: its identity is
// the one the list kept, as its words are damaged.
FT_STATUS Rewrite::LocateKept() {
    HandleGuard device(d2xx_);
    const FT_STATUS status = device.Open(listed_.DeviceIndex);
    if (status != FT_OK)
        return Fail(RewriteStep::OpenForRead, status, ProgramMessages::OpenForRead);
    placeRead_ = access_.PlaceOf(device.Handle());
    identity_ = {listed_.VendorId, listed_.ProductId, listed_.Manufacturer, listed_.Description,
                 listed_.SerialNumber};
    return FT_OK;
}

FT_STATUS Rewrite::ReadIdentity() {
    HandleGuard device(d2xx_);
    FT_STATUS status = device.Open(listed_.DeviceIndex);
    if (status != FT_OK)
        return Fail(RewriteStep::OpenForRead, status, ProgramMessages::OpenForRead);
    placeRead_ = access_.PlaceOf(device.Handle());
    // Where no place is told, the serial port tells twins apart: asked only
    // where the list knew one to compare with.
    if (!access_.TellsPlaces() && !listed_.Port.empty())
        portRead_ = access_.SerialPortOf(device.Handle());
    const char* refusal = nullptr;
    status = ReadIdentityOn(device.Handle(), identity_, &refusal);
    if (status != FT_OK) {
        device.Close();
        return Fail(RewriteStep::Read, status,
                    refusal != nullptr ? refusal : ProgramMessages::Read);
    }
    return FT_OK;
}

// The list's read of moments ago as the rewrite's first, where it can
// stand for one: strings read whole, and a place with the device's
// address, which a device plugged in since would not have.  Only the
// write's handle is then opened, and checked as always (IsDeviceRead).
bool Rewrite::TakeListedRead() {
    if (!listedJustRead_ || !access_.TellsWholeStrings() || !listed_.Place.TellsReplug())
        return false;
    identity_ = {listed_.VendorId, listed_.ProductId, listed_.Manufacturer, listed_.Description,
                 listed_.SerialNumber};
    placeRead_ = listed_.Place;
    return true;
}

// Whether the device on the handle is at the place the rewrite read its
// device at; where the backend cannot tell places, nothing to compare.
bool Rewrite::AtPlaceRead(FT_HANDLE handle) const {
    return !access_.TellsPlaces() || access_.PlaceOf(handle) == placeRead_;
}

// Whether the device read is the one the list row was made from: its ids
// and serial number, and its place where the backend tells places, else
// its serial port where the list knew one and the system tells one now.
bool Rewrite::IsListedDevice() const {
    return identity_.VendorId == listed_.VendorId && identity_.ProductId == listed_.ProductId &&
           identity_.SerialNumber == listed_.SerialNumber &&
           (access_.TellsPlaces()
                ? placeRead_ == listed_.Place
                : listed_.Port.empty() || portRead_.empty() || portRead_ == listed_.Port);
}

// Whether the device on the write's handle is the one whose identity was
// read: the index names whatever device has that place now, another one
// once a device was plugged in or out in between.  Where the backend can
// tell places, the device must be at the place it was read at: two
// devices can carry the same identity.  The ids, serial number and
// description the library reports settle the rest where they all match
// (an empty serial number tells nothing).  Otherwise (no such call, or
// another answer, as from a chip whose EEPROM does not check out and which
// enumerated with the defaults) the identity on the handle is read and
// must match whole.
bool Rewrite::IsDeviceRead(FT_HANDLE handle) {
    if (!AtPlaceRead(handle))
        return false;
    // Its words hold no identity to compare: where it is, at the address it
    // was found at, is all that tells it, and the list kept it by that.
    if (kept_)
        return true;
    FT_DEVICE type = 0;
    DWORD id = 0;
    char serial[DeviceInfoSerialSize] = {};
    char description[DeviceInfoDescriptionSize] = {};
    if (!identity_.SerialNumber.empty() &&
        d2xx_.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) == FT_OK &&
        id == (static_cast<DWORD>(identity_.VendorId) << 16 | identity_.ProductId) &&
        BufferText(serial) == identity_.SerialNumber &&
        BufferText(description) == identity_.Description)
        return true;
    DeviceIdentity now;
    return ReadIdentityOn(handle, now) == FT_OK && now == identity_;
}

// A write the backend refused before its first word: the device could not
// be had for writing (an interface it could not claim, a preparation the
// chip did not take, the device gone before the first word), so nothing
// was written.
bool RefusedBeforeWriting(FT_STATUS status) {
    return status == FT_DEVICE_NOT_OPENED || status == FT_DEVICE_NOT_OPENED_FOR_WRITE;
}

// `putBack` tells whether the backend could leave the device as it found
// it, which it says in the close's status.  A message waits for the close:
// while it is shown, the program runs events that may scan the devices,
// and a device held by the write would count as held by another program.
FT_STATUS Rewrite::WriteProgramData(FT_PROGRAM_DATA& data, bool& putBack) {
    HandleGuard device(d2xx_);
    FT_STATUS status = device.Open(listed_.DeviceIndex);
    if (status != FT_OK)
        return Fail(RewriteStep::OpenForWrite, status, ProgramMessages::OpenForWrite);
    if (!IsDeviceRead(device.Handle())) {
        device.Close();
        return Fail(RewriteStep::CheckDevice, StaleDeviceStatus, ProgramMessages::StaleList);
    }
    status = d2xx_.FT_EE_Program(device.Handle(), &data);
    const bool refused = status != FT_OK && RefusedBeforeWriting(status);
    outcome_.ReachedChip = !refused;
    putBack = device.Close() == FT_OK;
    if (refused)
        return Fail(RewriteStep::OpenForWrite, status, ProgramMessages::OpenForWrite);
    if (status != FT_OK)
        return Fail(RewriteStep::Write, status, ProgramMessages::WritePartly);
    return FT_OK;
}

// A library's success only says the write was sent: some chips acknowledge
// writes and keep nothing, or keep them wrong.  Only the device read back
// in a fresh open shows what it holds.
FT_STATUS Rewrite::VerifyWritten(const FT_PROGRAM_DATA& written,
                                 const ProgramDataBuffers& writtenBuffers) {
    FT_PROGRAM_DATA read;
    ProgramDataBuffers readBuffers;
    PrepareProgramData(read, readBuffers);
    // With the header the library fills in the FT232R options too.
    SetProgramDataHeader(read);
    HandleGuard device(d2xx_);
    // Another device at the index by now tells nothing of this one.
    bool readBack = device.Open(listed_.DeviceIndex) == FT_OK && AtPlaceRead(device.Handle()) &&
                    d2xx_.FT_EE_Read(device.Handle(), &read) == FT_OK;
    // Where the backend tells no places, the index may name a device plugged
    // in since the write: one with another identity tells nothing of this
    // one's chip, and must not be taken for it.
    if (readBack && !access_.TellsPlaces())
        readBack = read.VendorId == written_.VendorId && read.ProductId == written_.ProductId &&
                   BufferText(readBuffers.SerialNumber) == written_.SerialNumber &&
                   BufferText(readBuffers.Description) == written_.Description;
    if (!readBack) {
        device.Close();
        return Fail(RewriteStep::Verify, UnverifiedWriteStatus, ProgramMessages::VerifyRead);
    }
    if (!StoredAsWritten(written, writtenBuffers, read, readBuffers)) {
        device.Close();
        return Fail(RewriteStep::Verify, UnverifiedWriteStatus, ProgramMessages::VerifyMismatch);
    }
    // The chip runs with its old configuration until it is enumerated
    // again.  The cycle goes to this handle, the device just proven to hold
    // the write, never to whatever a fresh open by index would find.
    if (NeedsCycle()) {
        outcome_.Cycle = CyclePort(device.Handle());
        outcome_.CycleOverInPlace =
            outcome_.Cycle == Reenumeration::Started && access_.CycleOverInPlace(device.Handle());
    }
    // What the list is to show of it until it is read again: stored as
    // written, and, where it needed to enumerate again and could not be
    // made to, running as it was enumerated.
    DeviceState after =
        StateOf(read, access_.ReadChecksumBad(device.Handle()), IdentityFit::Of(written_));
    if (!after.ChecksumBad &&
        (outcome_.Cycle == Reenumeration::NotSupported || outcome_.Cycle == Reenumeration::Failed))
        after.RunningDifferences =
            RunningDifferencesOf(read, written_.Description, written_.SerialNumber,
                                 access_.RunningConfigOf(device.Handle()));
    outcome_.StateAfter = std::move(after);
    return FT_OK;
}

// A device that held the configuration before and ran with it is left alone;
// a restored one runs with its product id only once enumerated again.
bool Rewrite::NeedsCycle() const {
    return restoreTo_ || listed_.State.NeedsRewrite() || listed_.State.NeedsReplug();
}

Reenumeration Rewrite::CyclePort(FT_HANDLE handle) {
    const FT_STATUS status = d2xx_.FT_CyclePort(handle);
    if (status == FT_OK)
        return Reenumeration::Started;
    return status == FT_NOT_SUPPORTED ? Reenumeration::NotSupported : Reenumeration::Failed;
}

RewriteOutcome Rewrite::Run() {
    if (const char* refusal = RefusalOf(listed_, restoreTo_, kept_)) {
        Fail(RewriteStep::Refused, FT_DEVICE_NOT_OPENED, refusal);
        return outcome_;
    }
    if (kept_ ? LocateKept() != FT_OK : !TakeListedRead() && ReadIdentity() != FT_OK)
        return outcome_;

    // An index from a stale list can name another device now: another
    // maker's, which the family's configuration would ruin, or another
    // family device, which the user did not choose.  A restore's device
    // must still read product id 0: the listed one, erased as listed.
    const bool family = restoreTo_ ? identity_.VendorId == SupportedVendorId &&
                                         identity_.ProductId == ErasedProductId
                                   : IsSupportedDevice(identity_.VendorId, identity_.ProductId);
    if (!family || !IsListedDevice()) {
        Fail(RewriteStep::CheckDevice, StaleDeviceStatus, ProgramMessages::StaleList);
        return outcome_;
    }
    // Only now, with the device known to be the listed one: an identity the
    // record or the chip cannot take whole would come back shortened for
    // good.  Where the backend reads strings whole this is what the list's
    // state already said.
    if (!IdentityFit::Of(identity_).Writable()) {
        Fail(RewriteStep::Unwritable, UnwritableIdentityStatus, ProgramMessages::Unwritable);
        return outcome_;
    }

    written_ = identity_;
    if (restoreTo_)
        written_.ProductId = *restoreTo_;
    FT_PROGRAM_DATA data;
    ProgramDataBuffers buffers;
    BuildProgramData(written_, data, buffers);
    bool putBack = true;
    if (WriteProgramData(data, putBack) != FT_OK) {
        // Part of the write may have gone in: what it was writing, so that
        // the device can be told again by its words and finished.
        if (outcome_.FailedStep == RewriteStep::Write) {
            outcome_.CutIdentity = written_;
            try {
                outcome_.CutWords = MakeFt232rImage(ConfigFromProgramData(data));
            } catch (const std::invalid_argument&) {
            }
        }
        return outcome_;
    }
    if (VerifyWritten(data, buffers) != FT_OK)
        return outcome_;
    // The EEPROM holds what it should; the chip keeps the write's settings
    // until it is plugged in again.
    // (A port cycle resets the chip, the latency timer with it.)
    if (!putBack && outcome_.Cycle != Reenumeration::Started)
        messages_.ShowNotice(ProgramMessages::Replug);
    return outcome_;
}

} // namespace

const char* RefusalOf(const DeviceEntry& listed, std::optional<std::uint16_t> restoreTo,
                      bool kept) {
    const DeviceKind kind = KindOf(listed.State);
    if (kind == DeviceKind::HeldElsewhere)
        return ProgramMessages::HeldElsewhere;
    if (kind == DeviceKind::NoAccess)
        return ProgramMessages::NoAccess;
    // The identity kept from before a write cut short is written only where
    // the user asked for it, having seen it, and only to such a device,
    // found at its place.
    if (kept)
        return kind == DeviceKind::WriteCutShort && !listed.Place.empty()
                   ? nullptr
                   : ProgramMessages::NothingToFinish;
    if (kind == DeviceKind::WriteCutShort)
        return ProgramMessages::WriteCutShort;
    if (!restoreTo)
        return kind == DeviceKind::ProductErased ? ProgramMessages::ProductErased : nullptr;
    if (kind != DeviceKind::ProductErased)
        return ProgramMessages::ProductNotErased;
    if (!IsSupportedDevice(SupportedVendorId, *restoreTo))
        return ProgramMessages::NotFamilyProduct;
    return nullptr;
}

RewriteOutcome RefuseDevice(MessageSink& messages, const char* message) {
    RewriteOutcome outcome;
    outcome.FailedStep = RewriteStep::Refused;
    outcome.Status = StaleDeviceStatus;
    outcome.Messages.emplace_back(message);
    messages.ShowMessage(message);
    return outcome;
}

RewriteOutcome FinishCutWrite(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed) {
    return Rewrite(d2xx, messages, listed, std::nullopt, true).Run();
}

RewriteOutcome RewriteDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed,
                             bool listedJustRead) {
    return Rewrite(d2xx, messages, listed, std::nullopt, false, listedJustRead).Run();
}

RewriteOutcome RestoreDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed,
                             std::uint16_t productId) {
    return Rewrite(d2xx, messages, listed, productId).Run();
}

FT_STATUS ProgramDevice(D2xxApi& d2xx, MessageSink& messages, const DeviceEntry& listed) {
    return RewriteDevice(d2xx, messages, listed).Status;
}
