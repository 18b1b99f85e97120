#include "app/windows/IntWindow.h"

#include <algorithm>
#include <cstdio>

#include "app/model/constants.h"
#include "app/model/vars.h"

IntWinGlobalsType IntWinGlobals;

namespace {

// The selected row outlives every window and project: only a program start resets it.
const GlobalResetEntry Reset{[] { RestoreStart(IntWinGlobals); }, GlobalResetKind::Program};

bool Resolves(uint8_t sfr, uint8_t bit) {
    return sfr >= 0x80 && bit < 8;
}

// The bit as "0" or "1". "?" when it does not resolve (a core description without that SFR or
// bit): a digit there would show a value that no register holds.
std::string BitText(const std::string &name, uint8_t sfr, uint8_t bit) {
    const std::string digit = !Resolves(sfr, bit) ? "?" : (SfrValue(sfr) >> bit & 1) ? "1" : "0";
    return " " + name + "=" + digit + " ";
}

const CpuInterruptsType *Source(int row) {
    if (row < 1 || size_t(row) > CpuState.Interrupts.size()) return nullptr;
    return &CpuState.Interrupts[size_t(row - 1)];
}

} // namespace

const char *const IntWindow::Headings[Columns] = {" Source ", " Vector ",   " Request ",
                                                  " Enable ", " Priority ", ""};

IntWindow::IntWindow() : RegisterWindow(RW_INT) {
    Boxes.emplace_back("EACheckBox", "EA");
    Boxes.emplace_back("RequestCheckBox");
    Boxes.emplace_back("EnableCheckBox");
    Boxes.emplace_back("PriorityCheckBox");
    Cells.resize(std::max<size_t>(CpuState.Interrupts.size(), 1));
    // The grid highlights the remembered source, not the first one: a highlight on another row
    // than the source the boxes act on would invite clicks on the wrong bits. A remembered row
    // without a source keeps the first row highlighted and acts on nothing.
    HighlightedRow = Source(IntSelectedRow) != nullptr ? IntSelectedRow : 1;
    ResetUpdate();
}

void IntWindow::Fill(bool blanks, bool keepColours) {
    for (size_t k = 0; k < CpuState.Interrupts.size(); ++k) {
        const CpuInterruptsType &source = CpuState.Interrupts[k];
        auto &row = Cells[k];
        char vector[16];
        std::snprintf(vector, sizeof vector, blanks ? " 0x%02X " : "0x%02X", source.Vector);
        row[0].Text = source.Name;
        row[1].Text = vector;
        const std::string bits[3] = {BitText(source.RequestName, source.RequestSfr, source.RequestBit),
                                     BitText(source.EnableName, source.EnableSfr, source.EnableBit),
                                     BitText(source.PriorityName, source.PrioritySfr, source.PriorityBit)};
        for (int c = 0; c < 3; ++c) {
            IntCell &cell = row[size_t(2 + c)];
            if (cell.Text != bits[c]) {
                cell.Text = bits[c];
                cell.Red = true;
            } else if (!keepColours) {
                cell.Red = false;
            }
        }
    }
}

void IntWindow::RunUpdate() {
    Fill(true, false);
    CheckUpdate();
    Updating = true;
    Boxes[EaBox].Checked = (SfrValue(SfrAddrIE) & 0x80) != 0;
    Updating = false;
    Changed();
}

void IntWindow::ResetUpdate() {
    RunUpdate();
    for (auto &row : Cells)
        for (IntCell &cell : row)
            cell.Red = false;
    Changed();
}

void IntWindow::ValueUpdate() {
    Fill(false, true);
    Changed();
}

void IntWindow::CheckUpdate() {
    const CpuInterruptsType *source = Source(IntSelectedRow);
    if (source == nullptr) return;
    RequestLabel = source->RequestName;
    EnableLabel = source->EnableName;
    PriorityLabel = source->PriorityName;
    auto bit = [](uint8_t sfr, uint8_t b) { return Resolves(sfr, b) && (SfrValue(sfr) >> b & 1) != 0; };
    Boxes[RequestBox].Checked = bit(source->RequestSfr, source->RequestBit);
    Boxes[EnableBox].Checked = bit(source->EnableSfr, source->EnableBit);
    Boxes[PriorityBox].Checked = bit(source->PrioritySfr, source->PriorityBit);
    Changed();
}

void IntWindow::SelectRow(int row) {
    if (row < 1 || size_t(row) > Cells.size()) return;
    HighlightedRow = row;
    IntSelectedRow = row;
    CheckUpdate();
}

void IntWindow::ClickBox(size_t box, bool checked) {
    if (Updating || box >= Boxes.size()) return;
    uint8_t sfr = SfrAddrIE;
    uint8_t bit = 7;
    if (box != EaBox) {
        const CpuInterruptsType *source = Source(IntSelectedRow);
        if (source == nullptr) return;
        sfr = box == RequestBox  ? source->RequestSfr
              : box == EnableBox ? source->EnableSfr
                                 : source->PrioritySfr;
        bit = box == RequestBox  ? source->RequestBit
              : box == EnableBox ? source->EnableBit
                                 : source->PriorityBit;
    }
    if (!Resolves(sfr, bit)) {
        Boxes[box].Checked = false;
        Changed();
        return;
    }
    Boxes[box].Checked = checked;
    if (!EditSfr(sfr, SfrBitTo(uint8_t(1u << bit), checked), false)) {
        // A command runs: its refresh shows the edit once it is written.
        Changed();
        return;
    }
    ValueUpdate();
    RefreshWindows({RW_SFR});
    WriteThrough(sfr, false);
}
