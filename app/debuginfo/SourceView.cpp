#include "app/debuginfo/SourceView.h"

#include <algorithm>

#include "app/model/BreakPoints.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

SourceViewStateType SourceViewState;

namespace {

const GlobalResetEntry Reset{[] { SourceViewState = {}; }};

bool Flagged(const BooleanTableType &table, std::uint32_t address) {
    return address < table.size() && LoadCodeBreakpointFlag(table[address]) == 1;
}

} // namespace

bool ShouldWarnMissingSource(int module) {
    std::vector<int> &warned = SourceViewState.WarnedModules;
    if (std::find(warned.begin(), warned.end(), module) != warned.end()) return false;
    warned.push_back(module);
    return true;
}

bool ActiveLineShown() {
    return ActiveLine != 0 && SourceViewState.PcModule >= 0 && SourceViewState.PcModule == ShownModule;
}

SourceLocation UpdateActiveLine(std::uint32_t pc) {
    const SourceLocation at = PcSourceLine(pc);
    SourceViewState.PcModule = at.Valid() ? at.Module : -1;
    ActiveLine = at.Valid() ? at.Line : 0;
    return at;
}

SourceLocation LineOfLineStart(std::uint32_t address) {
    return LineAt(FlatCodeLines(), address);
}

std::vector<LineBack> LineBackgrounds(std::uint32_t lineCount) {
    std::vector<LineBack> backs(std::size_t(lineCount) + 1, LineBack::None);
    if (ShownModule < 0) return backs;
    // Of several addresses of a line the last one decides: banks in order, addresses ascending.
    struct Decider {
        bool Set = false;
        std::size_t Bank = 0;
        std::uint32_t Address = 0;
        bool Executed = false;
    };
    std::vector<Decider> deciders(backs.size());
    const std::vector<CodeLines> all = AllCodeLines();
    for (std::size_t bank = 0; bank < all.size(); ++bank) {
        for (const CommentsEntryType &r : *all[bank].Records) {
            if (r.Module != ShownModule || r.Line == 0 || r.Line > lineCount) continue;
            if (r.Address >= all[bank].LineMap->size()) continue;
            Decider &d = deciders[r.Line];
            if (d.Set && (d.Bank > bank || (d.Bank == bank && d.Address > r.Address))) continue;
            d = {true, bank, r.Address, Flagged(*all[bank].Executed, r.Address)};
        }
    }
    const bool active = ActiveLineShown();
    for (std::uint32_t line = 1; line <= lineCount; ++line) {
        const bool isActive = active && line == ActiveLine;
        if (deciders[line].Set && line == HighlightLine)
            backs[line] = isActive ? LineBack::HighlightActive : LineBack::Highlight;
        else if (isActive)
            backs[line] = LineBack::Active;
        else if (deciders[line].Set)
            backs[line] = deciders[line].Executed ? LineBack::Executed : LineBack::NotExecuted;
    }
    return backs;
}

std::uint32_t LineBackColor(LineBack back) {
    switch (back) {
    case LineBack::Active:
        return ActiveLineColor;
    case LineBack::Executed:
        return ExecutedLineColor;
    case LineBack::Highlight:
        return HighlightLineColor;
    case LineBack::HighlightActive:
        return HighlightActiveLineColor;
    default:
        return NotExecutedLineColor;
    }
}

const char *LineBackName(LineBack back) {
    switch (back) {
    case LineBack::Active:
        return "active";
    case LineBack::Executed:
        return "executed";
    case LineBack::NotExecuted:
        return "not-executed";
    case LineBack::Highlight:
        return "highlight";
    case LineBack::HighlightActive:
        return "highlight-active";
    default:
        return "";
    }
}

int ScrollFirstRow(int first, int rows, std::uint32_t line) {
    if (line == 0) return first;
    const long row = long(line) - 1;
    const int view = std::max(rows - 1, 0);
    if (row >= first && row <= long(first) + view) return first;
    return row < view / 2 ? 0 : int(row - view / 2);
}

bool ToggleLineSoftwareBreakpoint(int module, std::uint32_t line) {
    struct Place {
        BooleanTableType *Table;
        std::uint32_t Address;
    };
    std::vector<Place> places;
    for (const CodeLines &code : AllCodeLines())
        for (std::uint32_t a : LineAddresses(code, module, line))
            places.push_back({code.Software, a});
    if (places.empty()) return false;
    const bool on = std::none_of(places.begin(), places.end(),
                                 [](const Place &p) { return Flagged(*p.Table, p.Address); });
    const bool banked = ProjectSettings.Banking != 0;
    for (const Place &p : places) {
        SetCodeBreakpointFlag(*p.Table, p.Address, on);
        if (!banked || !Flagged(BankTable.AllBanksFlags, p.Address)) continue;
        for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
            SetCodeBreakpointFlag(table, p.Address, on);
    }
    return true;
}

bool ToggleLinePcBreakpoint(int module, std::uint32_t line) {
    std::vector<std::uint32_t> addresses;
    for (const CodeLines &code : AllCodeLines()) {
        const std::vector<std::uint32_t> more = LineAddresses(code, module, line);
        addresses.insert(addresses.end(), more.begin(), more.end());
    }
    if (addresses.empty()) return false;
    const bool atLine = PcBreakpoint.Enabled == 1 && std::find(addresses.begin(), addresses.end(),
                                                               PcBreakpoint.Address) != addresses.end();
    if (atLine) {
        PcBreakpoint.Enabled = 0;
    } else {
        PcBreakpoint.Address = *std::max_element(addresses.begin(), addresses.end());
        PcBreakpoint.Enabled = 1;
    }
    return true;
}

std::vector<std::uint32_t> ToggleLineOpcodeBreakpoint(int module, std::uint32_t line) {
    std::vector<std::uint32_t> set;
    for (std::uint32_t a : LineAddresses(FlatCodeLines(), module, line)) {
        const bool on = !Flagged(OpcodeBreakpoints, a);
        SetCodeBreakpointFlag(OpcodeBreakpoints, a, on);
        if (on && Flagged(OpcodeBreakpoints, a)) set.push_back(a);
    }
    return set;
}

SourcePopupStates SourcePopup() {
    SourcePopupStates s;
    const ProjectType &p = ProjectSettings;
    if (p.TargetType == 0) {
        s.TogglePc.Enabled = false;
        s.ToggleOpcode = s.ClearAllOpcode = {false, false};
        return s;
    }
    // The firmware versions compare as texts, as the board reports them.
    const bool opcode =
        p.IpVersion[0] == 4 && p.IpVersionValid == 1 && p.QlbVersion > "3.01" && p.Banking == 0;
    s.ToggleOpcode = s.ClearAllOpcode = {opcode, opcode};
    s.ToggleSoftware.Enabled = s.ClearAllSoftware.Enabled = SoftwareTraceEnabled.load();
    return s;
}
