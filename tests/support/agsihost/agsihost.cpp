/*
 * Loads a library of host functions and binds this object to it, then loads a plug-in and drives
 * it through its entry point. The plug-in's host calls land in the overrides below, which count
 * and log each call, refuse a chosen nth call, record registrations and writes, and report bad use
 * in `violations`. SFR and VTR writes run the matching watches at once through RunWatches, which a
 * depth counter bounds. The SFR image lives in 128-byte arrays indexed by `sfr & 0x7F`, with
 * `previous_` holding each cell's value before its last write. Timers are one-shot records fired
 * in deadline order as `states` advances.
 */
#include "tests/support/agsihost/agsihost.h"

#include "agsi/clocktables.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
// At least two hex digits: 5 gives "0x05", 0x80 gives "0x80" and 0x1234 gives "0x1234"; 16 bytes
// hold eight digits with the prefix.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}
// Every value other than AGSI_READ and AGSI_WRITE prints as "RW".
const char *AccessText(uint32_t access) {
    return access == AGSI_READ ? "R" : access == AGSI_WRITE ? "W" : "RW";
}
} // namespace

// On a failed load `bind_` stays null, so the destructor unbinds nothing.
AgsiTestHost::AgsiTestHost(Exports exports) {
    const char *path = exports == Exports::Complete ? AGSIHOST_EXPORTS : AGSIHOST_EXPORTS_PARTIAL;
    // Kept loaded: a plug-in keeps the function pointers it looked up.
    exports_ = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!exports_) {
        violations.push_back(std::string("cannot load the host functions: ") + dlerror());
        return;
    }
    // A library without AgsiHostBind leaves the host unbound and reports no violation.
    bind_ = reinterpret_cast<AgsiHostBindFn>(dlsym(exports_, "AgsiHostBind"));
    if (bind_) bind_(this);
}

AgsiTestHost::~AgsiTestHost() {
    if (bind_) bind_(nullptr);
}

// A value outside the enum gives "", so PluginPath would end in "/.so".
const char *AgsiTestHost::BuildName(PluginBuild build) {
    switch (build) {
    case PluginBuild::Esker:
        return "Esker";
    case PluginBuild::Brenna:
        return "Brenna";
    case PluginBuild::Arvel:
        return "Arvel";
    case PluginBuild::Dunmere:
        return "Dunmere";
    case PluginBuild::Corrin:
        return "Corrin";
    }
    return "";
}

// Brenna gives AGSIHOST_PLUGIN_DIR + "/Brenna.so".
std::string AgsiTestHost::PluginPath(PluginBuild build) {
    return std::string(AGSIHOST_PLUGIN_DIR) + "/" + BuildName(build) + ".so";
}

// On a missing AgsiEntry `entry_` becomes null, replacing any UseEntry, so Entry then returns 0.
bool AgsiTestHost::LoadPath(const std::string &path) {
    plugin_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin_) {
        loadError = dlerror();
        return false;
    }
    entry_ = reinterpret_cast<uint32_t (*)(uint32_t, void *)>(dlsym(plugin_, "AgsiEntry"));
    if (!entry_) loadError = "no AgsiEntry";
    return entry_ != nullptr;
}

// With no entry set, every code answers 0.
uint32_t AgsiTestHost::Entry(uint32_t code, void *arg) {
    return entry_ ? entry_(code, arg) : 0;
}

// The text is copied into `config` so the pointer in the record points at a member rather than at
// the caller's buffer; a null text passes null and keeps the old `config`.
uint32_t AgsiTestHost::Init(const char *configText) {
    if (configText) config = configText;
    AgsiInitRecord record{exports_, 0, 0, configText ? config.c_str() : nullptr, 0};
    return Entry(AGSI_INIT, &record);
}

// Only calls made while `recording` is on are counted.
int AgsiTestHost::Attempts(const std::string &function) const {
    auto it = attempts_.find(function);
    return it == attempts_.end() ? 0 : it->second;
}

// Refusals match one count: after Refuse("AgsiDefineVTR", 2) the second call is refused while the
// first and third are accepted. With `recording` off nothing is counted or refused.
bool AgsiTestHost::Call(const char *function) {
    if (!recording) return false;
    calls.push_back(function);
    const int n = ++attempts_[function];
    auto it = refusals_.find(function);
    return it != refusals_.end() && it->second == n;
}

