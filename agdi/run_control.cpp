#include "agdi/run_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "agdi/board_commands.h"
#include "agdi/command_calls.h"
#include "agdi/driver_state.h"
#include "agdi/host_link.h"
#include "agdi/target_memory.h"
#include "board/protocol.h"

namespace agdi {

std::atomic<void (*)()> GoStartChecked{nullptr};

namespace {

struct RunState {
    RegisterBlock block{};
    uint32_t currentPc = 0xFF000000;
    uint8_t bankOfLastRead = 0;
    bool acon1Seen = false;
    std::array<uint32_t, 1024> history{};
    unsigned historyCount = 0;
    bool opcodeBreakpointsUsed = false;
    board::HardBreakpointSet hard;
    bool armed = false;
    bool accessBreakpointAdded = false;
    bool changedWhileRunning = false;
    AgBreakpointNode *temporaryNode = nullptr;
};

RunState &Run() {
    static RunState run;
    return run;
}

unsigned NodeType(const AgBreakpointNode *node) {
    return node->flags & AG_BP_TYPE_MASK;
}

bool Enabled(const AgBreakpointNode *node) {
    return node->flags & AG_BP_ENABLED;
}

AgBreakpointNode *ListHead() {
    AgBreakpointNode **head = State().breakpointListHead;
    return head ? *head : nullptr;
}

// Bounded walks: a list that loops back on itself must not hang the driver.
constexpr unsigned kMaxNodes = 100000;

template <class Fn> void ForNodes(Fn fn) {
    unsigned n = 0;
    for (AgBreakpointNode *node = ListHead(); node && n < kMaxNodes; ++n) {
        AgBreakpointNode *next = node->next;
        fn(node);
        node = next;
    }
}

AgBreakpointNode *ExecNodeAt(uint32_t pc) {
    AgBreakpointNode *found = nullptr;
    ForNodes([&](AgBreakpointNode *node) {
        if (!found && NodeType(node) == AG_BP_EXEC && Enabled(node) && IsCodeSpace(Space(node->address)) &&
            (node->address & 0xFFFFFF) == (pc & 0xFFFFFF))
            found = node;
    });
    return found;
}

bool ConditionalNodesExist() {
    bool any = false;
    ForNodes([&](AgBreakpointNode *node) { any |= NodeType(node) == AG_BP_COND && Enabled(node); });
    return any;
}

void Unlink(AgBreakpointNode *node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (State().breakpointListHead && *State().breakpointListHead == node)
        *State().breakpointListHead = node->next;
    node->next = node->prev = nullptr;
}

void ClearExecBits(uint32_t address) {
    if (uint16_t *word = AttributeWord(address))
        *word &= static_cast<uint16_t>(~(kAttrExecEnabled | kAttrExecDisabled));
}

void UnlinkFirstOfSpace(uint8_t space) {
    AgBreakpointNode *first = nullptr;
    ForNodes([&](AgBreakpointNode *node) {
        if (!first && Space(node->address) == space) first = node;
    });
    if (!first || !first->next) return;
    ClearExecBits(first->address);
    Unlink(first);
}

// The PC of a step's reply, with its bank when banking is on, as every PC the driver compares with
// the host's code addresses or hands to the host: the reply carries no bank, and the step may have
// switched banks, so the bank-select port is read after each step.
uint32_t PcFromReply(const board::Reply &reply) {
    const uint32_t pc = 0xFF000000 | board::DecodePc(reply.view(), 1, 3);
    return BankingOn() ? AddBankToPc(pc) : pc;
}

// ---- opcode breakpoints ----

void InsertOpcodeBreakpoint(uint32_t address) {
    // Planted already (a second node there, every node armed again): the target's byte is the 0xA5, not
    // the program's, which the image holds.
    if (MarkAt(address) == kMarkPlanted) return;
    // Only where the image holds the target's real byte, so that removing it restores the program.
    if (!EnsureImageByte(address)) {
        SetMark(address, kMarkRefused);
        return;
    }
    WaitStateGuard waits;
    uint8_t back = 0;
    const bool ok = WriteTargetCode(address, board::kBreakOpcode) && ReadTargetCode(address, back);
    SetMark(address, ok && back == board::kBreakOpcode ? kMarkPlanted : kMarkRefused);
}

void RemoveOpcodeBreakpoint(uint32_t address) {
    uint8_t original = 0;
    // Only where a 0xA5 took: elsewhere the image may not hold the target's byte to write back.
    if (MarkAt(address) != kMarkPlanted || !ImageByte(address, original)) return;
    WaitStateGuard waits;
    uint8_t back = 0;
    if (LinkDown() || !WriteTargetCode(address, original) || !ReadTargetCode(address, back)) return;
    SetMark(address, back == board::kBreakOpcode ? kMarkPlanted : kMarkRefused);
}

// Whether a 0xA5 written at the address reads back; nothing when the board cannot be asked now (an
// operation keeps it through a call to the host, or the address's bank cannot be selected now) or did not
// answer all of it: a board lost at any of the probe's requests, the write-back and the wait states'
// restore too, says nothing of the address.
std::optional<bool> ProbeOpcodeBreakpoint(uint32_t address) {
    if (!Run().opcodeBreakpointsUsed) return false;
    if (LinkDown() || BoardKept() || !CodeReachable(address) || !RunPendingTransfer()) return std::nullopt;
    std::optional<bool> holds;
    {
        WaitStateGuard waits;
        uint8_t original = 0, back = 0;
        if (ReadTargetCode(address, original) && WriteTargetCode(address, board::kBreakOpcode) &&
            ReadTargetCode(address, back)) {
            holds = back == board::kBreakOpcode;
            WriteTargetCode(address, original);
        }
    }
    if (LinkDown()) return std::nullopt;
    return holds;
}

// ---- the hardware block ----

// The data value of an access node's expression: "==" and a number (decimal, 0x.., or ..h).
bool ExpressionValue(const char *expression, uint8_t &value) {
    if (!expression) return false;
    const char *eq = std::strstr(expression, "==");
    if (!eq) return false;
    const char *p = eq + 2;
    while (*p == ' ')
        ++p;
    char *end = nullptr;
    unsigned long v = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        v = std::strtoul(p + 2, &end, 16);
    else {
        v = std::strtoul(p, &end, 10);
        char *hexEnd = nullptr;
        unsigned long h = std::strtoul(p, &hexEnd, 16);
        if (hexEnd && (*hexEnd == 'h' || *hexEnd == 'H')) v = h, end = hexEnd + 1;
    }
    if (end == p || (p[0] < '0' || p[0] > '9')) return false;
    value = static_cast<uint8_t>(v);
    return true;
}

void SetMode(board::HardBreakpoint &bp, uint8_t mode, uint8_t data, uint32_t address) {
    bp.read = mode & 1, bp.write = mode & 2, bp.dataRead = mode & 4, bp.dataWrite = mode & 8;
    bp.data = data;
    bp.address = address;
}

void SetHwCodeBreakpoint(bool enable, uint32_t address) {
    Run().hard.pcEnabled = enable;
    Run().hard.pcAddress = address & 0xFFFFFF;
    Run().hard.jtag = State().jtagActive;
    SendHardBreakpoints();
}

// The fields follow the space of the node's address, whatever its type: XDATA, the SFRs, internal
// data memory; every other space (paged XDATA too) is code. True when the node's code address is armed.
bool ArmBreakpoint(bool arm, AgBreakpointNode *node) {
    const bool on = arm && Enabled(node);
    const uint8_t space = Space(node->address);
    const bool data = space == AG_SPACE_XDATA || space == AG_SPACE_DATA || space == AG_SPACE_IDATA;
    if (data) {
        uint8_t mode = on ? (node->accessKind & 3) : 0, value = 0;
        if (on && ExpressionValue(node->expression, value))
            mode = static_cast<uint8_t>(mode << 2 | mode);
        else
            value = 0;
        board::HardBreakpoint &bp = space == AG_SPACE_XDATA                            ? Run().hard.xdm
                                    : space == AG_SPACE_DATA && (node->address & 0x80) ? Run().hard.sfr
                                                                                       : Run().hard.idm;
        SetMode(bp, mode, value, node->address & 0xFFFFFF);
    } else {
        if (Run().opcodeBreakpointsUsed) {
            if (on)
                InsertOpcodeBreakpoint(node->address);
            else
                RemoveOpcodeBreakpoint(node->address);
        }
        Run().hard.pcAddress = node->address & 0xFFFFFF;
        Run().hard.pcEnabled = on;
        Run().hard.jtag = State().jtagActive;
    }
    SendHardBreakpoints();
    return on && !data;
}

// Every 0xA5 planted at a place (CodePlace) outside `kept`, whether or not a node of the list is still there
// (a node removed during a go is no longer in the list), gets the program's byte back.
void RemoveOpcodeBreakpointsBut(const std::set<uint32_t> &kept) {
    for (uint32_t address : PlantedMarks())
        if (!kept.count(address)) RemoveOpcodeBreakpoint(address);
}

void ArmAll(bool arm, int64_t untilAddress) {
    if (arm == Run().armed) return;
    Run().armed = arm;
    ForNodes([&](AgBreakpointNode *node) {
        const unsigned type = NodeType(node);
        if (!Enabled(node) || (type != AG_BP_EXEC && type != AG_BP_COND && type != AG_BP_ACCESS)) return;
        if (arm && type == AG_BP_EXEC && untilAddress >= 0 &&
            (node->address & 0xFFFFFF) == (uint32_t(untilAddress) & 0xFFFFFF))
            Run().temporaryNode = node;
        ArmBreakpoint(arm, node);
    });
    if (!arm) RemoveOpcodeBreakpointsBut({});
}

// While Running: only an armed go keeps 0xA5 planted; a step that plants one never takes it out again.
void RewriteAllBreakpoints() {
    Run().hard = {};
    std::set<uint32_t> kept;
    ForNodes([&](AgBreakpointNode *node) {
        if (ArmBreakpoint(Run().armed, node)) kept.insert(CodePlace(node->address));
    });
    RemoveOpcodeBreakpointsBut(kept);
    SendHardBreakpoints();
}

// ---- steps and runs ----

void PushHistory(uint32_t pc) {
    RunState &r = Run();
    std::copy_backward(r.history.begin(), r.history.end() - 1, r.history.end());
    r.history[0] = pc;
    r.historyCount = std::min<unsigned>(r.historyCount + 1, 1024);
}

// One instruction with any opcode breakpoint at the PC lifted around it; the new PC from the reply.
bool StepOnce(bool record) {
    RunState &r = Run();
    ClearExcludeFresh();
    const uint32_t pc = r.currentPc;
    const bool lifted = !LinkDown() && MarkAt(pc) == kMarkPlanted;
    if (lifted) RemoveOpcodeBreakpoint(pc);
    if (record) PushHistory(pc);
    board::Reply reply;
    const bool ok = RunCommand(board::CMD_STEP, reply);
    if (ok) r.currentPc = PcFromReply(reply);
    if (lifted && !LinkDown()) InsertOpcodeBreakpoint(pc);
    return ok;
}

bool DriverStep() {
    StepOnce(true);
    return State().targetLost;
}

// CMD_GO unless a stop has come, under the lock a stop's CMD_STOP is sent under: either the go sees
// the stop and the target stays halted, or the stop's CMD_STOP halts the target this go started.
bool StartTarget(board::Reply &reply) {
    const std::lock_guard lock(StartStopLock());
    if (State().stopRequested) return false;
    if (void (*const checked)() = GoStartChecked.load()) checked();
    return RunCommand(board::CMD_GO, reply);
}

// The board runs the program for the life of the guard (State().targetRuns).
struct TargetRunning {
    TargetRunning() { State().targetRuns = true; }
    ~TargetRunning() { State().targetRuns = false; }
};

void DriverGo() {
    if (!StepOnce(false) || MarkAt(Run().currentPc) == kMarkPlanted) return;
    board::Reply reply;
    if (!StartTarget(reply)) return;
    uint8_t state = reply.bytes[0];
    const TargetRunning runs;
    while (state == board::RS_RUNNING && !State().targetLost) {
        if (!RunCommand(board::CMD_POLL, reply)) return;
        state = reply.bytes[0];
        // The host's calls get in while the target runs.
        const DriverLock::Released released(TheStateLock());
        std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMs(500)));
    }
}

