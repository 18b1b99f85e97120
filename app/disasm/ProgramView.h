#pragma once
// What the program window does between paints, without the window: the listed bank, the PC line
// and the highlighted line, and the rules that move them.

#include <cstdint>

#include "app/disasm/ProgramListing.h"

// The window's state, kept while the program runs (not when the window closes).
struct PrgViewStateType {
    int PrgPcLine = 0;        // the line marked as the PC line
    int PrgHighlightLine = 0; // the line a click or a go-to highlighted last
    // Whether that line has the yellow background: only a click or a go-to gives it, and a new
    // listing's lines have none.
    bool PrgHighlightShown = false;
    uint8_t PrgListedBank = 0; // the code bank the listing shows
};
extern PrgViewStateType PrgViewState;
inline int &PrgPcLine = PrgViewState.PrgPcLine;
inline int &PrgHighlightLine = PrgViewState.PrgHighlightLine;
inline bool &PrgHighlightShown = PrgViewState.PrgHighlightShown;
inline uint8_t &PrgListedBank = PrgViewState.PrgListedBank;

// ViewCode's rebuild: lists the images anew and remembers their bank as the bank listed; the line
// indexes stay inside the new listing, and no line is yellow.
void ListImages(ProgramListing &listing, ProgramImages images);
// ListImages of the images taken from the model now (the caller holds the model).
void ViewCodeListing(ProgramListing &listing);

// MarkOpcode's rule for the program counter of the listing's images: its line when listed; the last
// line when it lies past the last listed instruction (nothing added); otherwise the PC becomes a
// start point and the listing is rebuilt once from the images it keeps. Sets PrgPcLine. Rebuilt
// tells the view to take the new lines.
struct PcLineMark {
    bool Marked = false; // false only on an empty listing
    int Line = 0;
    bool Rebuilt = false;
};
PcLineMark MarkPcLine(ProgramListing &listing);

// HighlightOpcode's line for an address: its line when listed, else the line of the nearest lower
// listed address (the last line past the end). Sets PrgHighlightLine and makes it yellow; never
// rebuilds. -1 on an empty listing.
int HighlightLineFor(const ProgramListing &listing, uint32_t address);
// A click's highlight: the line becomes PrgHighlightLine, yellow. False for a line not listed.
bool HighlightListingLine(const ProgramListing &listing, int line);

// RunUpdate's rule, while the caller holds the model: takes the model's images, rebuilds when a
// banked project's bank differs from the bank listed (else the lines stay with the new bytes and
// marks), then marks the PC. Rebuilt is true when either rebuilt the listing.
PcLineMark RunUpdateListing(ProgramListing &listing);

// The first visible line that shows line `line` when `top` is the first visible line now and
// `visibleLines` lines fit (the memo's height div the line height): unchanged while the line is
// visible, else the line in the middle, line 0 near the top and the last page near the end.
// Never below 0.
int FirstVisibleLineFor(int line, int top, int visibleLines, int lineCount);
