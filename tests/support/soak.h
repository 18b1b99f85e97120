#pragma once
// How much the randomized and exhaustive comparisons draw. By default a fixed, seeded amount that still
// covers every kind of program and unit; with VEXO_SOAK set (the `soak` tests set it) the long form.

#include <cstdlib>
#include <cstring>

namespace testing_support {

inline bool SoakRun() {
    const char *value = std::getenv("VEXO_SOAK");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// `quick` in the default run, `soak` in a soak run.
template <typename T> T SoakCount(T quick, T soak) {
    return SoakRun() ? soak : quick;
}

} // namespace testing_support
