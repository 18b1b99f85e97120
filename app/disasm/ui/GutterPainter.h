#pragma once
// The breakpoint gutter beside a listing: a disc for each kind of breakpoint set at a line's code
// address and a green arrow beside the PC line. One painter for the gutters of the listings.

#include <cstdint>

class QPainter;
class ProgramListing;

class GutterPainter {
  public:
    static constexpr int Width = 25;

    // The program window's gutter: the listing's lines from `firstLine` down, `lineHeight` pixels
    // apart, until `height`; discs beside instruction lines, the arrow beside line `pcLine`
    // (comment line or not).
    void PaintProgramGutter(QPainter &painter, const ProgramListing &listing, int firstLine, int lineHeight,
                            int height, int pcLine) const;

  private:
    // In the circle from (5, y + 2) to (15, y + 12): teal for a software breakpoint (shown in
    // simulator projects, or while the software trace is on), then orange for an opcode
    // breakpoint, then red for the PC breakpoint.
    void PaintBreakpoints(QPainter &painter, int y, uint32_t address) const;
    void PaintArrow(QPainter &painter, int y) const;
};