bool ReadPcForHost(uint32_t &pc);

// A stop made the go's end while its command text ran.
constexpr int kEndMadeByAStop = 3;

// 0 go on, 1 stop, 2 stopped for another reason; kEndMadeByAStop.
int BreakDecision(uint32_t pc) {
    AgBreakpointNode *node = ExecNodeAt(pc);
    if (!node) return 2;
    if (node->passCount <= 1) {
        if (node->command) {
            // The host may serve the command on another thread that calls the driver, or on the thread
            // that sends a stop. A stop requested before the call ends the go here, without the command;
            // one that made the go's end during it leaves the go nothing to do when it is back.
            switch (RunHostCommand(node->command)) {
            case HostCommand::Ran:
                return 0;
            case HostCommand::NotRun:
                return 1;
            case HostCommand::GoEnded:
                return kEndMadeByAStop;
            }
        }
        return 1;
    }
    --node->passCount;
    return 0;
}

// True when a stop made the go's end while it waited in a command text: the target, the breakpoints and
// the run state may be another go's by then, and are left alone.
bool GoUntil(int64_t address) {
    RunState &r = Run();
    r.temporaryNode = nullptr;
    if (State().stopRequested) return false;
    if (ExecNodeAt(r.currentPc) && !r.opcodeBreakpointsUsed) DriverStep();
    ArmAll(true, address);
    AgBreakpointNode own{};
    while (!State().stopRequested && !State().targetLost) {
        TheStateLock().yield();
        if (State().stopRequested || State().targetLost) break;
        if ((address >= 0 && ExecNodeAt(uint32_t(address))) || ConditionalNodesExist()) {
            DriverStep();
            InvalidateTargetCaches();
            if (State().targetLost) break;
            const int decision = BreakDecision(r.currentPc);
            if (decision == kEndMadeByAStop) return true;
            if (decision == 1) break;
            if (ExecNodeAt(r.currentPc) || ConditionalNodesExist()) continue;
        }
        bool ownUsed = false;
        if (!r.temporaryNode && address >= 0) {
            own.flags = AG_BP_EXEC | AG_BP_ENABLED;
            own.passCount = own.initialCount = 1;
            own.address = 0xFF000000 | (uint32_t(address) & 0xFFFFFF);
            r.temporaryNode = &own;
            ownUsed = true;
            SetHwCodeBreakpoint(true, uint32_t(address));
        }
        DropReadCaches();
        DriverGo();
        ClearExcludeFresh();
        if (ownUsed) {
            SetHwCodeBreakpoint(false, uint32_t(address));
            r.temporaryNode = nullptr;
        }
        if (State().targetLost) return false;
        uint32_t pc = 0;
        if (!ReadPcForHost(pc)) return false;
        r.currentPc = pc;
        if (ownUsed && (pc & 0xFFFFFF) == (uint32_t(address) & 0xFFFFFF)) break;
        const int decision = BreakDecision(pc);
        if (decision == kEndMadeByAStop) return true;
        if (decision != 0) break;
    }
    ArmAll(false, address);
    return false;
}

