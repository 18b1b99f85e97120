/*
 * Turns the project and core settings into SimConfig for the step: a per-opcode clock table, the
 * enabled units as SimUnit bits, SFR pointers, a port lookup and the interrupt sources as (SFR,
 * mask) pairs. BuildSettings and Compact make the pieces. UpdateSimConfig assembles a whole new
 * config and swaps it in, raises Generation, sets the rare step flags and drops recorded accesses.
 * SimConfigIsCurrent runs the same builders and compares, so a setting changed without an update
 * shows as a mismatch.
 */
#include "app/model/simconfig.h"

#include <algorithm>
#include <utility>

#include "app/model/stepaccesses.h"
#include "app/model/stepflags.h"
#include "app/model/vars.h"

SimConfigType SimConfig;

namespace {

const OpcodeTable *ClockTable(uint8_t architecture) {
    switch (architecture) {
    case ARCH_GARRET:
        return &ClocksGarret;
    case ARCH_ARVEL:
        return &ClocksArvel;
    case ARCH_HOLLIN:
        return &ClocksHollin;
    case ARCH_FENWICK:
        return &ClocksFenwick;
    // An unknown architecture gets no table, and StepClocks then stays all kComputedClocks.
    default:
        return nullptr;
    }
}

// Mask of a bit, 0 when its SFR or bit number did not resolve (never read at address 0).
uint8_t BitMask(uint8_t sfr, uint8_t bit) {
    // Example: SFR 0xA8 with bit 7 gives 0x80; an SFR below 0x80 or a bit of 8 or more gives 0.
    return sfr >= 0x80 && bit < 8 ? static_cast<uint8_t>(1u << bit) : 0;
}

SimInterruptSource Compact(const CpuInterruptsType &from) {
    SimInterruptSource to;
    to.RequestMask = BitMask(from.RequestSfr, from.RequestBit);
    to.EnableMask = BitMask(from.EnableSfr, from.EnableBit);
    to.PriorityMask = BitMask(from.PrioritySfr, from.PriorityBit);
    // An unresolved bit keeps a valid SFR address; its mask 0 reads as a clear bit.
    to.RequestSfr = to.RequestMask ? from.RequestSfr : 0x80;
    to.EnableSfr = to.EnableMask ? from.EnableSfr : 0x80;
    to.PrioritySfr = to.PriorityMask ? from.PrioritySfr : 0x80;
    to.Vector = from.Vector;
    to.AutoClear = from.AutoClear;
    return to;
}

SimStepSettings BuildSettings() {
    SimStepSettings config;
    const uint8_t architecture = ProjectSettings.Architecture;
    config.Clocks = ClockTable(architecture);
    config.Pc16 = IsPc16Bit();
    config.ConditionalClocks = architecture == ARCH_GARRET || architecture == ARCH_HOLLIN;
    config.ProgramWaitStates = CpuState.Features[FI_PRGWTST].Enabled == 1;
    config.XdataWaitStates = CpuState.Features[FI_XDMWTST].Enabled == 1;
    // With either wait-state feature or no table, every opcode stays computed, since the count
    // then depends on more than the opcode; otherwise the table is copied whole.
    if (config.Clocks != nullptr && !config.ProgramWaitStates && !config.XdataWaitStates) {
        config.StepClocks = *config.Clocks;
        // Under conditional clocks the listed opcodes are overwritten with kComputedClocks, so
        // InstructionClocks works them out while the other opcodes read straight from the copied
        // table.
        if (config.ConditionalClocks) // JC, JNC and MOV direct,direct / direct,@Ri
            for (uint8_t op : {0x40, 0x50, 0x85, 0x86, 0x87})
                config.StepClocks[op] = kComputedClocks;
    }

    const auto on = [](PeripheralIndex index) { return CpuState.Peripherals[index].Enabled == 1; };
    // Timer 2 and the compare/capture unit share TL2/TH2; a core has one of them. Should a
    // project enable both, the compare/capture unit runs alone instead of counting twice.
    const bool timer2cc = on(PI_TIMER2CC);
    // Example: timers 0 and 2, UART0 and the compare/capture unit on give 0x01 | 0x08 | 0x10 =
    // 0x19, with timer 2's bit dropped.
    config.Units = static_cast<uint8_t>(
        (on(PI_TIMER0) ? UNIT_TIMER0 : 0) | (on(PI_TIMER1) ? UNIT_TIMER1 : 0) |
        (on(PI_TIMER2) && !timer2cc ? UNIT_TIMER2 : 0) | (timer2cc ? UNIT_TIMER2CC : 0) |
        (on(PI_UART0) ? UNIT_UART0 : 0) | (on(PI_UART1) ? UNIT_UART1 : 0) | (on(PI_MDU) ? UNIT_MDU : 0));
    config.Banked = ProjectSettings.Banking == 1;
    const auto sfr = [](uint8_t address) { return &SfrAt(address); };
    config.Acc = sfr(SfrAddrACC);
    config.Psw = sfr(SfrAddrPSW);
    config.Sp = sfr(SfrAddrSP);
    config.Ie = sfr(SfrAddrIE);
    config.Pcon = sfr(SfrAddrPCON);
    config.Tcon = sfr(SfrAddrTCON);
    config.Tmod = sfr(SfrAddrTMOD);
    config.Tl0 = sfr(SfrAddrTL0);
    config.Tl1 = sfr(SfrAddrTL1);
    config.Th0 = sfr(SfrAddrTH0);
    config.Th1 = sfr(SfrAddrTH1);
    config.Ckcon = sfr(SfrAddrCKCON);
    config.P1 = sfr(SfrAddrP1);
    config.Eif = sfr(SfrAddrEIF);
    config.Scon = sfr(SfrAddrSCON);
    config.Sbuf = sfr(SfrAddrSBUF);
    const uint8_t md[6] = {SfrAddrMD0, SfrAddrMD1, SfrAddrMD2, SfrAddrMD3, SfrAddrMD4, SfrAddrMD5};
    for (int i = 0; i < 6; ++i)
        config.Md[i] = sfr(md[i]);
    config.Arcon = sfr(SfrAddrARCON);
    // The lookup is rebuilt from the address variables rather than the default layout; should two
    // ports share an address, the later port wins.
    config.PortOfSfr.fill(kNoPort);
    const uint8_t ports[4] = {SfrAddrP0, SfrAddrP1, SfrAddrP2, SfrAddrP3};
    for (uint8_t port = 0; port < 4; ++port)
        config.PortOfSfr[ports[port] & 0x7F] = port;
    return config;
}

} // namespace

