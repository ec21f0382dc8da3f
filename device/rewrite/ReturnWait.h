#pragma once
#include <cstdint>

// How a flow waits between looks for a device away after its port cycle,
// without knowing whose thread it waits on.  The wait ends early when
// devices may have changed (worth a look at once).
class ReturnWait {
public:
    virtual ~ReturnWait() = default;
    // Sleeps up to `ms`, less when woken.  False when the caller is to stop
    // waiting altogether (the program closes): the device counts as not back.
    virtual bool Wait(std::int64_t ms) = 0;
    // Sleeps `ms` whatever word comes meanwhile; a word in that time ends
    // the next Wait at once.  False, at once, when the caller is to stop.
    virtual bool Pause(std::int64_t ms) = 0;
};
