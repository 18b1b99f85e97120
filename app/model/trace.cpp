/*
 * Keeps the execution trace ring in TraceGlobals and guards every read and write of the ring with
 * one function-local mutex. AddTraceEntry writes at TraceCount mod 1024 and clears the Newest mark
 * of the slot before it. ResetTrace empties the ring but keeps the switch. ResetTraceUnit,
 * registered as a Program-kind reset, restores all start values and clears the rare flag.
 */
#include "app/model/trace.h"

#include <mutex>

#include "app/model/RestoreStart.h"
#include "app/model/stepflags.h"
#include "app/model/vars.h"

TraceGlobalsType TraceGlobals;

namespace {
// The trace switch outlives a project; the core reset of each opening invalidates the entries.
const GlobalResetEntry Reset{ResetTraceUnit, GlobalResetKind::Program};

std::mutex &TraceLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

void AddTraceEntry(uint32_t address) {
    // The switch is read before locking, so a disabled trace costs no lock.
    if (!SoftwareTraceEnabled.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> guard(TraceLock());
    // Example: TraceCount 1025 gives slot 1 and previous 0; slot 0 gives previous 1023, since
    // adding TraceBufferSize keeps the remainder from going negative.
    const int slot = static_cast<int>(TraceCount % TraceBufferSize);
    const int previous = (slot + TraceBufferSize - 1) % TraceBufferSize;
    TraceBuffer[previous].Newest = 0;
    TraceBuffer[slot] = TraceEntryType{1, 1, address};
    ++TraceCount;
}

void SetSoftwareTrace(bool on) {
    TraceGlobals.SoftwareTraceEnabled.store(on, std::memory_order_relaxed);
    SetRareStepFlag(RARE_TRACE, on);
}

void ResetTrace() {
    std::lock_guard<std::mutex> guard(TraceLock());
    TraceBuffer.fill(TraceEntryType{});
    TraceCount = 0;
}

void ResetTraceUnit() {
    std::lock_guard<std::mutex> guard(TraceLock());
    RestoreStart(TraceGlobals);
    SetRareStepFlag(RARE_TRACE, false);
}

void InvalidateTraceEntries() {
    std::lock_guard<std::mutex> guard(TraceLock());
    for (auto &entry : TraceBuffer)
        entry.Valid = 0;
}

TraceSnapshot TakeTraceSnapshot() {
    std::lock_guard<std::mutex> guard(TraceLock());
    return TraceSnapshot{TraceBuffer, TraceCount};
}