bool StopTarget() {
    if (!State().running) return true;
    board::Reply reply;
    return RunCommand(board::CMD_STOP, reply) && reply.bytes[0] != board::RS_RUNNING;
}

bool ReadPcForHost(uint32_t &pc) {
    uint32_t raw = 0;
    if (!ReadPc(raw)) return false;
    pc = 0xFF000000 | (raw & 0xFFFFFF);
    if (BankingOn()) pc = AddBankToPc(pc);
    if (State().extendedCore) {
        uint8_t acon = 0;
        if (ReadSfrBytes(&acon, 0x9D, 1)) Run().acon1Seen = acon & 2;
    }
    // A bank-select read that met a lost board gave no bank: the PC is not the target's, and a go must
    // not take its breakpoint's decision (a pass count, a command text) on it.
    return !LinkDown();
}

bool WritePc(uint32_t pc) {
    Run().currentPc = pc;
    SetBlockPc(Run().block, pc);
    return BoardWritePc(pc);
}

bool ReadTargetRegisters(std::array<uint8_t, 128> &data, std::array<uint8_t, 128> &sfr) {
    uint32_t failed = 0;
    return MemoryRead(0xF0000000, data.data(), 0x80, failed) &&
           MemoryRead(0xF0000080, sfr.data(), 0x80, failed);
}

