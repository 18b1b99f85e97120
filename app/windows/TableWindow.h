#pragma once
// A register window described entirely by a table: its value edits, bit boxes, combo boxes and
// pin boxes, each bound to an SFR (through its address variable, read at every use) or a pin
// level, with the windows each user action repaints, in order.

#include <string>
#include <vector>

#include "app/windows/RegisterWindow.h"

struct TableEdit {
    std::string Name;
    std::string Caption;
    const uint8_t *Sfr;
    bool Marked; // a refresh paints a changed value red
    RefreshList Refresh;
    std::string Next;         // Enter moves the focus here
    bool DisplayOnly = false; // never editable
    bool MarkOnReset = false; // ResetUpdate paints a changed value red as well
    int MaxLength = 4;        // characters the user may type; 0 for no limit
};

struct TableBit {
    std::string Name;
    std::string Caption;
    const uint8_t *Sfr;
    uint8_t Bit;
    std::string Hint; // "TCON.5"
    bool Note;        // the hint adds the core description's note of the bit
    RefreshList Refresh;
};

struct TableCombo {
    std::string Name;
    std::vector<std::string> Items;
    const uint8_t *Sfr;
    uint8_t Mask; // of the field, in place
    uint8_t Shift;
    RefreshList Refresh;
    // A box whose items are no plain field: the item T2CON shows, and T2CON after a choice.
    uint8_t (*Index)(uint8_t) = nullptr;
    uint8_t (*Write)(uint8_t, unsigned) = nullptr;
};

struct TablePin {
    std::string Name;
    std::string Caption;
    uint8_t Pin; // index into CpuState.PinLevels
};

struct RegisterTable {
    RegWinId Id;
    bool ReadBack;        // write, read back; else write only
    bool ResetOnActivate; // each activation repaints with ResetUpdate
    std::vector<TableEdit> Edits;
    std::vector<TableBit> Bits;
    std::vector<TableCombo> Combos;
    std::vector<TablePin> Pins;
    bool Finishes = true;   // a refresh ends an edit in progress; else it replaces the text only
    bool NoteHints = false; // a bit hint is its text and the bit's note, or empty without a note
    // A refresh paints an edit red when its register differs from the value the last refresh put
    // into it; else when it differs from what the edit shows (an accepted entry counts as shown).
    bool MarkPainted = false;
    bool RunUpdateOnCreate = false; // creation runs RunUpdate (before the first activation)
    bool WriteAfterRefresh = false; // a user change repaints the windows first, then goes to the target
};

// Boxes are the table's bits, then its pins.
class TableWindow : public RegisterWindow {
  public:
    explicit TableWindow(const RegisterTable &table);

    void RunUpdate() override { Update(true); }
    void ResetUpdate() override { Update(false); }
    void FormActivate() override;
    void ClickBox(size_t box, bool checked) override;
    void ChooseCombo(size_t combo, int index) override;
    std::string EnterTarget(size_t edit) const override;

    const RegisterTable &Table() const { return table_; }

  protected:
    void StoreEdit(size_t edit, uint8_t value) override;
    // What a window shows beyond its table, set during each refresh.
    virtual void UpdateMore() {}
    // The user's change of the SFR: written (ModelEdits), repainted and written through to the target.
    void Act(uint8_t address, SfrChange change, const RefreshList &refresh);

  private:
    void Update(bool mark);

    const RegisterTable &table_;
};

// The tables of the windows.
const RegisterTable &Timer0Table();
const RegisterTable &Timer1Table();
const RegisterTable &Uart0Table();
const RegisterTable &Uart1Table();
const RegisterTable &Timer2Table();
const RegisterTable &Timer2ccTable();
