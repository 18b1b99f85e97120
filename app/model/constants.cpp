/*
 * Defines the model's shared flag and SFR address records and registers reset entries that return
 * them to their start values. It also fills the per-opcode tables at compile time, copying most
 * from the platform tables and deriving the opcode classes.
 */
#include "app/model/constants.h"

#include "app/model/RestoreStart.h"
#include "app/model/VexoTypes.h"
#include "app/model/vars.h"
#include "platform/opcodetables.h"

ModelFlagsType ModelFlags;
std::atomic<bool> SettingsWinOpen{false};
SfrAddressesType SfrAddresses;

namespace {

const GlobalResetEntry FlagsReset{[] { RestoreStart(ModelFlags); }};
const GlobalResetEntry SettingsFlagReset{[] { RestoreStart(SettingsWinOpen); }, GlobalResetKind::Program};
// A closed project leaves its core's SFR addresses until the next core is applied.
const GlobalResetEntry SfrAddressesReset{ResetSfrAddresses, GlobalResetKind::Program};

// Classifies each opcode byte; a byte that passes no test keeps the value-initialized 0. For 0x71,
// 0x71 & 0x1F is 0x11, so it is a call; for 0xE1 it is 0x01, so it is a jump.
constexpr OpcodeTable ClassTable() {
    OpcodeTable t{};
    for (int op = 0; op < 256; ++op) {
        if ((op & 0x1F) == 0x11 || op == 0x12)
            t[op] = OC_CALL;
        else if ((op & 0x1F) == 0x01 || op == 0x02 || op == 0x80)
            t[op] = OC_JUMP;
        else if (op == 0x22 || op == 0x32)
            t[op] = OC_RETURN;
        else if (op == 0x10 || op == 0x20 || op == 0x30 || op == 0x40 || op == 0x50 || op == 0x60 ||
                 op == 0x70 || op == 0x73 || (op >= 0xB4 && op <= 0xBF) || op == 0xD5 ||
                 (op >= 0xD8 && op <= 0xDF))
            t[op] = OC_BRANCH;
    }
    return t;
}

} // namespace

// constinit forces constant initialization, so code that runs during any file's dynamic
// initialization already sees filled tables.
constinit const OpcodeTable Clocks80C51 = opcodes::Clocks80C51;
constinit const OpcodeTable ClocksGarret = opcodes::ClocksGarret;
constinit const OpcodeTable ClocksArvel = opcodes::ClocksArvel;
constinit const OpcodeTable ClocksHollin = opcodes::ClocksHollin;
constinit const OpcodeTable ClocksFenwick = opcodes::ClocksFenwick;
constinit const OpcodeTable InstrLength16 = opcodes::InstrLength16;
constinit const OpcodeTable InstrLength24 = opcodes::InstrLength24;
constinit const OpcodeTable OpcodeClass = ClassTable();

void ResetSfrAddresses() {
    SfrAddresses = SfrAddressesType{};
}