struct SfrSlot {
    size_t offset;
    uint8_t sfr;
};
constexpr SfrSlot kBlockSfrs[] = {{kRegSp, 0x81},   {kRegDpx, 0x93},  {kRegDpl, 0x82},  {kRegDph, 0x83},
                                  {kRegDpx1, 0x95}, {kRegDpl1, 0x84}, {kRegDph1, 0x85}, {kRegMxax, 0xEA},
                                  {kRegPsw, 0xD0},  {kRegAcc, 0xE0},  {kRegB, 0xF0},    {kRegAcon, 0x9D}};

} // namespace

uint32_t BlockPc(const RegisterBlock &block) {
    uint32_t pc = 0;
    std::memcpy(&pc, block.data() + kRegPc, 4);
    return pc;
}

void SetBlockPc(RegisterBlock &block, uint32_t pc) {
    std::memcpy(block.data() + kRegPc, &pc, 4);
}

void SendHardBreakpoints() {
    SendBreakpointBlock(board::HardBreakpointBlock(Run().hard));
}

void RunControlConnectBegins() {
    Run().opcodeBreakpointsUsed = false;
}

void RunControlConnectStart(const std::array<uint8_t, 3> &ipVersion) {
    RunState &r = Run();
    r.opcodeBreakpointsUsed = ipVersion[2] > 3;
    r.hard = {};
    r.armed = r.accessBreakpointAdded = r.changedWhileRunning = false;
    r.temporaryNode = nullptr;
    r.block = {};
    r.currentPc = 0xFF000000;
    State().registersValid = false;
}

