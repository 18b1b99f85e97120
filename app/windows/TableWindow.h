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
    std::string Next; // Enter moves the focus here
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
    uint8_t EditAddress(size_t edit) const override { return *table_.Edits.at(edit).Sfr; }

    const RegisterTable &Table() const { return table_; }

  protected:
    void StoreEdit(size_t edit, uint8_t value) override;

  private:
    void Update(bool mark);
    void Act(uint8_t address, const RefreshList &refresh);

    const RegisterTable &table_;
};

// The tables of the windows.
const RegisterTable &Timer0Table();
const RegisterTable &Timer1Table();