// The SFR space is 0x80 to 0xFF; anything else is reported under the caller's name.
bool AgsiTestHost::ValidSfr(uint32_t sfr, const char *function) {
    if (sfr >= 0x80 && sfr <= 0xFF) return true;
    violations.push_back(std::string(function) + " with address " + Hex(sfr) + " outside the SFR space");
    return false;
}

// The first VTR with that name wins; an unknown name gives 0, the same as a VTR holding 0.
uint32_t AgsiTestHost::Vtr(const std::string &name) const {
    for (const VtrRecord &v : vtrs)
        if (v.name == name) return v.value;
    return 0;
}

// Handles are 1-based positions in `vtrs`, so 0 can mean "none": the first VTR has handle 1.
AgsiHandle AgsiTestHost::VtrHandleOf(const std::string &name) const {
    for (size_t i = 0; i < vtrs.size(); ++i)
        if (vtrs[i].name == name) return i + 1;
    return 0;
}

const AgsiTestHost::VtrRecord *AgsiTestHost::FindVtr(AgsiHandle handle) const {
    return handle >= 1 && handle <= vtrs.size() ? &vtrs[handle - 1] : nullptr;
}

// The depth is checked before the lookup, so with a limit of 16, sixteen nested levels run and the
// seventeenth is reported. A write runs watches that are not read-only; a read runs those that are
// not write-only.
void AgsiTestHost::RunWatches(bool onVtr, uint32_t target, bool write) {
    if (watchDepth_ >= watchDepthLimit) {
        violations.push_back(std::string("watches keep writing each other: stopped at ") +
                             (onVtr ? "VTR handle " : "SFR ") + Hex(target));
        return;
    }
    const auto &index = onVtr ? vtrWatchIndex_ : sfrWatchIndex_;
    const auto found = index.find(target);
    if (found == index.end()) return;
    ++watchDepth_;
    // By index: a watch may register nothing, but the list must not be walked through a stale iterator.
    for (size_t i = 0; i < found->second.size(); ++i) {
        // Copied: a callback that sets a watch grows `watches` and could invalidate a reference
        // into it.
        const WatchRecord w = watches[found->second[i]];
        if (write ? w.access != AGSI_READ : w.access != AGSI_WRITE) w.callback();
    }
    --watchDepth_;
}

// Unlike WriteSFR there is no mask, no write log and no onSfrWrite; `previous_` is still kept for
// ReadSFR.
void AgsiTestHost::ProgramWriteSfr(uint32_t sfr, uint8_t value) {
    if (!ValidSfr(sfr, "ProgramWriteSfr")) return;
    previous_[sfr & 0x7F] = sfrs_[sfr & 0x7F];
    sfrs_[sfr & 0x7F] = value;
    RunWatches(false, sfr, true);
}

// The flag is cleared first so that only a SetSFRReadValue made by this read's own watches
// replaces the image value.
uint8_t AgsiTestHost::ProgramReadSfr(uint32_t sfr) {
    if (!ValidSfr(sfr, "ProgramReadSfr")) return 0;
    readValueSet_ = false;
    RunWatches(false, sfr, false);
    return readValueSet_ ? static_cast<uint8_t>(readValue_) : sfrs_[sfr & 0x7F];
}

// A user's write is not logged in `writes` and does not run onVtrWrite; only the VTR's watches
// run.
void AgsiTestHost::UserWriteVtr(const std::string &name, uint32_t value) {
    AgsiHandle h = VtrHandleOf(name);
    if (!h) {
        violations.push_back("no VTR " + name);
        return;
    }
    vtrs[h - 1].value = value;
    RunWatches(true, static_cast<uint32_t>(h), true);
}

// `states` is set to each deadline before firing, so a timer re-armed inside its callback counts
// from that moment. Example: at 0 with a timer due at 100 that re-arms for 100, AdvanceStates(250)
// fires at 100 and 200, leaves it due at 300, and ends with states 250.
void AgsiTestHost::AdvanceStates(uint64_t count) {
    const uint64_t end = states + count;
    for (;;) {
        TimerRecord *due = NextDue(end);
        if (!due) break;
        states = due->deadline;
        Fire(*due);
    }
    states = end;
}

