#include "agdi/driver_entry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "agdi/board_commands.h"
#include "agdi/command_calls.h"
#include "agdi/connection.h"
#include "agdi/driver_state.h"
#include "agdi/flash_download.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "agdi/register_pane.h"
#include "agdi/run_control.h"
#include "agdi/setup_seam.h"
#include "agdi/target_memory.h"

namespace agdi {

namespace {

constexpr int32_t kCoreId = 8051;
constexpr uint32_t kMaxLength = 0xFFFFFF;

void UpdateAll() {}

AgMenuEntry *MenuTable() {
    static AgMenuEntry table[2] = {{1, "Target Settings", &TargetSettingsChange, 0, 0, nullptr},
                                   {-1, nullptr, nullptr, 0, 0, nullptr}};
    return table;
}

// AG_Init codes that need the board for the whole of their work.
bool NeedsTheBoard(uint32_t code) {
    return code == AG_INIT_CONNECT || code == AG_INIT_FLASH_ERASE || code == AG_INIT_FLASH_PROGRAM ||
           code == AG_INIT_RESET;
}

// Cannot be made now: the board is kept by an operation in a call to the host, or (but for a reset,
// which a go survives) a step or go is in progress, which a new connection or a download would pull the
// board and the memory from under.
bool NotNow(uint32_t code) {
    return NeedsTheBoard(code) && (BoardKept() || (code != AG_INIT_RESET && GoStepInProgress()));
}

// Exports that must not touch the board now: after a loss, or while the target runs without the
// host being allowed to look.
bool Refused(bool runningBlocks) {
    return State().targetLost || (runningBlocks && State().running);
}

// A step or go whose end a stop made, and after which another one has begun, leaves that one the rule.
struct AfterGoStep {
    const GoStepCall &call;
    ~AfterGoStep() {
        if (!call.superseded()) EndStepOrGoIfLost();
    }
};

} // namespace

uint32_t Init(uint32_t code, void *arg) {
    const ExportScope scope;
    // Before the driver's state is taken: a call to the old window on its way, which the withdrawal waits
    // for, may call into the driver.
    if (code == AG_INIT_HOST_WINDOW) ReplaceHostWindow(static_cast<AgHostWindow *>(arg));
    const StateGuard state(TheStateLock());
    DriverState &s = State();
    uint32_t result = 0;
    // Guards against answering 0 for a connect, a download phase or a reset that was not made: AG_Init's
    // failure answer, as a failed connect's.
    if (NotNow(code))
        result = 1;
    else if (code == AG_INIT_CONNECT) {
        result = TargetConnect();
        // The session is set up: the host's calls from inside these find the connected target.
        if (result == 0) {
            RegisterPane(RegisterPaneRecord());
            RunHostCommand("U $\n");
            ClearHistory();
            result = s.targetLost ? 1 : 0;
        }
    } else if (code >= AG_INIT_FEATURE_FIRST && code <= AG_INIT_FEATURE_LAST)
        result = (s.featureFlags >> (code - AG_INIT_FEATURE_FIRST)) & 1;
    else if (code == AG_INIT_MENU && arg)
        *static_cast<AgMenuEntry **>(arg) = MenuTable();
    else if (code == AG_INIT_UPDATE_ALL && arg)
        *static_cast<void (**)(void)>(arg) = &UpdateAll;
    else if (code == AG_INIT_EXT_DIALOG)
        s.extensionDialogHandle = static_cast<void **>(arg);
    else if (code == AG_INIT_HOST_INSTANCE)
        s.hostInstance = arg;
    else if (code == AG_INIT_BREAK_LIST)
        s.breakpointListHead = static_cast<AgBreakpointNode **>(arg);
    else if (code == AG_INIT_PC_VARIABLE)
        s.hostPcVariable = static_cast<uint32_t *>(arg);
    else if (code == AG_INIT_MESSAGE)
        SetHostMessage(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg)));
    else if (code == AG_INIT_CALLBACK)
        s.hostCallback = reinterpret_cast<AgHostCallback>(arg);
    else if (code == AG_INIT_FLASH_ERASE || code == AG_INIT_FLASH_PROGRAM) {
        const BoardOperation download;
        result = code == AG_INIT_FLASH_ERASE ? FlashErasePhase() : FlashProgramPhase();
    } else if (code == AG_INIT_END)
        TargetEnd();
    else if (code == AG_INIT_RESET) {
        // The reset's work on the board is done before its command text: the host's calls from inside that
        // find the reset target.
        if (!LinkDown() && HostWindowSet()) {
            const bool reset = ResetDebug();
            DropReadCaches();
            // Guards against answering 0, and showing the host a reset target, for a reset the lost board
            // never made.
            if (!reset) {
                result = 1;
            } else {
                RunHostCommand("U $\n");
                ClearHistory();
            }
        }
    } else if (code == AG_INIT_ACON_QUERY && arg && Acon1Seen())
        *static_cast<uint32_t *>(arg) = 1;
    EndAfterInit();
    return result;
}