void ClearHistory() {
    Run().historyCount = 0;
}

RegisterBlock &DriverRegisters() {
    return Run().block;
}

bool Acon1Seen() {
    return Run().acon1Seen;
}

bool ReadRegisterBlock() {
    if (State().registersValid || State().running) return true;
    if (LinkDown()) return false;
    RunState &r = Run();
    uint32_t pc = 0;
    std::array<uint8_t, 128> data{}, sfr{};
    if (!ReadPcForHost(pc) || !ReadTargetRegisters(data, sfr)) return false;
    r.currentPc = pc;
    RegisterBlock &b = r.block;
    SetBlockPc(b, pc);
    for (const SfrSlot &s : kBlockSfrs)
        b[s.offset] = (s.sfr == 0x9D && !State().extendedCore) ? 0 : sfr[s.sfr - 0x80];
    const uint8_t psw = b[kRegPsw];
    std::copy_n(data.begin() + (psw & 0x18), 8, b.begin());
    r.bankOfLastRead = psw;
    return true;
}

bool WriteRegisterBlock(const RegisterBlock &block) {
    RunState &r = Run();
    std::array<uint8_t, 128> data{}, sfr{};
    if (!ReadTargetRegisters(data, sfr)) return false;
    r.block = block;
    bool ok = WritePc(BlockPc(block));
    for (const SfrSlot &s : kBlockSfrs) {
        if (!ok || (s.sfr == 0x9D && !State().extendedCore)) continue;
        if (block[s.offset] != sfr[s.sfr - 0x80]) ok = WriteSfrBytes(&block[s.offset], s.sfr, 1, true);
    }
    DropReadCaches();
    const uint8_t oldBase = r.bankOfLastRead & 0x18, newBase = block[kRegPsw] & 0x18;
    if (ok && !std::equal(block.begin(), block.begin() + 8, data.begin() + oldBase))
        ok = WriteDataBytes(block.data(), newBase, 8);
    DropReadCaches();
    return ok;
}

