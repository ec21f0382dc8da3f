#include "device/d2xx/BackendInsight.h"

#include "device/d2xx/D2xxApi.h"

BackendInsight* BackendInsight::Of(D2xxApi& d2xx) {
    // A backend offers it by being one, so that no caller can hand the scan
    // or the rewrite a backend without the insight it has.
    return dynamic_cast<BackendInsight*>(&d2xx);
}