uint32_t MemAcc(uint32_t code, uint8_t *buffer, AgAddressRecord *record, uint32_t length) {
    const bool read = code == 1 || code == 4, write = code == 2 || code == 3;
    if (!read && !write) return 3;
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (!HostWindowSet()) {
        // A read is zero-filled: the host must never be handed its buffer's stale bytes as memory.
        if (read && buffer) std::memset(buffer, 0, std::min(length, kMaxLength));
        return 0;
    }
    if (Refused(!(State().featureFlags & 1))) return kRunningOrLost;
    const uint32_t fail = read ? 2 : 5;
    if (!record) return fail;
    AfterCall after;
    uint32_t address = record->address;
    if (code == 3 || code == 4) address = 0xFF000000 | (address & 0xFFFFFF);
    record->errorAddress = 0;
    if (length == 0) return 0;
    const uint8_t space = address >> 24;
    const bool codeSpace = space != AG_SPACE_XDATA && space != AG_SPACE_PXDATA && space != AG_SPACE_DATA &&
                           space != AG_SPACE_IDATA;
    // Not connected: only the code image takes writes. An operation keeps the board through a call to the
    // host: the access is not made now, and fails where it starts.
    if (!buffer || length > kMaxLength || (!State().connected && !(write && codeSpace)) || BoardKept()) {
        record->errorAddress = address;
        return fail;
    }
    uint32_t failed = 0;
    const bool ok =
        read ? MemoryRead(address, buffer, length, failed) : MemoryWrite(address, buffer, length, failed);
    if (ok) return 0;
    record->errorAddress = failed;
    return fail;
}

uint32_t MemAtt(uint32_t code, uint32_t attribute, AgAddressRecord *record) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (Refused(!(State().featureFlags & 1))) return kRunningOrLost;
    if (!record) return 0;
    AfterCall after;
    if (code == 1) {
        SetAttributes(record->address, std::min(record->count, kMaxLength), attribute);
        record->errorAddress = 0;
    } else if (code == 2) {
        record->attribute = AttributeWord(record->address);
    }
    return 0;
}

// The registers come from the board: while an operation keeps it, they are not answered now.
uint32_t AllReg(uint32_t code) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (Refused(true) || LinkDown() || BoardKept()) return kRunningOrLost;
    AfterCall after;
    return RunAllReg(code);
}

uint32_t RegAcc(uint32_t code, uint32_t reg, void *value) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (Refused(true) || LinkDown() || BoardKept()) return kRunningOrLost;
    AfterCall after;
    return RunRegAcc(code, reg, value);
}

uint32_t BpInfo(uint32_t code, uint32_t *address) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (State().targetLost) return 0;
    if (!address && code != 5 && code != 6) return 0x80000000u;
    AfterCall after;
    return RunBpInfo(code, address ? *address : 0);
}

AgBreakpointNode *BreakFunc(uint32_t code, uint32_t *address, AgBreakpointNode *node) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (State().targetLost) return nullptr;
    if (!address && code != 5) return nullptr;
    AfterCall after;
    AgBreakpointNode *const answer = RunBreakFunc(code, address ? *address : 0, node);
    // A board lost during the call did not take the change (a go's breakpoints rewritten): no success.
    return State().targetLost ? nullptr : answer;
}

uint32_t GoStep(uint32_t code, uint32_t count, uint32_t *address) {
    const ExportScope scope;
    // After a loss every export returns 0 at once; before any connection the target does not run, so a
    // stop finds it stopped.
    if (LinkDown()) return code == 1 && !State().targetLost ? 1 : 0;
    if (code == 1) {
        bool commandRuns = false;
        const uint32_t result = RunStop(commandRuns);
        // A loss while a step or go runs is that command's to end.
        if (!commandRuns) {
            const StateGuard state(TheStateLock());
            EndIfLost();
        }
        return result;
    }
    const GoStepCall call;
    if (!call.accepted()) return 0;
    const StateGuard state(TheStateLock());
    // Asked for from inside a call to the host of an operation that keeps the board: nothing runs.
    if (BoardKept()) return 0;
    const AfterGoStep after{call};
    return RunGoStep(code, count, address);
}

uint32_t Serial(uint32_t code, uint32_t channel, uint32_t count, uint8_t *buffer) {
    if (code == 1) SendSerial(channel, count, buffer);
    return 0;
}

int32_t HistFunc(int32_t code, int32_t index, int32_t direction) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (State().targetLost) return 0;
    AfterCall after;
    return RunHistFunc(code, index, direction);
}

int32_t EnumTarget(AgTargetDescriptor *descriptor, int32_t kind) {
    if (kind != 2) return 0;
    const StateGuard state(TheStateLock());
    State().targetDescriptor = descriptor;
    if (descriptor) {
        descriptor->options[AG_OPTIONS_CAP - 1] = '\0';
        descriptor->device[AG_DEVICE_CAP - 1] = '\0';
        ParseDriverOptions(descriptor->options, State().options);
    }
    return kCoreId;
}

int32_t Capabilities(int32_t code, AgCapRecord *record) {
    switch (code) {
    case 1:
    case 110: {
        const ExportScope scope; // the dialog's Autodetect talks to the board
        SetupDialog dialog = code == 1 ? TargetSetupDialog() : FlashSetupDialog();
        if (!dialog || !record || !record->options) return 0;
        DriverOptions edited;
        {
            const StateGuard state(TheStateLock());
            ParseDriverOptions(
                std::string_view(record->options, strnlen(record->options, record->optionsCapacity)),
                State().options);
            // The dialog edits a copy: a cancelled one leaves nothing behind for the next connection end.
            edited = State().options;
        }
        // Cancel returns 0 for 110 as for 1: "return 1" after OK leaves what Cancel returns open.
        if (!dialog(edited)) return 0;
        const StateGuard state(TheStateLock());
        State().options = edited;
        WriteOptionsBack(record->options, record->optionsCapacity);
        return 1;
    }
    case 2:
        return kCoreId;
    case 100:
        return 1;
    default:
        return 0;
    }
}

} // namespace agdi
