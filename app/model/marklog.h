#pragma once
// The log of the access marks set since the last step began, for the step and the mark unit only.
//
// Every mark the interpreter sets is logged (the address of the Written or Read byte), so the next
// step clears only those instead of sweeping all 384 cells; a full sweep happens only after a reset
// or an overflow.

#include <cassert>
#include <cstdint>
#include <iterator>

#include "app/model/vars.h"

struct AccessMarkLogType {
    // Entries past Count still name a mark byte (one of an earlier step, or a sink): clearing it
    // again is harmless, because every mark that is set is in the log or a full sweep is due.
    uint8_t *Entries[64];
    unsigned Count;
    bool ClearAll;
};
extern AccessMarkLogType AccessMarkLog;

namespace simcore {

// A mark the interpreter set. Each step starts with an empty log and one instruction sets a
// handful of marks, so the log cannot overflow here.
[[gnu::always_inline]] inline void LogMark(uint8_t &mark) {
    assert(AccessMarkLog.Count < std::size(AccessMarkLog.Entries));
    AccessMarkLog.Entries[AccessMarkLog.Count++] = &mark;
}

[[gnu::always_inline]] inline void ClearAccessMarks() {
    AccessMarkLogType &log = AccessMarkLog;
    if (log.ClearAll) [[unlikely]] { // only after a reset or an overflow
        for (auto &cell : CpuState.Iram)
            cell.Written = cell.Read = 0;
        for (auto &sfr : CpuState.Sfr)
            sfr.Written = sfr.Read = 0;
        XdataMemory.Written = XdataMemory.Read = 0;
        log.ClearAll = false;
    } else {
        // An instruction rarely sets more than four marks: those four are cleared without a loop.
        // Locals, because each store may alias the log and the count for the compiler.
        uint8_t *const first[4] = {log.Entries[0], log.Entries[1], log.Entries[2], log.Entries[3]};
        const unsigned count = log.Count;
        for (uint8_t *mark : first)
            *mark = 0;
        for (unsigned i = 4; i < count; ++i)
            *log.Entries[i] = 0;
    }
    log.Count = 0;
}

} // namespace simcore
