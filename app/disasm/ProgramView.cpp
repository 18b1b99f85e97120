/*
 * Keeps the program window's line state in PrgViewState and moves that state over a
 * ProgramListing. ListImages builds a listing, records its bank and clamps the PC and highlight
 * lines into it. MarkPcLine finds the PC's line and may add a start point and rebuild once.
 * RunUpdateListing takes fresh images, rebuilds only on a bank switch in a banked project, and
 * then marks the PC. FirstVisibleLineFor is plain scroll arithmetic that reads no state.
 */
#include "app/disasm/ProgramView.h"

#include <algorithm>

#include "app/disasm/DasmFile.h"
#include "app/model/RestoreStart.h"
#include "app/model/vars.h"

PrgViewStateType PrgViewState;

namespace {
const GlobalResetEntry Reset{[] { RestoreStart(PrgViewState); }};

// Keeps the line in the range 0 to LineCount() - 1; an empty listing gives 0, since max(0, -1) is
// 0. With 10 lines, 12 becomes 9 and -3 becomes 0.
int Clamp(int line, const ProgramListing &listing) {
    return std::clamp(line, 0, std::max(0, listing.LineCount() - 1));
}

// The line indexes stay inside a new listing, and no line is yellow.
void ListingRebuilt(const ProgramListing &listing) {
    PrgPcLine = Clamp(PrgPcLine, listing);
    PrgHighlightLine = Clamp(PrgHighlightLine, listing);
    PrgHighlightShown = false;
}
} // namespace

void ListImages(ProgramListing &listing, ProgramImages images) {
    listing.Build(std::move(images));
    // A window reopened in another bank never shows the bank it listed before.
    PrgListedBank = listing.Bank();
    ListingRebuilt(listing);
}

void ViewCodeListing(ProgramListing &listing) {
    ListImages(listing, TakeProgramImages());
}

PcLineMark MarkPcLine(ProgramListing &listing) {
    PcLineMark mark;
    if (listing.LineCount() == 0) return mark;
    const uint32_t pc = listing.Pc();
    std::optional<int> line;
    if (pc > listing.LastListedAddress()) {
        line = listing.LineCount() - 1;
    } else {
        line = listing.InstructionLineOf(pc);
        if (!line) {
            // The walk went out of step before the PC: restart it there, once.
            DasmStartPoints.push_back(pc);
            SortDasmStartPoints();
            listing.Rebuild();
            ListingRebuilt(listing);
            mark.Rebuilt = true;
            line = listing.InstructionLineOf(pc);
            // If the new walk still misses the PC, the line of the nearest lower listed
            // instruction is used instead.
            if (!line) line = listing.LineAtOrBelow(pc);
        }
    }
    mark.Marked = listing.LineCount() > 0;
    mark.Line = PrgPcLine = Clamp(*line, listing);
    return mark;
}

int HighlightLineFor(const ProgramListing &listing, uint32_t address) {
    if (listing.LineCount() == 0) return -1;
    const std::optional<int> line = listing.InstructionLineOf(address);
    HighlightListingLine(listing, line ? *line : listing.LineAtOrBelow(address));
    return PrgHighlightLine;
}

bool HighlightListingLine(const ProgramListing &listing, int line) {
    if (line < 0 || line >= listing.LineCount()) return false;
    PrgHighlightLine = line;
    PrgHighlightShown = true;
    return true;
}

PcLineMark RunUpdateListing(ProgramListing &listing) {
    ProgramImages images = TakeProgramImages();
    const bool rebuilt = ProjectSettings.Banking == 1 && images.Bank != PrgListedBank;
    if (rebuilt)
        ListImages(listing, std::move(images));
    else
        listing.Refresh(std::move(images));
    PrgListedBank = listing.Bank();
    PcLineMark mark = MarkPcLine(listing);
    mark.Rebuilt |= rebuilt;
    return mark;
}

int FirstVisibleLineFor(int line, int top, int visibleLines, int lineCount) {
    const int p = visibleLines - 1;
    if (line >= top && line <= top + p) return top;
    int first = line - p / 2;
    if (line < p / 2)
        first = 0;
    else if (line > lineCount - p / 2)
        first = lineCount - p;
    return std::max(first, 0);
}