namespace {

// The end of every AG_GoStep: the register block read and the PC handed to the host; a block the board
// did not give is not handed over.
void CloseGoStep() {
    if (!LinkDown() && ReadRegisterBlock()) StoreHostPc(BlockPc(Run().block));
}

// The step or go numbered `n` has neither returned nor had its end made.
bool StillInProgress(const Commands &c, uint64_t n) {
    return GoInProgress(c) && c.begun == n;
}

enum class HeldGoEnd { Made, LeftItsCall, NotNow };

// A stop ends the go `stopping` that is held in a call to the host with the board free (a breakpoint's
// command text): the end the go would make (breakpoints disarmed, caches dropped, Running and the stop's
// request cleared, the registers read and the PC handed over), so that the host's calls after the stop
// find the final state, and a go the host begins then runs, while the call waits, maybe for the stop's own
// thread. The go, back from its call, does nothing more. When the go has left its call meanwhile, it makes
// its end itself; while an operation keeps the board the end is not made now.
HeldGoEnd EndGoHeldInHostCall(uint64_t stopping) {
    const StateGuard state(TheStateLock());
    {
        Commands &c = TheCommands();
        const std::lock_guard lock(c.mutex);
        if (!StillInProgress(c, stopping) || !c.inHostCall) return HeldGoEnd::LeftItsCall;
        if (c.boardKept || BoardKept()) return HeldGoEnd::NotNow;
        c.endMade = stopping;
        if (c.idleStops == 0) State().stopRequested = false;
    }
    ArmAll(false, -1);
    InvalidateTargetCaches();
    State().running = false;
    CloseGoStep();
    return HeldGoEnd::Made;
}

} // namespace

uint32_t RunStop(bool &commandRuns) {
    DriverState &s = State();
    Commands &c = TheCommands();
    std::unique_lock startStop(StartStopLock());
    std::unique_lock lock(c.mutex);
    s.stopRequested = true;
    commandRuns = GoInProgress(c);
    const uint64_t stopping = c.begun;
    const bool ownThread = commandRuns && c.thread == std::this_thread::get_id();
    if (!commandRuns) ++c.idleStops;
    lock.unlock();
    // Under the lock of the go's CMD_GO (StartTarget) and of a step or go's beginning.
    const uint32_t result = StopTarget() ? 1 : 0;
    startStop.unlock();
    lock.lock();
    if (commandRuns) {
        // A stop that halted the target returns when the step or go has ended (Running and the request
        // are cleared then): the host's calls that follow must find the go's end done (its caches
        // dropped, its registers read), not race with it. It never waits for a call to the host, which
        // the host may serve on this thread; without one the step or go reaches its end without waiting
        // on this thread (a command text is not run once the request is set, and no lock is kept through a
        // call to the host).
        while (result == 1 && !ownThread) {
            c.changed.wait(lock, [&] { return !StillInProgress(c, stopping) || c.inHostCall; });
            // Ended, or in a call that an operation keeping the board makes (its code transfer's): the go
            // ends when back, without starting the target.
            if (!StillInProgress(c, stopping) || c.boardKept) break;
            lock.unlock();
            const HeldGoEnd end = EndGoHeldInHostCall(stopping);
            lock.lock();
            if (end != HeldGoEnd::LeftItsCall) break;
        }
        return result;
    }
    lock.unlock();
    // Nothing runs. While an operation keeps the board through a call to the host (a download's progress),
    // the stop has nothing to read.
    {
        const StateGuard state(TheStateLock());
        if (!BoardKept()) {
            if (!s.running) InvalidateTargetCaches();
            CloseGoStep();
        }
    }
    lock.lock();
    // A go that began meanwhile ends at once on this stop; the host hears of the stop after it, or, when
    // that go is in a call to the host (its code transfer's progress), keeps the request until its end.
    c.changed.wait(lock, [&] { return !GoInProgress(c) || c.inHostCall; });
    if (--c.idleStops == 0 && !GoInProgress(c)) s.stopRequested = false;
    return result;
}

