#pragma once
#include "device/d2xx/D2xxApi.h"
#include "device/rewrite/RewriteOutcome.h"
#include "device/scan/DeviceScan.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a rewrite that was read back as written came to, once the device
// was enumerated again or could not be.
enum class ReturnVerdict {
    InOrder,     // back, running with what it holds (or never needed the cycle)
    OldSettings, // back, but its EEPROM holds the old configuration again
    NotBack,     // not back within the wait
    NotApplied,  // could not be enumerated again, or runs with the old one still
    // Another device came in its socket during the wait: it was unplugged,
    // and nothing is known of it since.
    Replaced,
    // Back, as far as its ids and serial number tell, but another device
    // with the same ones is attached and no place tells them apart: what
    // is listed may be the other one.
    Indistinct,
    // Back with its product id erased again: a counterfeit that reloads
    // product id 0 at its cycle, or a driver that erases it anew.
    ErasedAgain,
};

// Finds devices again after rewrites cycled their ports: each leaves the
// bus and comes back, enumerated with what its EEPROM holds now.  Each Look
// is one scan of the bus for all of them; the caller decides how long to
// wait and how often to look.  Devices the list had read at their places
// are not read again.
//
// Where the backend tells places, a device is back once a device with its
// ids and serial number is listed in its socket again at another address,
// or, once `settleMs` have passed, at any; at its own address at once where
// the backend saw the cycle end there (OverInPlace).  Another device in its socket means
// it was unplugged: it is not awaited any more.  Otherwise it is recognised
// by its ids and serial number, and is back once as many devices with them
// are listed as before the cycle, and it was seen away or `settleMs` have
// passed since the cycle (a cycle may take the device off the bus a while
// after the call returned: a device still listed as before may not have
// left yet, however many looks a busy bus brings about);
// where another device has them too, before the cycle or by then, what is
// listed may be the other one, and the device is told as back but not
// told apart.
class DeviceReturn {
public:
    // How long a device listed where it was before its cycle, and never
    // seen away, is taken for not yet gone: a port cycle on the vendor's
    // library takes a few seconds to take effect.
    static constexpr std::int64_t DefaultSettleMs = 5000;

    // `devices`: as listed before their rewrites, their ports cycled just
    // now; `listed`: the scan they were listed by.
    DeviceReturn(D2xxApi& d2xx, std::vector<DeviceEntry> devices, const ScanResult& listed,
                 std::int64_t settleMs = DefaultSettleMs);

    // The backend saw device `i`'s cycle end with the device at its place and
    // address: found there, it is back, with no settle time to wait.
    void OverInPlace(std::size_t i) { awaited_.at(i).OverInPlace = true; }

    // One look: each device as it is listed now, read anew, once it is back.
    const std::vector<std::optional<DeviceEntry>>& Look();
    // Whether no device is awaited any more: each one back, or replaced in
    // its socket, or back but not to be told apart from a twin.
    bool AllBack() const;
    // The verdict on the rewrite of device `i`, read back as written, its
    // port as `cycle` left it, as the looks so far found it.
    ReturnVerdict VerdictOf(std::size_t i, Reenumeration cycle) const;
    // Each device as the looks so far found it.
    const std::vector<std::optional<DeviceEntry>>& Back() const { return back_; }

    // The verdict on a rewrite read back as written: `cycle` as the rewrite
    // left it, `back` the device as a look found it (none: not back).
    static ReturnVerdict Verdict(Reenumeration cycle, const std::optional<DeviceEntry>& back);
    // A verdict that counts as a failed rewrite.
    static bool Failed(ReturnVerdict verdict) {
        return verdict == ReturnVerdict::OldSettings || verdict == ReturnVerdict::ErasedAgain;
    }
    // The waiting is over: where no place tells twins apart, a device seen
    // back with its old settings was held back as maybe a twin plugged in
    // meanwhile; with nothing better come by now, it is the device.
    void Conclude();
    // Whether device `i` was taken for back only because its cycle had had
    // its time, never seen away: a cycle that takes effect later still may
    // take it off the bus.
    bool BackBySettle(std::size_t i) const { return awaited_.at(i).BySettle; }

private:
    enum class Found { Not, Back, Replaced, Indistinct };
    struct Awaited {
        DeviceEntry Device;
        std::size_t Twins = 1; // listed with its ids and serial number, itself included
        bool SeenAway = false;
        bool OverInPlace = false;
        Found State = Found::Not;
        bool BySettle = false;
        // Back with its old settings where no place tells it from a twin
        // plugged in meanwhile: taken only when the waiting ends.
        std::optional<DeviceEntry> Candidate;
    };

    std::optional<DeviceEntry> Find(Awaited& device, const ScanResult& now) const;
    // Whether a device never seen away may be taken for back where it was.
    bool Settled() const;

    D2xxApi& d2xx_;
    std::vector<Awaited> awaited_;
    std::vector<std::optional<DeviceEntry>> back_;
    ScanResult known_; // the list without the awaited devices
    bool byPlace_;
    std::chrono::steady_clock::time_point settledAt_;
};
