#pragma once
// The log of the access marks of the current step, for the step and the mark unit only.
//
// The interpreter logs the address of each Written or Read byte it would set, and sets none: the
// marks are shown (ShowAccessMarks) only when something looks at them, which clears the marks
// shown before and sets the logged ones. A run's step so stores no mark byte and clears none;
// clearing the bytes the previous step logged, at the start of each step, cost a third of a
// step, because the instruction after it mostly reaches the same cells.

#include <cassert>
#include <cstdint>
#include <iterator>

#include "app/model/vars.h"

struct AccessMarkLogType {
    uint8_t *Entries[16]; // the current step's marks
    unsigned Count;
    bool Pending;       // a step logged its marks since they were last shown
    uint8_t *Shown[64]; // the marks set now, cleared when the next step's are shown
    unsigned ShownCount;
    bool ClearAll; // every mark may be set (after a reset or an overflow of Shown)
};
extern AccessMarkLogType AccessMarkLog;

namespace simcore {

// A mark of the current instruction. One instruction sets a handful of marks, so the log cannot
// overflow here.
[[gnu::always_inline]] inline void LogMark(uint8_t &mark) {
    assert(AccessMarkLog.Count < std::size(AccessMarkLog.Entries));
    AccessMarkLog.Entries[AccessMarkLog.Count++] = &mark;
}

// A mark of the current instruction when `logged`, without a branch on it: the entry is written either
// way and counted only when logged.
[[gnu::always_inline]] inline void LogMarkIf(uint8_t &mark, bool logged) {
    assert(AccessMarkLog.Count < std::size(AccessMarkLog.Entries));
    AccessMarkLog.Entries[AccessMarkLog.Count] = &mark;
    AccessMarkLog.Count += logged;
}

// At the start of a step: the previous step's marks are no longer the last ones.
[[gnu::always_inline]] inline void StartMarkLog() {
    AccessMarkLog.Count = 0;
    AccessMarkLog.Pending = true;
}

} // namespace simcore
