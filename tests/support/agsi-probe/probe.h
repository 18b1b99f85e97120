// The probe's host session: a plug-in library in the test host, its registration report, and the script
// commands that act on it.
#pragma once

#include "tests/support/agsihost/agsihost.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

class Probe {
  public:
    explicit Probe(std::ostream &out);

    // Loads, checks and initialises the library; false when any of it fails (message in `error`).
    bool Start(const std::string &library, const std::string &config);
    // Registration counts and items, then the host's reset with its log.
    void PrintRegistration();
    void PrintResetResult(uint32_t result) { out_ << "reset_result=" << result << "\n"; }
    uint32_t Reset(bool logged);

    // Commands of a script (the script reader checks their arguments).
    void ProgramWrite(uint32_t sfr, uint8_t value) { host_.ProgramWriteSfr(sfr, value); }
    void ProgramRead(uint32_t sfr);
    void UserWriteVtr(const std::string &name, uint32_t value) { host_.UserWriteVtr(name, value); }
    bool HasVtr(const std::string &name) const { return host_.VtrHandleOf(name) != 0; }
    void SetCode(uint32_t address, uint8_t value) { host_.SetCode(address, value); }
    void SetData(uint32_t address, uint8_t value) { host_.SetData(address, value); }
    void Run(uint64_t instructions);
    void SetFactor(double factor) { host_.clockFactor = factor; }
    void SetClockRate(uint32_t hz) { host_.externalClockRate = hz; }
    void SetLevel(uint32_t level) { host_.inInterrupt = level; }
    bool EnterInterrupt(const std::string &name);
    void SetResetPolicy(bool synchronous) { synchronousReset_ = synchronous; }
    // Every later write of the VTR by the library prints an event line, as S0OUT and S1OUT always do.
    void LogVtrWrites(const std::string &name) { loggedVtrs_.insert(name); }
    // Every later write of the SFR by the library prints an event line at the call, before its watches run.
    void LogSfrWrites(uint32_t sfr) { loggedSfrs_.insert(sfr); }
    // Every later repaint the library asks for prints an event line.
    void LogRepaints() { logRepaints_ = true; }
    // What the host answers for each watch the library sets; before Start only.
    void SetWatchAnswer(int answer) { host_.watchAnswer = answer; }
    void Show();
    // After each script command: a deferred "RESET" runs now.
    void Settle();

    // The host itself, for programs that drive more than a script does (agsi-view).
    AgsiTestHost &Host() { return host_; }

    // Rules of the host the plug-in broke.
    const std::vector<std::string> &Violations() const { return host_.violations; }
    std::string error;

  private:
    void Command(const std::string &text);

    std::ostream &out_;
    AgsiTestHost host_;
    std::string prefix_;
    bool synchronousReset_ = false;
    bool resetPending_ = false;
    std::set<std::string> loggedVtrs_ = {"S0OUT", "S1OUT"};
    std::set<uint32_t> loggedSfrs_;
    bool logRepaints_ = false;
};