// The strict < keeps the earlier timer on a tie, since `timers` is in creation order.
AgsiTestHost::TimerRecord *AgsiTestHost::NextDue(uint64_t by) {
    TimerRecord *due = nullptr;
    for (TimerRecord &t : timers) // earliest deadline first, then creation order
        if (t.armed && t.deadline <= by && (!due || t.deadline < due->deadline)) due = &t;
    return due;
}

// A callback that does not call SetTimer leaves the timer idle.
void AgsiTestHost::Fire(TimerRecord &timer) {
    timer.armed = false; // one-shot: the callback arms it again
    timer.callback();
    if (afterTimerCallback) afterTimerCallback();
}

// Timers due fire with `states` already at the instruction's end, not at their own deadline as in
// AdvanceStates; the PC wraps at 16 bits.
void AgsiTestHost::RunInstructions(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t op = code_[programCounter & 0xFFFF];
        programCounter = (programCounter + opcodes::InstrLength16[op]) & 0xFFFF;
        states += agsi::OpcodeHostStates[op];
        // Timers are checked at the end of a whole instruction.
        while (TimerRecord *due = NextDue(states))
            Fire(*due);
    }
}

// Data memory and VTRs are kept and no watches run; the previous image is cleared as well.
uint32_t AgsiTestHost::HostReset() {
    for (int i = 0; i < 128; ++i)
        sfrs_[i] = previous_[i] = 0;
    for (uint32_t port : {0x80u, 0x90u, 0xA0u, 0xB0u})
        sfrs_[port & 0x7F] = 0xFF;
    sfrs_[0x81 & 0x7F] = 0x07;
    programCounter = 0;
    return Reset();
}

// The refusal is checked before the address, so a refused call reports no bad address. A bit named
// X at 0x88 bit 3 registers as "bit X 0x88.3".
int AgsiTestHost::DefineSFR(const char *name, uint32_t sfr, uint32_t type, uint32_t bit) {
    if (Call("AgsiDefineSFR") || !ValidSfr(sfr, "AgsiDefineSFR")) return 0;
    sfrDefinitions.push_back({name ? name : "", sfr, type, bit});
    registrations.push_back(type == AGSI_SFR_BIT ? "bit " + sfrDefinitions.back().name + " " + Hex(sfr) +
                                                       "." + std::to_string(bit)
                                                 : "sfr " + sfrDefinitions.back().name + " " + Hex(sfr));
    return 1;
}

// The handle is the new size, i.e. the position plus one; a refused call gives 0.
AgsiHandle AgsiTestHost::DefineVTR(const char *name, uint32_t type, uint32_t initial) {
    if (Call("AgsiDefineVTR")) return 0;
    vtrs.push_back({name ? name : "", type, initial});
    registrations.push_back("vtr " + vtrs.back().name + " " + std::to_string(type) + " " + Hex(initial));
    return vtrs.size();
}

// The pointer itself is kept; a null source registers with an empty name and vector 0x00.
int AgsiTestHost::DeclareInterrupt(const InterruptDefinition *source) {
    if (Call("AgsiDeclareInterrupt")) return 0;
    interrupts.push_back(source);
    registrations.push_back(std::string("interrupt ") + (source && source->name ? source->name : "") + " " +
                            Hex(source ? source->vector : 0));
    return 1;
}

// The index entry uses the new watch's position before it is appended. Returning `watchAnswer`
// lets a test make the host answer 0.
int AgsiTestHost::SetWatchOnSFR(uint32_t sfr, AgsiCallback callback, uint32_t access) {
    if (Call("AgsiSetWatchOnSFR") || !ValidSfr(sfr, "AgsiSetWatchOnSFR")) return 0;
    if (!callback || access > AGSI_READWRITE) {
        violations.push_back("AgsiSetWatchOnSFR without a callback or with access " + Hex(access));
        return 0;
    }
    sfrWatchIndex_[sfr].push_back(watches.size());
    watches.push_back({false, sfr, callback, access});
    registrations.push_back("watch sfr " + Hex(sfr) + " " + AccessText(access));
    return watchAnswer;
}

