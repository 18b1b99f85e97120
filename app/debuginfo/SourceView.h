#pragma once
// What the source window does between paints, without the window: which module it shows, the PC's
// line and the highlighted line, the line backgrounds, the scroll rule, the breakpoint toggles of
// a line and the states of its popup menu.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/debuginfo/SourceLines.h"

struct SourceViewStateType {
    int ShownModule = -1;            // the module on show; -1 none
    int PcModule = -1;               // the module of the PC's line; -1 when the PC is on no line
    int MissingModule = -1;          // the PC's module whose file was reported missing; -1 none
    std::string MissingFile;         // the left-out module's file reported missing; "" none
    std::uint32_t ActiveLine = 0;    // the PC's line, 0 none
    std::uint32_t HighlightLine = 0; // the highlighted line, 0 none
};
extern SourceViewStateType SourceViewState;
inline int &ShownModule = SourceViewState.ShownModule;
inline std::uint32_t &ActiveLine = SourceViewState.ActiveLine;
inline std::uint32_t &HighlightLine = SourceViewState.HighlightLine;

// Line colours (TColor, 0x00BBGGRR).
inline constexpr std::uint32_t ActiveLineColor = 0xE4E4E4;
inline constexpr std::uint32_t ExecutedLineColor = 0xF4F4F4;
inline constexpr std::uint32_t NotExecutedLineColor = 0xFFFFFF;
inline constexpr std::uint32_t HighlightLineColor = 0x00FFFF;
inline constexpr std::uint32_t HighlightActiveLineColor = 0x00F0F0;

// The arrow and the grey line belong to the PC's module only.
bool ActiveLineShown();

// ShowSourceLine: for an address that starts a line, shows its module's file through `showFile`
// when that module is not on show (the result is then showFile's). ShownModule changes only with the
// file on show. False without a line start.
bool ShowSourceLine(std::uint32_t address, const std::function<bool(int)> &showFile);

// RunUpdate's rule: the line of the PC, or of the nearest line start below it in its function, is
// the PC's line (ActiveLine, of its module); true when ShowSourceLine succeeds for it. A module whose
// file is missing is asked for once while the PC stays in it; the file on show then stays, without the
// PC's line. A line of a module the reader left out for its missing file (MissingSourceLines) is
// reported through `reportMissing` once per entry, the file on show staying without the PC's line.
// On no line, false and no PC's line (ActiveLine 0).
bool UpdateActiveLine(std::uint32_t pc, const std::function<bool(int)> &showFile,
                      const std::function<void(const std::string &)> &reportMissing = {});

// The line an address starts (ShowSourceLine, SetHighlightLine): none without a line start.
SourceLocation LineOfLineStart(std::uint32_t address);

// The background of each line 1..lineCount of the shown module; index 0 unused. Lines past the
// file's end are left out.
enum class LineBack : std::uint8_t { None, Active, Executed, NotExecuted, Highlight, HighlightActive };
std::vector<LineBack> LineBackgrounds(std::uint32_t lineCount);
std::uint32_t LineBackColor(LineBack back); // TColor; None gives the window colour 0xFFFFFF
const char *LineBackName(LineBack back);    // "active", "executed", ...; "" for None

// The first visible row after bringing `line` into a view of `rows` rows starting at row `first`
// (rows from 0): unchanged when it is in view, else the line half a view from the top.
int ScrollFirstRow(int first, int rows, std::uint32_t line);

// The toggles of a line of a module. The software toggle inverts every address of the line; with
// banking only the first address of the first bank holding the line, a common one in every bank.
// True when the line has code.
bool ToggleLineSoftwareBreakpoint(int module, std::uint32_t line);
// The PC toggle disables the breakpoint when it is at any address of the line, else enables it at
// the last one. True when it changed (the hardware breakpoints go to the target once).
bool ToggleLinePcBreakpoint(int module, std::uint32_t line);
// Inverts the opcode flag of every address of the line; returns the addresses whose flag became
// set (each is written and tested on the target).
std::vector<std::uint32_t> ToggleLineOpcodeBreakpoint(int module, std::uint32_t line);

// The popup's items, in menu order.
struct SourceMenuItemState {
    bool Visible = true;
    bool Enabled = true;
};
struct SourcePopupStates {
    SourceMenuItemState TogglePc, ToggleOpcode, ToggleSoftware, ClearAllOpcode, ClearAllSoftware, ClearAll;
};
SourcePopupStates SourcePopup();
