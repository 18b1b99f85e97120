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

bool ActiveLineShown() {
    // A line of another module is not marked in the file on show (after a highlight elsewhere).
    return ActiveLine != 0 && SourceViewState.PcModule >= 0 && SourceViewState.PcModule == ShownModule;
}

bool ShowSourceLine(std::uint32_t address, const std::function<bool(int)> &showFile) {
    const SourceLocation at = LineOfLineStart(address);
    if (!at.Valid()) return false;
    if (at.Module == ShownModule) return true;
    // A module whose file is missing does not become the one shown: its lines, marks and toggles
    // would land on the text of the file still on show.
    if (!showFile(at.Module)) return false;
    ShownModule = at.Module;
    return true;
}

bool UpdateActiveLine(std::uint32_t pc, const std::function<bool(int)> &showFile,
                      const std::function<void(const std::string &)> &reportMissing) {
    SourceViewStateType &s = SourceViewState;
    // The arrow is never left on a line the PC is not at: code without a line (library or start-up
    // code, a PC past the line map) marks nothing.
    s.PcModule = -1;
    ActiveLine = 0;
    if (pc >= LineMap.size()) return false;
    std::uint32_t address = pc;
    const bool onLine = OwningLineStart(FlatCodeLines(), pc, address);
    // A line of a module left out for its missing file: its code is no part of the line before it.
    const std::uint32_t floor = onLine ? address + 1 : 0;
    if (const MissingSourceLine missing = MissingLineOwning(pc);
        missing.File != nullptr && missing.Address >= floor) {
        // Asked once per entry into the module; the file on show stays, without the PC's line.
        if (s.MissingFile != *missing.File && reportMissing) reportMissing(*missing.File);
        s.MissingFile = *missing.File;
        s.MissingModule = -1;
        return false;
    }
    if (!onLine) return false;
    const int module = LineMap[address].Module;
    ActiveLine = LineMap[address].Line;
    s.PcModule = module;
    // Refreshes in a module whose file was reported missing ask no more: the box comes once.
    if (module != ShownModule && module == s.MissingModule) return false;
    if (!ShowSourceLine(address, showFile)) {
        s.MissingModule = module;
        s.MissingFile.clear();
        return false;
    }
    s.MissingModule = -1;
    s.MissingFile.clear();
    return true;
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
        const SourceIndexTableType &lineMap = *all[bank].LineMap;
        for (std::uint32_t a = 0; a < lineMap.size(); ++a) {
            const SourceIndexEntryType &entry = lineMap[a];
            if (entry.LineStart == 0 || entry.Module != ShownModule || entry.Line == 0 ||
                entry.Line > lineCount)
                continue;
            deciders[entry.Line] = {true, bank, a, Flagged(*all[bank].Executed, a)};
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
    // Counted in rows from 0 throughout: comparing the 1-based line with 0-based rows would leave a
    // line just below the view unscrolled and put the line one row off the middle.
    if (line == 0) return first;
    const long row = long(line) - 1;
    const int view = std::max(rows - 1, 0);
    if (row >= first && row <= long(first) + view) return first;
    return row < view / 2 ? 0 : int(row - view / 2);
}

bool ToggleLineSoftwareBreakpoint(int module, std::uint32_t line) {
    if (ProjectSettings.Banking == 0) {
        const CodeLines flat = FlatCodeLines();
        const std::vector<std::uint32_t> addresses = LineAddresses(flat, module, line);
        for (const std::uint32_t a : addresses)
            SetCodeBreakpointFlag(*flat.Software, a, !Flagged(*flat.Software, a));
        return !addresses.empty();
    }
    // Banked: the first address of the line, banks in order, in that bank; a common one in every bank.
    for (const CodeLines &code : AllCodeLines()) {
        const std::vector<std::uint32_t> addresses = LineAddresses(code, module, line);
        if (addresses.empty()) continue;
        const std::uint32_t a = addresses.front();
        const bool on = !Flagged(*code.Software, a);
        SetCodeBreakpointFlag(*code.Software, a, on);
        if (Flagged(BankTable.AllBanksFlags, a))
            for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
                SetCodeBreakpointFlag(table, a, on);
        return true;
    }
    return false;
}

bool ToggleLinePcBreakpoint(int module, std::uint32_t line) {
    std::vector<std::uint32_t> addresses;
    for (const CodeLines &code : AllCodeLines()) {
        const std::vector<std::uint32_t> more = LineAddresses(code, module, line);
        addresses.insert(addresses.end(), more.begin(), more.end());
    }
    if (addresses.empty()) return false;
    // One change and one message to the board: toggled address by address, a line of several
    // addresses would move the breakpoint along it and could never clear it.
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
