#pragma once
#include "tests/device/InsightForward.h"
#include "tests/device/LibraryView.h"

// A backend's D2XX calls with another backend's insight lent to them: the
// vendor's library (the stand-in, on the simulated bus), with what the bus
// behind it knows of places, ports and strings, for window tests that run
// the library's calls and still look at places.
class InsightLender : public LibraryView, public InsightForward {
public:
    InsightLender(D2xxApi& calls, const BackendInsight& insight)
        : LibraryView(calls, AsRead{}), InsightForward(insight) {}
};
