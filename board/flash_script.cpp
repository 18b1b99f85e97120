/*
 * Scans a command's steps once for the step that carries the byte, keeping either the first such
 * step or the last.
 */
#include "board/flash_script.h"

namespace board {

namespace {
bool IsDataStep(const FlashStepType &step) {
    return step.Kind >= FS_ADDR && step.Kind <= FS_WRITE_DATA;
}
} // namespace

size_t FindDataStep(const SequenceTableType &steps, DataStepRule rule) {
    // size() stands for "no data step".
    size_t found = steps.size();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!IsDataStep(steps[i])) continue;
        found = i;
        if (rule == DataStepRule::First) break;
    }
    return found;
}

} // namespace board
