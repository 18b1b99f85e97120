/*
 * Turns a done/total count into the gauge's percent, capped at 100.
 */
#include "app/link/Progress.h"

#include <algorithm>

int ProgressPercent(uint64_t done, uint64_t total) {
    if (total == 0) return -1;
    return int(std::min<uint64_t>(done * 100 / total, 100));
}
