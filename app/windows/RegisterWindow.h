#pragma once
// The peripheral register windows without their widgets. A window is a set of controls (value
// edits, boxes, combo boxes) bound to SFR bits, bit fields and pin levels; what a user action
// changes, whether the target reads the register back and which windows repaint afterwards come
// from the window's table. A window registers itself while it is open, so that the others (and
// the main window) reach it by its id; every refresh tests that it is still there.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/windows/ValueEdit.h"

enum RegWinId : uint8_t {
    RW_SFR, // the SFR map window
    RW_PORT0,
    RW_PORT1,
    RW_PORT2,
    RW_PORT3,
    RW_TIMER0,
    RW_TIMER1,
    RW_TIMER2, // both timer 2 forms
    RW_CCUNIT,
    RW_UART0,
    RW_UART1,
    RW_MDU,
    RW_INT,
    RW_COUNT,
};

using RefreshList = std::vector<RegWinId>;

// How a value is painted: red when a refresh found it changed, black when not, the window text
// colour after an edit ended.
enum class ValueMark : uint8_t { WindowText, Black, Red };

struct RegisterEdit {
    // `maxLength` 0: no limit on what the user types.
    RegisterEdit(std::string name, std::string caption, bool pin = false, int maxLength = 4)
        : Name(std::move(name)), Caption(std::move(caption)), Edit(255, 2, maxLength), Pin(pin) {}
    std::string Name;    // "TCON_Edit"
    std::string Caption; // its label
    ValueEdit Edit;
    ValueMark Mark = ValueMark::Black;
    uint8_t Painted = 0; // the value the window's last refresh put into the edit
    bool Pin = false;    // one of the pin controls, hidden in hardware projects
};

// A text the window sets at each refresh ("Status" of the MDU window).
struct RegisterLabel {
    std::string Name;
    std::string Text;
};

struct RegisterBox {
    explicit RegisterBox(std::string name, std::string caption = "", std::string hint = "",
                         bool checked = false, bool pin = false)
        : Name(std::move(name)), Caption(std::move(caption)), Hint(std::move(hint)), Checked(checked),
          Pin(pin) {}
    std::string Name;
    std::string Caption;
    std::string Hint;
    bool Checked = false;
    bool Pin = false;
};

struct RegisterCombo {
    std::string Name;
    std::vector<std::string> Items;
    int Index = 0;
};

// Position section, help topic and whether the window's own help handler opens it.
struct RegisterWindowInfo {
    const char *Section;
    int HelpContext;
};
const RegisterWindowInfo &RegisterWindowInfoOf(RegWinId id);

// The open register windows after a debug command or an SFR edit: RunUpdate of each, ports to
// interrupts.
void RunUpdateRegisterWindows();
// After a reset: ResetUpdate of the ports, timers 0 to 2, UART 0 and the interrupts.
void ResetRegisterWindows();
// When a hardware session starts: ResetUpdate of the ports, timers 0 and 1, UART 0 and the MDU.
void SessionResetRegisterWindows();

// The open flag of a register window (the SFR map's for RW_SFR).
std::atomic<bool> &RegisterWindowFlag(RegWinId id);

class RegisterWindow {
  public:
    RegisterWindow(const RegisterWindow &) = delete;
    RegisterWindow &operator=(const RegisterWindow &) = delete;
    virtual ~RegisterWindow();

    // The open window of `id`, or nullptr.
    static RegisterWindow *Open(RegWinId id);

    RegWinId Id() const { return id_; }

    virtual void RunUpdate() = 0;
    virtual void ResetUpdate() = 0;
    // Leaves an edit in progress without storing it (every refresh does this first).
    void FinishEdition();
    // The window became the active child window.
    virtual void FormActivate() {}

    // User actions, by control index.
    virtual void ClickBox(size_t box, bool checked) = 0;
    virtual void ChooseCombo(size_t, int) {}
    void DoubleClickEdit(size_t edit);
    void TypeEdit(size_t edit, const std::string &text);
    // The focus left the edit: the accepted entry, or for a rejected one the value the edit showed
    // before, is stored and acts (written to the target in a hardware project).
    void LeaveEdit(size_t edit);
    // Enter in the edit: the name of the control that takes the focus.
    virtual std::string EnterTarget(size_t edit) const = 0;

    std::vector<RegisterEdit> Edits;
    std::vector<RegisterBox> Boxes;
    std::vector<RegisterCombo> Combos;
    std::vector<RegisterLabel> Labels;
    bool Updating = false;
    // Called after the window's state changed: the view shows it again.
    std::function<void()> Repaint;

  protected:
    explicit RegisterWindow(RegWinId id);
    // An accepted entry of `edit`.
    virtual void StoreEdit(size_t edit, uint8_t value) = 0;
    void Changed() const {
        if (Repaint) Repaint();
    }

  private:
    RegWinId id_;
};

// The timer 2 item opens the compare/capture variant whenever the core enables TIMER2CC, the unit
// the simulator runs then: the window never shows the registers of a timer that does not run.
bool Timer2ccWindowInUse();

// The SFR value at the address; 0 for an address below the SFR space.
uint8_t SfrValue(uint8_t address);
void SetSfrValue(uint8_t address, uint8_t value);
// The one write of an SFR by a register window (ModelEdits). `change` maps the SFR's value at the moment
// of the write to the new one, so that a bit edited during a run keeps the bits the program changed
// meanwhile. True: written at once, the window then repaints and writes through in its own order. False:
// a command runs and applies it later, together with its write to the target (read back when
// `readBack`), which in a hardware project reads the SFR from the target first; the command's refresh
// shows it.
using SfrChange = std::function<uint8_t(uint8_t)>;
bool EditSfr(uint8_t address, SfrChange change, bool readBack);
// The SFR set to `value`, or one bit of it set or cleared.
SfrChange SfrSetTo(uint8_t value);
SfrChange SfrBitTo(uint8_t mask, bool set);
bool HardwareProject();
// The change the user made is written to the target in a hardware project, and read back when
// `readBack`.
void WriteThrough(uint8_t address, bool readBack);
// RunUpdate of each open window of the list, in order.
void RefreshWindows(const RefreshList &windows);
// Bit `bit` of the SFR's note in the core description, after "TCON.5": the hint of a bit box.
std::string BitHint(const std::string &fixed, uint8_t address, int bit, bool withNote);
