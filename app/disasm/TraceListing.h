#pragma once
// The rows of the trace window: the trace ring from the oldest to the newest valid entry, each with
// its position relative to the present, its address and the instruction decoded there.

#include <string>
#include <vector>

struct TraceRow {
    std::string Position;    // "-N" for the oldest listed entry ... "-1" for the newest
    std::string Address;     // "0x" and 4 (16-bit cores) or 6 (24-bit cores) hex digits
    std::string Instruction; // bytes, mnemonic and whole operand text in fixed columns
};

// Lists a consistent copy of the ring, decoding with the decoder of the project's architecture.
std::vector<TraceRow> ListTrace();

// The instruction column: bytes from column 1, the mnemonic from column 9 and the operands from
// column 15 (11 and 17 on 24-bit cores), in a text of 40 blanks into which each is inserted.
std::string TraceInstructionText(uint32_t address);
