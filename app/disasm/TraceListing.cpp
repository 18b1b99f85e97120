#include "app/disasm/TraceListing.h"

#include <cstdio>

#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

std::string TraceInstructionText(uint32_t address) {
    const bool pc16 = IsPc16Bit();
    DasmLineType Line;
    std::string operands;
    uint32_t Addr = address;
    if (pc16)
        Dasm51Instruction(Addr, Line, operands);
    else
        Dasm390Instruction(Addr, Line, operands);
    // Each insertion shifts what follows it, as the fixed columns of the window's font expect.
    std::string text(40, ' ');
    text.insert(0, Line.BytesText);
    text.insert(pc16 ? 8 : 10, Line.Mnemonic);
    // The whole operand text, as the program window shows it: the record's 15 characters would turn
    // "@R0, #0x12, 0xFE" into "... 0xF", another address.
    text.insert(pc16 ? 14 : 16, operands);
    return text;
}

std::vector<TraceRow> ListTrace() {
    const TraceSnapshot ring = TakeTraceSnapshot();
    size_t start = 0;
    size_t valid = 0;
    for (size_t s = 0; s < ring.Entries.size(); ++s) {
        if (ring.Entries[s].Newest == 1) start = (s + 1) % ring.Entries.size();
        if (ring.Entries[s].Valid == 1) ++valid;
    }
    const bool pc16 = IsPc16Bit();
    std::vector<TraceRow> rows;
    rows.reserve(valid);
    for (size_t k = 0; k < ring.Entries.size(); ++k) {
        const TraceEntryType &e = ring.Entries[(start + k) % ring.Entries.size()];
        if (e.Valid != 1) continue;
        char address[16];
        std::snprintf(address, sizeof address, pc16 ? "0x%04X" : "0x%06X", e.Address);
        rows.push_back({std::to_string(int64_t(rows.size()) - int64_t(valid)), address,
                        TraceInstructionText(e.Address)});
    }
    return rows;
}