int AgsiTestHost::SetWatchOnVTR(AgsiHandle vtr, AgsiCallback callback, uint32_t access) {
    if (Call("AgsiSetWatchOnVTR")) return 0;
    if (!FindVtr(vtr) || !callback || access > AGSI_READWRITE) {
        violations.push_back("AgsiSetWatchOnVTR with an unknown handle, no callback or a bad access");
        return 0;
    }
    vtrWatchIndex_[static_cast<uint32_t>(vtr)].push_back(watches.size());
    watches.push_back({true, static_cast<uint32_t>(vtr), callback, access});
    registrations.push_back("watch vtr " + FindVtr(vtr)->name + " " + AccessText(access));
    return watchAnswer;
}

// The registration numbers timers from 0 while handles start at 1: the first timer prints "timer
// 0" and gets handle 1. Timers start idle.
AgsiHandle AgsiTestHost::CreateTimer(AgsiCallback callback) {
    if (Call("AgsiCreateTimer")) return 0;
    timers.push_back({callback, false, 0});
    registrations.push_back("timer " + std::to_string(timers.size() - 1));
    return timers.size();
}

// The record keeps the plug-in's entry pointer next to a copy of its text.
int AgsiTestHost::DefineMenuItem(const PeripheralMenuEntry *entry) {
    if (Call("AgsiDefineMenuItem")) return 0;
    if (!entry) {
        violations.push_back("AgsiDefineMenuItem without an entry");
        return 0;
    }
    menu.push_back({entry->kind, entry->text ? entry->text : "", entry});
    registrations.push_back("menu " + std::to_string(entry->kind) + " " + menu.back().text);
    return 1;
}

// Only masked bits change: cell 0xF0, value 0x0F, mask 0x0C gives 0xFC. The log keeps the unmasked
// value, and onSfrWrite runs before the watches.
int AgsiTestHost::WriteSFR(uint32_t sfr, uint32_t value, uint32_t mask) {
    if (Call("AgsiWriteSFR") || !ValidSfr(sfr, "AgsiWriteSFR")) return 0;
    if (recording) writes.push_back({false, sfr, value, mask});
    uint8_t &cell = sfrs_[sfr & 0x7F];
    previous_[sfr & 0x7F] = cell;
    cell = static_cast<uint8_t>((cell & ~mask) | (value & mask));
    if (onSfrWrite) onSfrWrite(sfr, value, mask);
    RunWatches(false, sfr, true);
    return 1;
}

// Counted, but the refusal result is ignored; the plug-in's own reads run no read watches.
int AgsiTestHost::ReadSFR(uint32_t sfr, uint32_t *current, uint32_t *previous, uint32_t mask) {
    Call("AgsiReadSFR");
    if (!ValidSfr(sfr, "AgsiReadSFR")) return 0;
    if (current) *current = sfrs_[sfr & 0x7F] & mask;
    if (previous) *previous = previous_[sfr & 0x7F] & mask;
    return 1;
}

// The log records a full mask; onVtrWrite runs after the watches, so it sees the value they may
// have changed.
int AgsiTestHost::WriteVTR(AgsiHandle vtr, uint32_t value) {
    if (Call("AgsiWriteVTR")) return 0;
    if (!FindVtr(vtr)) {
        violations.push_back("AgsiWriteVTR with an unknown handle");
        return 0;
    }
    if (recording) writes.push_back({true, static_cast<uint32_t>(vtr), value, 0xFFFFFFFF});
    vtrs[vtr - 1].value = value;
    RunWatches(true, static_cast<uint32_t>(vtr), true);
    if (onVtrWrite) onVtrWrite(vtrs[vtr - 1]);
    return 1;
}

// Counted without any refusal taking effect.
int AgsiTestHost::ReadVTR(AgsiHandle vtr, uint32_t *value) {
    Call("AgsiReadVTR");
    const VtrRecord *v = FindVtr(vtr);
    if (!v) {
        violations.push_back("AgsiReadVTR with an unknown handle");
        return 0;
    }
    if (value) *value = v->value;
    return 1;
}

