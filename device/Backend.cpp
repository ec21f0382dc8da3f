/*
 * Makes the simulated bus the backend for each run, leaving Error empty.
 */
#include "device/Backend.h"

#include "device/DemoBus.h"

Backend OpenBackend() {
    Backend backend;
    backend.Api = MakeDemoBus();
    backend.Name = "simulator";
    return backend;
}
