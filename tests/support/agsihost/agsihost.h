// A host for the simulator plug-ins in tests: loads a plug-in library, offers it all 35 host functions,
// records everything it registers and writes, and keeps the host rules the plug-in relies on:
// - a write of an SFR or VTR by the plug-in runs that register's write watches at once, inside the call;
//   watches that keep writing each other stop at a depth limit and the loop is reported as a violation;
// - the plug-in's own reads run no read watches; reads by the simulated program do;
// - host timers fire once their interval in host states has passed (AdvanceStates).
//
// Anything the plug-in does that a host would not accept (an unknown handle, an address outside the SFR
// space, a call of a function it only looks up) is kept in `violations`.
#pragma once

#include "tests/support/agsihost/hostinterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class AgsiTestHost : public AgsiHostInterface {
  public:
    struct SfrDefinitionRecord {
        std::string name;
        uint32_t sfr, type, bit;
    };
    struct VtrRecord {
        std::string name;
        uint32_t type;
        uint32_t value;
    };
    struct WatchRecord {
        bool onVtr;
        uint32_t target; // SFR address or VTR handle
        AgsiCallback callback;
        uint32_t access;
    };
    struct TimerRecord {
        AgsiCallback callback;
        bool armed;
        uint64_t deadline;
    };
    struct WriteRecord {
        bool toVtr;
        uint32_t target; // SFR address or VTR handle
        uint32_t value, mask;
    };
    struct MenuRecord {
        int32_t kind;
        std::string text;
        const PeripheralMenuEntry *entry;
    };

    // Binds the complete host functions, or those without AgsiGetSymbolByValue.
    enum class Exports { Complete, WithoutGetSymbolByValue };
    explicit AgsiTestHost(Exports exports = Exports::Complete);
    ~AgsiTestHost();
    AgsiTestHost(const AgsiTestHost &) = delete;
    AgsiTestHost &operator=(const AgsiTestHost &) = delete;

    static std::string PluginPath(PluginBuild build);
    static const char *BuildName(PluginBuild build);

    // Loads the build's library; false (and `loadError`) when it cannot be loaded.
    bool Load(PluginBuild build) { return LoadPath(PluginPath(build)); }
    bool LoadPath(const std::string &path);
    // Uses a plug-in compiled into the test itself (its globals then stay within the test's reach).
    void UseEntry(uint32_t (*entry)(uint32_t, void *)) { entry_ = entry; }
    uint32_t Entry(uint32_t code, void *arg);
    uint32_t Check(uint32_t family = AGSI_FAMILY_8051) { return Entry(AGSI_CHECK, &family); }
    uint32_t Init(const char *config = "");
    uint32_t Reset() { return Entry(AGSI_RESET, nullptr); }

    // The simulated program and the user.
    void ProgramWriteSfr(uint32_t sfr, uint8_t value);
    uint8_t ProgramReadSfr(uint32_t sfr);
    void UserWriteVtr(const std::string &name, uint32_t value);
    void AdvanceStates(uint64_t states);
    // Runs instructions of code memory: each lasts the host states the plug-ins give its opcode, moves the
    // PC by its length (no jump is taken), and the timers due fire at its end.
    void RunInstructions(uint64_t count);
    // A host's reset: SFR image 0, P0 to P3 0xFF, SP 0x07, PC 0, then the plug-in's reset.
    uint32_t HostReset();
    void SetCode(uint32_t address, uint8_t value) { code_[address & 0xFFFF] = value; }
    void SetData(uint32_t address, uint8_t value) { data_[address & 0x7F] = value; }
    uint8_t Data(uint32_t address) const { return data_[address & 0x7F]; }

    uint8_t Sfr(uint32_t sfr) const { return sfrs_[sfr & 0x7F]; }
    void SetSfr(uint32_t sfr, uint8_t value) { sfrs_[sfr & 0x7F] = value; }
    uint32_t Vtr(const std::string &name) const;
    AgsiHandle VtrHandleOf(const std::string &name) const;
    const VtrRecord *FindVtr(AgsiHandle handle) const;

    // The nth call (1-based) of the named host function is refused (0 returned, nothing stored).
    void Refuse(const std::string &function, int nth) { refusals_[function] = nth; }
    int Attempts(const std::string &function) const;

    std::vector<SfrDefinitionRecord> sfrDefinitions;
    std::vector<VtrRecord> vtrs;
    std::vector<const InterruptDefinition *> interrupts;
    std::vector<WatchRecord> watches;
    std::vector<TimerRecord> timers;
    std::vector<MenuRecord> menu;
    std::vector<WriteRecord> writes; // every SFR and VTR write by the plug-in, in order
    std::vector<std::string> calls;  // every host function called, in order
    std::vector<std::pair<AgsiHandle, uint32_t>> timerSettings; // every AgsiSetTimer
    std::vector<AgsiWindow> focusChanges;
    std::vector<std::string> commands;
    std::vector<std::string> violations;
    // Every SFR, bit, VTR, interrupt, watch, timer and menu entry, in registration order, as the probe
    // prints them ("sfr P0 0x80", "watch vtr S0IN W", ...).
    std::vector<std::string> registrations;
    // Off: no call log, write log, timer log or refusals (a long run keeps no history).
    bool recording = true;
    // Run after the plug-in wrote a VTR (its watches have run) and after it sent a command.
    std::function<void(const VtrRecord &)> onVtrWrite;
    // Run when the plug-in writes an SFR, before that write's watches (so nested writes follow it), and
    // when it asks for a repaint.
    std::function<void(uint32_t sfr, uint32_t value, uint32_t mask)> onSfrWrite;
    std::function<void()> onUpdateWindows;
    std::function<void(const std::string &)> onCommand;
    // Run after each host timer's callback has returned.
    std::function<void()> afterTimerCallback;
    std::string loadError;

    int watchDepthLimit = 16;
    // What the host answers for a watch it has set: any non-zero value means accepted to a host.
    int watchAnswer = 1;
    uint32_t programCounter = 0;
    uint32_t inInterrupt = 0;
    uint32_t externalClockRate = 12000000;
    double clockFactor = 1.0;
    uint64_t states = 0;
    int updateWindowsCalls = 0;
    std::string config;

    // AgsiHostInterface
    int DefineSFR(const char *name, uint32_t sfr, uint32_t type, uint32_t bit) override;
    AgsiHandle DefineVTR(const char *name, uint32_t type, uint32_t initial) override;
    int DeclareInterrupt(const InterruptDefinition *source) override;
    int SetWatchOnSFR(uint32_t sfr, AgsiCallback callback, uint32_t access) override;
    int SetWatchOnVTR(AgsiHandle vtr, AgsiCallback callback, uint32_t access) override;
    AgsiHandle CreateTimer(AgsiCallback callback) override;
    int DefineMenuItem(const PeripheralMenuEntry *entry) override;
    int WriteSFR(uint32_t sfr, uint32_t value, uint32_t mask) override;
    int ReadSFR(uint32_t sfr, uint32_t *current, uint32_t *previous, uint32_t mask) override;
    int WriteVTR(AgsiHandle vtr, uint32_t value) override;
    int ReadVTR(AgsiHandle vtr, uint32_t *value) override;
    void SetSFRReadValue(uint32_t value) override;
    int ReadMemory(uint32_t address, uint32_t length, uint8_t *buffer) override;
    int WriteMemory(uint32_t address, uint32_t length, const uint8_t *buffer) override;
    void SetTimer(AgsiHandle timer, uint32_t interval) override;
    uint32_t GetProgramCounter() override;
    uint32_t IsInInterrupt() override;
    void UpdateWindows() override;
    void HandleFocus(AgsiWindow window) override;
    uint32_t GetExternalClockRate() override;
    double GetClockFactor() override;
    void ExecuteCommand(const char *command) override;
    void UnusedFunctionCalled(const char *name) override;

    void *exportsModule() const { return exports_; }

  private:
    // Counts the call and says whether it is the one to refuse.
    bool Call(const char *function);
    bool ValidSfr(uint32_t sfr, const char *function);
    void RunWatches(bool onVtr, uint32_t target, bool write);
    TimerRecord *NextDue(uint64_t by);
    void Fire(TimerRecord &timer);

    void *exports_ = nullptr;
    AgsiHostBindFn bind_ = nullptr;
    void *plugin_ = nullptr;
    uint32_t (*entry_)(uint32_t, void *) = nullptr;
    uint8_t sfrs_[128] = {};
    uint8_t previous_[128] = {};
    uint8_t data_[128] = {};
    std::vector<uint8_t> code_ = std::vector<uint8_t>(0x10000, 0);
    bool readValueSet_ = false;
    uint32_t readValue_ = 0;
    int watchDepth_ = 0;
    // Indexes into `watches` per SFR and per VTR handle: a write runs through its own watches only.
    std::map<uint32_t, std::vector<size_t>> sfrWatchIndex_, vtrWatchIndex_;
    std::map<std::string, int> attempts_;
    std::map<std::string, int> refusals_;
};
