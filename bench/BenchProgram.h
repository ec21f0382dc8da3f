#pragma once
#include "app/TProgram.h"

// The program as start-up composes it, for a benchmark that plays the bus
// itself: nothing listens to the system's word on devices plugged in or out.
inline TProgram::Parts BenchParts() {
    TProgram::Parts parts;
    parts.ListenForChanges = false;
    return parts;
}
