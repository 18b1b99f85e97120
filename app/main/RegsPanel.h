#pragma once
// The logic of the registers panel: its 42 fields, how each shows its register, how an entry is
// read and committed into CpuState (and the target), and where Enter moves the focus. The panel
// widget only renders these and forwards the user's actions. Its writes go through the windows' edit
// queue (app/model/ModelEdits.h): while a command runs, the command writes them at its next boundary.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// R0..R7 of bank 0 first (field 8 * bank + r), then the CPU and ALU registers.
enum RegField : uint8_t {
    RF_R0_B0 = 0,
    RF_PC = 32,
    RF_SP,
    RF_DPX0,
    RF_DPTR0,
    RF_DPX1,
    RF_DPTR1,
    RF_MXAX,
    RF_PSW,
    RF_ACC,
    RF_B,
    RF_COUNT,
};

enum RegFieldWidth : uint8_t { RW_BYTE, RW_WORD, RW_PC };

RegFieldWidth FieldWidth(RegField field);
// The field's name as the panel names its control ("R3_B2_Edit", "PC_Edit", "acc_edit").
std::string FieldName(RegField field);

// The register's current value in CpuState.
uint32_t FieldValue(RegField field);
// "0x" + upper-case hex digits: 2 for bytes, 4 for the data pointers, 4 or 6 for the PC (by the
// architecture); a wider value shows all its digits.
std::string FormatField(RegField field, uint32_t value);
std::string CurrentFieldText(RegField field);

// A typed number (platform::ParseTypedNumber) with its sign; nothing for anything else.
std::optional<int64_t> TypedValue(std::string_view text);

// Which fields show a value that the last command changed (drawn red). An update marks a field
// whose value differs from the one it showed before, so a second update with no change in between
// marks nothing.
class RegChangeMarks {
  public:
    // The values now in CpuState become the shown ones; no field is marked (reset, opening).
    void Clear();
    // Updates the field; true: draw it red. `keepMarks`: a field marked stays marked.
    bool Update(RegField field, bool keepMarks);
    // The field shows its current value; its mark stays.
    void Show(RegField field);
    // The user wrote the field: it shows the new value, unmarked.
    void Committed(RegField field);
    // The user's `value` waits for the running command: the field shows it, unmarked. The model is the
    // command's now, so its value is not read.
    void CommittedLater(RegField field, uint32_t value);
    bool Marked(RegField field) const { return Marks[field]; }

  private:
    std::array<uint32_t, RF_COUNT> Shown{};
    std::array<bool, RF_COUNT> Marks{};
};

// The panel's views to repaint after a commit.
enum RegRefresh : uint8_t { RR_RAM_AND_WATCH, RR_REGISTER_VIEWS, RR_PSW, RR_PC };

struct RegCommit {
    std::string Text; // what the field shows afterwards
    RegRefresh Refresh;
    uint32_t Value; // what is stored
    bool Written;   // false: it waits for the running command, whose refresh shows it
};

// The PC is not taken while a command runs: the command goes on from where it stands (a step over
// runs to the return address, a run on the board moves the PC itself), so a PC written at its
// boundary would jump the program at a moment the user cannot see. The panel refuses it with this.
bool FieldWaitsForStop(RegField field);
inline constexpr const char *PcBusyCaption = "Program Counter";
inline constexpr const char *PcBusyText = "Please stop the program before you change the PC.";

// Validates `text` (a refused entry takes `saved`, the value shown when the edit began), stores it
// into CpuState and, in hardware projects, writes it to the target and reads it back: at once, or by
// the running command at its next boundary. While a command runs, an entry that stores the value shown
// when the edit began writes nothing. Not for a field that waits for the stop.
RegCommit CommitField(RegField field, std::string_view text, uint32_t saved);

// Sets or clears a PSW bit from its flag box; hardware projects write PSW to the target. The bit goes
// into PSW as it is when written: on the target, a command's boundary reads PSW from it first. False:
// it waits for the running command.
bool CommitPswBit(int bit, bool set);

// The field that receives the focus when Enter is pressed in `field`.
RegField NextField(RegField field, bool dpx1Enabled);

// The bank (0..3) that PSW selects.
int SelectedBank();
