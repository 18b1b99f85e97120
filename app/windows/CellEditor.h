#pragma once
// The memory cell editors ("Internal Data Memory Properties", "External Data Memory Properties")
// and the SFR editor ("Special Function Register Properties") without their widgets: one byte's
// value as hexadecimal and eight bit boxes, its software data breakpoint and the target's hardware
// breakpoint of that memory. Nothing is stored until OK.
//
// The window that opens an editor calls BeginCellEdit first, so at most one editor of each kind
// exists; the editor's view owns one CellEditor for its lifetime.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/BreakpointGroup.h"
#include "app/windows/ValueEdit.h"

enum class CellKind : uint8_t { Ram, Xram, Sfr };

// The editors' active flags and edited addresses, set by the windows before an editor opens.
struct CellEditorGlobalsType {
    bool RamEditActive = false;
    uint8_t RamEditAddress = 0;
    bool XramEditActive = false;
    uint32_t XramEditAddress = 0;
    bool SfrEditActive = false;
    uint8_t SfrEditAddress = 0x80;
};
extern CellEditorGlobalsType CellEditorGlobals;

inline bool &RamEditActive = CellEditorGlobals.RamEditActive;
inline uint8_t &RamEditAddress = CellEditorGlobals.RamEditAddress;
inline bool &XramEditActive = CellEditorGlobals.XramEditActive;
inline uint32_t &XramEditAddress = CellEditorGlobals.XramEditAddress;
inline bool &SfrEditActive = CellEditorGlobals.SfrEditActive;
inline uint8_t &SfrEditAddress = CellEditorGlobals.SfrEditAddress;

// The window's double-click on a cell: marks the editor of `kind` active for `address` (external
// RAM: 24 bits; SFR: 0x80..0xFF). False, and nothing changes, while that editor is open or for an
// address outside its memory.
bool BeginCellEdit(CellKind kind, uint32_t address);

// While a command runs, the byte belongs to the command: an editor opened then shows the byte as of the
// command's next hand-over (empty and disabled until then), and its OK writes a value only when the
// user changed the one the editor showed; the breakpoints are stored either way.
class CellEditor {
  public:
    // Opens the editor of `kind` on the address BeginCellEdit set.
    explicit CellEditor(CellKind kind);
    // Closing (OK, Cancel or the close box): the active and open flags are cleared.
    ~CellEditor();
    CellEditor(const CellEditor &) = delete;
    CellEditor &operator=(const CellEditor &) = delete;

    CellKind Kind() const { return kind_; }
    uint32_t Address() const { return address_; }
    const std::string &Caption() const { return caption_; }

    // A bit box clicked: the value takes the bit.
    void ClickBit(int bit, bool checked);
    // The focus left the value edit: a valid entry is taken and the bit boxes follow it.
    void LeaveValue();
    // Enter in any edit of the editor.
    static EnterFocus Enter() { return EnterFocus::OkAndBack; }

    // Stores the value and both breakpoints and refreshes the views. False when the software
    // breakpoint table refused the entry: the user was told, nothing was stored, the editor
    // stays open. True: the view closes the editor.
    bool Ok();

    // The value edit and the bit boxes show the byte; false while the editor waits for the command's
    // hand-over.
    bool ValueShown() const { return shown_.has_value(); }
    // The view's repaint, run when the byte read in a command's hand-over has come into the editor.
    std::function<void()> ValueRead;

    ValueEdit Value{0xFF, 2, 4};
    std::array<CheckBoxState, 8> Bits; // index: bit number
    BreakpointGroup Soft{false};
    BreakpointGroup Hard{HardReadWriteExclusive()};
    bool SoftMaskLabelVisible = true;
    std::string SoftWriteCaption;     // "Write", or "Change" in hardware projects
    std::string SoftWriteMaskCaption; // "Write Mask", or "Change to:"
    // SFR editor only: the register's name and the hints of the value edit and the bit boxes.
    std::string SfrName;
    std::string ValueHint;
    std::array<std::string, 8> BitHints;

  private:
    // The byte read from the model comes into the value edit and the bit boxes.
    void ShowValue(uint8_t value);
    bool StoreSoftBreakpoint() const;
    void StoreHardBreakpoint() const;
    // The window's corners after the breakpoints changed, when the value waits for a command or is
    // not written.
    void BreakUpdate() const;
    void CheckUpdate();

    CellKind kind_;
    uint32_t address_;
    std::string caption_;
    std::optional<uint8_t> shown_; // the byte read, as the editor first showed it
    // This editor while it lives, for the reading a command's hand-over makes later.
    std::shared_ptr<CellEditor *> self_ = std::make_shared<CellEditor *>(this);
};
