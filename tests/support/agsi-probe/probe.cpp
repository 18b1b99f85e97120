/*
 * Wraps the test host in a session that reports in text: the constructor hooks the host's write,
 * repaint, command and timer callbacks so that chosen events print as "event ..." lines, and Start
 * loads, checks and initialises the library, in that order. PrintRegistration reports what the
 * library registered, then runs a logged reset. A "RESET" command from the plug-in either resets
 * at once or sets a flag that Settle acts on after the current script command or timer callback.
 * Each Reset empties the host's write, call and timer-setting records and sets recording to false.
 */
#include "tests/support/agsi-probe/probe.h"

#include "agsi/dialogs.h"

#include <cstdio>
#include <filesystem>

namespace {
// Upper-case hexadecimal with "0x" and at least `digits` digits, zero-padded: Hex(0x5, 4) gives
// "0x0005", and Hex(0x1234) gives "0x1234" because a longer value is not cut.
std::string Hex(uint32_t value, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The build a library serves, by its file name (Esker.so serves Esker).
bool BuildOfLibrary(const std::string &path, PluginBuild &build) {
    // stem() drops the folder and the last extension, so "/lib/Esker.so" gives "Esker"; a name
    // that matches none of the five builds leaves `build` unset and returns false.
    const std::string stem = std::filesystem::path(path).stem().string();
    for (PluginBuild b : {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel, PluginBuild::Dunmere,
                          PluginBuild::Corrin})
        if (stem == AgsiTestHost::BuildName(b)) {
            build = b;
            return true;
        }
    return false;
}
} // namespace

Probe::Probe(std::ostream &out) : out_(out) {
    // Prints only for names in loggedVtrs_, which starts with S0OUT and S1OUT; "states" is the
    // host's state count at the moment of the write.
    host_.onVtrWrite = [this](const AgsiTestHost::VtrRecord &vtr) {
        if (loggedVtrs_.count(vtr.name))
            out_ << "event " << vtr.name << "=" << Hex(vtr.value) << " states=" << host_.states << "\n";
    };
    // Prints only for addresses added by LogSfrWrites, with value and mask as the library passed
    // them.
    host_.onSfrWrite = [this](uint32_t sfr, uint32_t value, uint32_t mask) {
        if (loggedSfrs_.count(sfr))
            out_ << "event sfr " << Hex(sfr) << "=" << Hex(value) << " mask=" << Hex(mask)
                 << " states=" << host_.states << "\n";
    };
    host_.onUpdateWindows = [this] {
        if (logRepaints_) out_ << "event repaint states=" << host_.states << "\n";
    };
    host_.onCommand = [this](const std::string &text) { Command(text); };
    // After each timer callback a RESET deferred during it runs, so the reset happens once that
    // callback has returned.
    host_.afterTimerCallback = [this] { Settle(); };
}

bool Probe::Start(const std::string &library, const std::string &config) {
    if (!host_.LoadPath(library)) {
        error = host_.loadError;
        return false;
    }
    if (!host_.Check()) {
        error = "the library refused the host check";
        return false;
    }
    if (!host_.Init(config.c_str())) {
        error = "the library's initialisation failed";
        return false;
    }
    PluginBuild build;
    // A library whose file name matches no build prints an empty caption_prefix.
    const char *prefix = BuildOfLibrary(library, build) ? agsi::CaptionPrefix(build) : nullptr;
    prefix_ = prefix ? prefix : "";
    return true;
}

void Probe::PrintRegistration() {
    size_t sfrWatches = 0, vtrWatches = 0;
    // A watch counts as a VTR watch when onVtr is set, otherwise as an SFR watch.
    for (const auto &w : host_.watches)
        (w.onVtr ? vtrWatches : sfrWatches)++;
    out_ << "sfr_definitions=" << host_.sfrDefinitions.size() << "\n"
         << "vtrs=" << host_.vtrs.size() << "\n"
         << "interrupts=" << host_.interrupts.size() << "\n"
         << "timers=" << host_.timers.size() << "\n"
         << "sfr_watches=" << sfrWatches << "\n"
         << "vtr_watches=" << vtrWatches << "\n"
         << "menu_entries=" << host_.menu.size() << "\n"
         << "caption_prefix=" << prefix_ << "\n";
    for (const std::string &item : host_.registrations)
        out_ << item << "\n";
    // Only this first reset prints its writes; later resets pass false.
    PrintResetResult(Reset(true));
}

uint32_t Probe::Reset(bool logged) {
    // Writes recorded before the reset are skipped by starting at `from`, so only those HostReset
    // made are printed; all are then dropped.
    const size_t from = host_.writes.size();
    const uint32_t result = host_.HostReset();
    if (logged)
        for (size_t i = from; i < host_.writes.size(); ++i) {
            const AgsiTestHost::WriteRecord &w = host_.writes[i];
            if (w.toVtr)
                out_ << "reset vtr " << host_.FindVtr(w.target)->name << " " << Hex(w.value) << "\n";
            else
                out_ << "reset sfr " << Hex(w.target) << " " << Hex(w.value) << " " << Hex(w.mask) << "\n";
        }
    host_.writes.clear();
    host_.calls.clear();
    host_.timerSettings.clear();
    host_.recording = false; // a script may run for long: keep no history
    return result;
}

void Probe::Command(const std::string &text) {
    out_ << "event command=" << text << " states=" << host_.states << "\n";
    // Only the exact text "RESET" resets; every other command just prints. Under the default
    // deferred policy the reset waits for Settle.
    if (text != "RESET") return;
    if (synchronousReset_)
        PrintResetResult(Reset(false));
    else
        resetPending_ = true;
}

void Probe::Settle() {
    if (!resetPending_) return;
    // The flag is cleared before resetting, so one pending RESET runs one reset.
    resetPending_ = false;
    PrintResetResult(Reset(false));
}

void Probe::ProgramRead(uint32_t sfr) {
    const uint8_t value = host_.ProgramReadSfr(sfr);
    out_ << "read." << Hex(sfr) << "=" << Hex(value) << "\n";
}

void Probe::Run(uint64_t instructions) {
    host_.RunInstructions(instructions);
}

bool Probe::EnterInterrupt(const std::string &name) {
    for (const InterruptDefinition *source : host_.interrupts) {
        if (!source || !source->name || name != source->name) continue;
        // High priority (level 2) when the source's priority bit is set, otherwise level 1.
        const bool high = (host_.Sfr(source->prioritySfr) & source->priorityMask) != 0;
        host_.inInterrupt = high ? 2 : 1;
        // With requestClear 1 the request bit is cleared by a program write that keeps the other
        // bits: flags 0x23 with mask 0x02 writes 0x21. The first source with a matching name wins.
        if (source->requestClear == 1) {
            const uint8_t flags = host_.Sfr(source->requestSfr);
            host_.ProgramWriteSfr(source->requestSfr, static_cast<uint8_t>(flags & ~source->requestMask));
        }
        return true;
    }
    return false;
}

void Probe::Show() {
    out_ << "states=" << host_.states << "\n"
         << "PC=" << Hex(host_.programCounter, 4) << "\n"
         << "SFR=";
    // Two hex digits and the terminator.
    char byte[3];
    // 128 SFR bytes from 0x80 to 0xFF, then 128 data bytes from 0x00, each as two digits with no
    // separator.
    for (uint32_t a = 0x80; a <= 0xFF; ++a) {
        std::snprintf(byte, sizeof byte, "%02X", host_.Sfr(a));
        out_ << byte;
    }
    out_ << "\nDATA=";
    for (uint32_t a = 0; a < 0x80; ++a) {
        std::snprintf(byte, sizeof byte, "%02X", host_.Data(a));
        out_ << byte;
    }
    out_ << "\n";
    for (const AgsiTestHost::VtrRecord &v : host_.vtrs)
        out_ << "vtr." << v.name << "=" << Hex(v.value, 1) << "\n";
    out_ << "requests=";
    const char *separator = "";
    // Names of the sources whose request bit is set, in registration order, comma-separated; a
    // nameless source prints an empty name.
    for (const InterruptDefinition *source : host_.interrupts)
        if (source && (host_.Sfr(source->requestSfr) & source->requestMask)) {
            out_ << separator << (source->name ? source->name : "");
            separator = ",";
        }
    out_ << "\n";
    for (size_t i = 0; i < host_.timers.size(); ++i) {
        const AgsiTestHost::TimerRecord &t = host_.timers[i];
        out_ << "timer." << i << "=";
        // An armed timer shows the states left: deadline 1500 at states 1200 prints "+300".
        if (t.armed)
            out_ << "+" << (t.deadline - host_.states) << "\n";
        else
            out_ << "idle\n";
    }
}
