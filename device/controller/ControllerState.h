#pragma once

// What the controller is doing; one at a time.
enum class ControllerState {
    Idle,
    Scanning,       // the bus is read
    Rewriting,      // a device is written and read back (F9, or station mode's)
    AwaitingReturn, // a rewritten device's port was cycled: it is awaited
    Batch,          // several devices, one after another
    Stopping,       // the program closes once the device under way is done
    Stopped,        // nothing is under way, and nothing starts any more
};
