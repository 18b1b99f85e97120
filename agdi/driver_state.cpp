#include "agdi/driver_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace agdi {

DriverState &State() {
    static DriverState state;
    return state;
}

int ScaledMs(int ms) {
    const char *text = std::getenv("VEXO_AGDI_TIME_SCALE");
    if (!text || !*text) return ms;
    char *end = nullptr;
    double scale = std::strtod(text, &end);
    if (*end || !(scale > 0) || scale > 1) return ms;
    return std::max(1, static_cast<int>(std::lround(ms * scale)));
}

} // namespace agdi