void UpdateSimConfig() {
    SimConfigType config;
    static_cast<SimStepSettings &>(config) = BuildSettings();
    // Sources keep the core's order; EnableSfrs gets each enable SFR once, found by pointer with a
    // linear search.
    for (const CpuInterruptsType &source : CpuState.Interrupts) {
        const SimInterruptSource compact = Compact(source);
        config.Sources.push_back(compact);
        // EnableSfr is 0x80 or above here, either a resolved SFR or Compact's 0x80, so SfrAt gets
        // an SFR address; a source with mask 0 adds nothing.
        const CpuSfrType *enable = &SfrAt(compact.EnableSfr);
        if (compact.EnableMask != 0 &&
            std::find(config.EnableSfrs.begin(), config.EnableSfrs.end(), enable) == config.EnableSfrs.end())
            config.EnableSfrs.push_back(enable);
    }
    // Generation continues from the config being replaced, so it grows by one per update.
    config.Generation = SimConfig.Generation + 1;
    SimConfig = std::move(config);
    // The flags are set from the new config after it is in place.
    SetRareStepFlag(RARE_BANKING, SimConfig.Banked);
    SetRareStepFlag(RARE_UNITS, SimConfig.Units != 0);
    // Accesses recorded while the units were off are none of theirs.
    StepAccesses = {};
}

// Allocates nothing: it runs in every step of builds with assertions.
bool SimConfigIsCurrent() {
    // Compares the single-value settings with a fresh build, then each source with its compacted
    // form; EnableSfrs and Generation are not compared.
    if (!(static_cast<const SimStepSettings &>(SimConfig) == BuildSettings())) return false;
    if (SimConfig.Sources.size() != CpuState.Interrupts.size()) return false;
    for (std::size_t i = 0; i < SimConfig.Sources.size(); ++i)
        if (!(SimConfig.Sources[i] == Compact(CpuState.Interrupts[i]))) return false;
    return true;
}
