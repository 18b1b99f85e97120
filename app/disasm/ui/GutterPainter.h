#pragma once
// The gutters beside a listing or a source text: a disc for each kind of breakpoint on a line and
// a green arrow beside the PC line, or the line numbers. One painter for every gutter; the mode
// says which.

#include <cstdint>

class QColor;
class QPainter;
class QRect;
class ProgramListing;
struct SourceLineMarks;

enum class GutterMode {
    ProgramMarks, // the program window's listing: marks by each line's code address
    SourceMarks,  // a source text: marks by line
    LineNumbers,  // a source text's line numbers, right-aligned, no separator
};

class GutterPainter {
  public:
    static constexpr int Width = 25;
    static constexpr int LineNumberWidth = 40;

    explicit GutterPainter(GutterMode mode = GutterMode::ProgramMarks) : mode_(mode) {}

    // The background of `area`, then (but for line numbers) the two-pixel separator at the right
    // edge of a gutter `width` pixels wide.
    void PaintFrame(QPainter &painter, const QRect &area, int width, const QColor &background) const;

    // The program window's gutter: the listing's lines from `firstLine` down, `lineHeight` pixels
    // apart, until `height`; discs beside instruction lines, the arrow beside line `pcLine`
    // (comment line or not).
    void PaintProgramGutter(QPainter &painter, const ProgramListing &listing, int firstLine, int lineHeight,
                            int height, int pcLine) const;

    // The source window's gutter: rows from `firstRow` (line firstRow + 1) while below `height`
    // and at most `lineCount` lines; discs from the marks, the arrow beside `arrowLine` (1-based,
    // 0 none). `softwareShown`: teal discs are drawn (simulator, or while the software trace is on).
    void PaintSourceGutter(QPainter &painter, const SourceLineMarks &marks, bool softwareShown, int firstRow,
                           int lineHeight, int height, int lineCount, std::uint32_t arrowLine) const;

    // Line numbers from firstRow + 1, right-aligned to width - 2, standing on each row's baseline
    // `ascent` pixels below its top.
    void PaintLineNumbers(QPainter &painter, int firstRow, int lineHeight, int ascent, int height,
                          int lineCount, int width) const;

  private:
    // In the circle from (5, y + 2) to (15, y + 12): teal for a software breakpoint, then orange
    // for an opcode breakpoint, then red for the PC breakpoint.
    void PaintDiscs(QPainter &painter, int y, bool software, bool opcode, bool pc) const;
    void PaintArrow(QPainter &painter, int y) const;

    GutterMode mode_;
};
