#pragma once
#include "device/D2xxApi.h"

#include <memory>
#include <string>

// The D2XX implementation the program runs on, chosen at start.
struct Backend {
    std::unique_ptr<D2xxApi> Api; // null when the chosen backend could not start
    std::string Name;             // "d2xx", "libftdi" or "simulator"
    std::string Error;            // why it could not start, for the user (UTF-8)
};

// Picks and starts the backend for this run.
Backend OpenBackend();