// Only ProgramReadSfr clears the flag, so the value counts for the first ProgramReadSfr whose
// watches do not set one again.
void AgsiTestHost::SetSFRReadValue(uint32_t value) {
    Call("AgsiSetSFRReadValue");
    readValueSet_ = true;
    readValue_ = value;
}

// The top byte selects the space and the low 24 bits give the offset; 64-bit sums keep offset plus
// length from wrapping. In DATA, 0x80 to 0xFF come from the SFR image: offset 0x7E, length 4 reads
// data 0x7E and 0x7F, then SFRs 0x80 and 0x81.
int AgsiTestHost::ReadMemory(uint32_t address, uint32_t length, uint8_t *buffer) {
    Call("AgsiReadMemory");
    const uint32_t space = address & 0xFF000000u, offset = address & 0xFFFFFF;
    if (space == AGSI_SPACE_DATA && offset + uint64_t(length) <= 0x100) {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = offset + i;
            buffer[i] = a < 0x80 ? data_[a] : sfrs_[a & 0x7F];
        }
        return 1;
    }
    if (space == AGSI_SPACE_CODE && offset + uint64_t(length) <= code_.size()) {
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = code_[offset + i];
        return 1;
    }
    violations.push_back("AgsiReadMemory outside DATA, SFR and CODE at " + Hex(address));
    return 0;
}

// Memory writes run no watches: that is what AgsiWriteSFR is for.
int AgsiTestHost::WriteMemory(uint32_t address, uint32_t length, const uint8_t *buffer) {
    Call("AgsiWriteMemory");
    // Only DATA and its SFR half can be written; `previous_` is not updated here.
    const uint32_t space = address & 0xFF000000u, offset = address & 0xFFFFFF;
    if (space == AGSI_SPACE_DATA && offset + uint64_t(length) <= 0x100) {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = offset + i;
            (a < 0x80 ? data_[a] : sfrs_[a & 0x7F]) = buffer[i];
        }
        return 1;
    }
    violations.push_back("AgsiWriteMemory outside DATA and SFR at " + Hex(address));
    return 0;
}

// Counted without any refusal taking effect; AGSI_TIMER_IDLE disarms the timer, while any other
// interval arms it relative to the current `states`.
void AgsiTestHost::SetTimer(AgsiHandle timer, uint32_t interval) {
    Call("AgsiSetTimer");
    if (timer < 1 || timer > timers.size()) {
        violations.push_back("AgsiSetTimer with an unknown handle");
        return;
    }
    if (recording) timerSettings.emplace_back(timer, interval);
    TimerRecord &t = timers[timer - 1];
    t.armed = interval != AGSI_TIMER_IDLE;
    t.deadline = states + interval;
}

uint32_t AgsiTestHost::GetProgramCounter() {
    Call("AgsiGetProgramCounter");
    return programCounter;
}
uint32_t AgsiTestHost::IsInInterrupt() {
    Call("AgsiIsInInterrupt");
    return inInterrupt;
}
// The count and hook let a test observe repaint requests.
void AgsiTestHost::UpdateWindows() {
    Call("AgsiUpdateWindows");
    ++updateWindowsCalls;
    if (onUpdateWindows) onUpdateWindows();
}
void AgsiTestHost::HandleFocus(AgsiWindow window) {
    Call("AgsiHandleFocus");
    focusChanges.push_back(window);
}
uint32_t AgsiTestHost::GetExternalClockRate() {
    Call("AgsiGetExternalClockRate");
    return externalClockRate;
}
double AgsiTestHost::GetClockFactor() {
    Call("AgsiGetClockFactor");
    return clockFactor;
}
// A null command is stored as empty, and the hook receives the stored string.
void AgsiTestHost::ExecuteCommand(const char *command) {
    Call("AgsiExecuteCommand");
    commands.push_back(command ? command : "");
    if (onCommand) onCommand(commands.back());
}
// Only reported: the call is not counted or logged in `calls`.
void AgsiTestHost::UnusedFunctionCalled(const char *name) {
    violations.push_back(std::string(name) + " called, which a plug-in only looks up");
}
