#pragma once
// The execution trace: a ring of the code addresses of the last 1024 steps.
//
// The command thread adds entries while the main thread may list them, so every access to the
// ring goes through the trace lock; AddTraceEntry takes it only while the trace is switched on.

#include <array>
#include <atomic>
#include <cstdint>

#include "app/model/VexoTypes.h"

constexpr int TraceBufferSize = 1024;

// The unit's globals with their start values; each keeps its name through a reference.
struct TraceGlobalsType {
    std::array<TraceEntryType, TraceBufferSize> TraceBuffer{};
    int64_t TraceCount = 0; // entries added since ResetTrace; the next goes to TraceCount mod 1024
    std::atomic<bool> SoftwareTraceEnabled{false};
};
extern TraceGlobalsType TraceGlobals;

inline std::array<TraceEntryType, TraceBufferSize> &TraceBuffer = TraceGlobals.TraceBuffer;
inline int64_t &TraceCount = TraceGlobals.TraceCount;
// Read-only: SetSoftwareTrace switches it, together with the step's rare flag.
inline const std::atomic<bool> &SoftwareTraceEnabled = TraceGlobals.SoftwareTraceEnabled;

// Switches the software trace on or off.
void SetSoftwareTrace(bool on);

// Records one executed code address (only while SoftwareTraceEnabled is set).
void AddTraceEntry(uint32_t address);
// Empties the ring and sets TraceCount to 0 (the reset command: the switch stays).
void ResetTrace();
// Puts the ring, its count and the switch back to their start values (program start).
void ResetTraceUnit();
// Clears the valid flag of every entry; count and addresses stay (the simulator reset).
void InvalidateTraceEntries();

struct TraceSnapshot {
    std::array<TraceEntryType, TraceBufferSize> Entries;
    int64_t Count;
};
// A consistent copy of the ring for listing it.
TraceSnapshot TakeTraceSnapshot();