uint32_t RunGoStep(uint32_t code, uint32_t count, const uint32_t *address) {
    DriverState &s = State();
    switch (code) {
    case 2:
        RunPendingTransfer();
        s.running = true;
        for (uint32_t i = 0; i < count && !s.stopRequested; ++i) {
            TheStateLock().yield();
            if (s.stopRequested || DriverStep()) break;
        }
        InvalidateTargetCaches();
        s.running = false;
        break;
    case 3:
    case 4:
        RunPendingTransfer();
        s.running = true;
        if (GoUntil(code == 3 && address ? int64_t(*address & 0xFFFFFF) : -1)) return 0;
        InvalidateTargetCaches();
        s.running = false;
        break;
    default:
        break;
    }
    CloseGoStep();
    return 0;
}

// A register exchange with the board that failed answers as a lost target: success would hand the host
// the driver's old block as the target's, or claim a write the target never took.
uint32_t RunAllReg(uint32_t code) {
    if (code == 1) return ReadRegisterBlock() ? 0 : kRunningOrLost;
    if (code == 2) {
        if (!WriteRegisterBlock(Run().block)) return kRunningOrLost;
        State().registersValid = true;
        return 0;
    }
    return 3;
}

uint32_t RunRegAcc(uint32_t code, uint32_t reg, void *value) {
    if (!value || (code != 1 && code != 2)) return 0;
    if (!ReadRegisterBlock()) return kRunningOrLost;
    const RegisterBlock &b = Run().block;
    if (code == 1) {
        if (reg < 8)
            *static_cast<uint8_t *>(value) = b[reg];
        else if (reg == 20)
            *static_cast<uint8_t *>(value) = b[kRegAcc];
        else if (reg == 24)
            *static_cast<uint16_t *>(value) = uint16_t(b[kRegDpl] | b[kRegDph] << 8);
        else if (reg == 0x500)
            *static_cast<uint32_t *>(value) = BlockPc(b);
        return 0;
    }
    RegisterBlock changed = b;
    if (reg < 8)
        changed[reg] = *static_cast<uint8_t *>(value);
    else if (reg == 20)
        changed[kRegAcc] = *static_cast<uint8_t *>(value);
    else if (reg == 24) {
        const uint16_t dptr = *static_cast<uint16_t *>(value);
        changed[kRegDpl] = uint8_t(dptr), changed[kRegDph] = uint8_t(dptr >> 8);
    } else if (reg == 0x500)
        return WritePc(*static_cast<uint32_t *>(value)) ? 0 : kRunningOrLost;
    else
        return 0;
    return WriteRegisterBlock(changed) ? 0 : kRunningOrLost;
}

uint32_t RunBpInfo(uint32_t code, uint32_t address) {
    RunState &r = Run();
    if (State().running && r.changedWhileRunning) {
        RewriteAllBreakpoints();
        r.changedWhileRunning = false;
    }
    uint32_t result = 0;
    if (code == 5 || code == 6) {
        ForNodes([&](AgBreakpointNode *node) {
            if (NodeType(node) != AG_BP_EXEC) return;
            uint16_t *word = AttributeWord(node->address);
            if (code == 5 && Enabled(node)) {
                ++result;
                if (word && (*word & kAttrExecEnabled))
                    *word = static_cast<uint16_t>((*word & ~kAttrExecEnabled) | kAttrExecDisabled);
            } else if (code == 6) {
                ++result;
                if (word) *word &= static_cast<uint16_t>(~(kAttrExecEnabled | kAttrExecDisabled));
            }
        });
    } else {
        uint16_t *word = AttributeWord(address);
        if (!word && IsCodeSpace(Space(address)) && (address & 0xFFFFFF) >= 0x10000)
            word = AttributeWordGrowing(address);
        if (!word) return 0x80000000u;
        switch (code) {
        case 1:
        case 7:
            return *word & kAttrQueryMask;
        case 8:
            if (*word & kAttrExecDisabled)
                *word = static_cast<uint16_t>((*word & ~kAttrExecDisabled) | kAttrExecEnabled);
            break;
        case 9:
            if (*word & kAttrExecEnabled)
                *word = static_cast<uint16_t>((*word & ~kAttrExecEnabled) | kAttrExecDisabled);
            break;
        case 10:
            *word &= static_cast<uint16_t>(~(kAttrExecEnabled | kAttrExecDisabled));
            break;
        case 11: {
            // Without the probe's verdict nothing is changed: the host hears of a failure.
            const std::optional<bool> probed = ProbeOpcodeBreakpoint(address);
            if (!probed) return 0x80000000u;
            if (!*probed) UnlinkFirstOfSpace(Space(address));
            word = AttributeWord(address);
            if (word) *word = static_cast<uint16_t>((*word & ~kAttrExecDisabled) | kAttrExecEnabled);
            break;
        }
        default:
            return 0;
        }
    }
    if (State().running && (code == 5 || code == 6 || (code >= 8 && code <= 11)))
        r.changedWhileRunning = true;
    return result;
}

