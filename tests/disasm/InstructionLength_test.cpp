// The simulator's instruction lengths against the decoders': the step advances Pc by its own
// table, the program window and step-over by the decoder's, so the two must agree on every opcode.

#include <gtest/gtest.h>

#include "app/disasm/DasmOpcodes.h"
#include "app/model/constants.h"

namespace {

TEST(InstructionLength, SimulatorTablesEqualTheDecodersForEveryOpcode) {
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op);
        const auto opcode = static_cast<uint8_t>(op);
        EXPECT_EQ(InstrLength16[op], dasm::OpcodeInfo(dasm::InstructionSet::Mcs51, opcode).Length);
        EXPECT_EQ(InstrLength24[op], dasm::OpcodeInfo(dasm::InstructionSet::Ds390, opcode).Length);
    }
}

} // namespace