namespace {

int AccessClass(const AgBreakpointNode *node) {
    const uint8_t space = Space(node->address);
    if (space == AG_SPACE_XDATA) return 0;
    if (space == AG_SPACE_DATA) return (node->address & 0x80) ? 2 : 1;
    if (space == AG_SPACE_IDATA) return 1;
    return -1;
}

// Unlinks the first node of each access class that has two or more (the list's last node stays).
void OneAccessBreakpointPerClass() {
    for (int cls = 0; cls < 3; ++cls) {
        unsigned count = 0;
        AgBreakpointNode *first = nullptr;
        ForNodes([&](AgBreakpointNode *node) {
            if (NodeType(node) == AG_BP_ACCESS && AccessClass(node) == cls && count++ == 0) first = node;
        });
        if (count >= 2 && first->next) Unlink(first);
    }
}

} // namespace

AgBreakpointNode *RunBreakFunc(uint32_t code, uint32_t address, AgBreakpointNode *node) {
    if (code != 5) {
        uint16_t *word = AttributeWord(address);
        if (!word) {
            if (Space(address) == AG_SPACE_XDATA && (address & 0xFFFFFF) > 0xFFFF)
                AttributeWordGrowing(address);
            return nullptr;
        }
    }
    switch (code) {
    case 1:
    case 4: {
        if (!node) return nullptr;
        // Only execution nodes in code space are probed: 0xA5 written at a data node's address would
        // land in the program.
        const bool code_ = NodeType(node) == AG_BP_EXEC && IsCodeSpace(Space(node->address));
        if (Enabled(node)) {
            if (code_) {
                // Without the probe's verdict nothing is changed: the host hears of a failure.
                const std::optional<bool> probed =
                    ProbeOpcodeBreakpoint((node->address & 0xFFFFFF) | 0xFF000000);
                if (!probed) return nullptr;
                if (!*probed) UnlinkFirstOfSpace(Space(node->address));
            }
            if (uint16_t *w = AttributeWord(address))
                *w = static_cast<uint16_t>((*w & ~kAttrExecDisabled) | kAttrExecEnabled);
        } else if (uint16_t *w = AttributeWord(address)) {
            *w = static_cast<uint16_t>((*w & ~kAttrExecEnabled) | kAttrExecDisabled);
        }
        if (State().running) RewriteAllBreakpoints();
        break;
    }
    case 2:
        ClearExecBits(address);
        if (State().running) RewriteAllBreakpoints();
        break;
    case 5:
        if (node && NodeType(node) == AG_BP_ACCESS) Run().accessBreakpointAdded = true;
        return node;
    case 7:
        if (Run().accessBreakpointAdded) {
            OneAccessBreakpointPerClass();
            Run().accessBreakpointAdded = false;
        }
        if (State().running) RewriteAllBreakpoints();
        break;
    default:
        break;
    }
    return node;
}

int32_t RunHistFunc(int32_t code, int32_t index, int32_t direction) {
    const int32_t count = static_cast<int32_t>(Run().historyCount);
    switch (code) {
    case 0:
        if (count == 0) return 0;
        if (direction != 0) return index < count ? index + 1 : 0;
        return index > 0 ? index - 1 : 0;
    case 1:
        if (index < 1 || index > 1024) return 0;
        return static_cast<int32_t>(0xFF000000u | (Run().history[index - 1] & 0xFFFFFF));
    case 3:
        return State().running ? 0 : count;
    default:
        return 0;
    }
}

} // namespace agdi
