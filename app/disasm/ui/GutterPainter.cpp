/*
 * Paints the gutters beside the program listing and the source texts with Qt. PaintFrame fills the
 * background and draws the separator. The program and source painters walk the visible rows from y
 * 0 in lineHeight steps, drawing breakpoint discs through PaintDiscs and the green arrow through
 * PaintArrow. PaintLineNumbers writes right-aligned numbers. Program marks come from the listing's
 * kept tables and the global PC breakpoint, and source marks come from a SourceLineMarks.
 */
#include "app/disasm/ui/GutterPainter.h"

#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "app/debuginfo/SourceLines.h"
#include "app/disasm/ProgramListing.h"
#include "app/model/BreakPoints.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

namespace {

// TColor values are 0x00BBGGRR: teal 0x808000, orange 0x0080FF, red 0x0000FF, green 0x008000.
const QColor SoftwareColor(0, 128, 128);
const QColor OpcodeColor(255, 128, 0);
const QColor PcColor(255, 0, 0);
const QColor ArrowColor(0, 128, 0);

// Drawn with no outline; every disc fills the same 10 by 10 square, so a later disc covers an
// earlier one.
void Disc(QPainter &painter, int y, const QColor &color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRect(5, y + 2, 10, 10));
}

// Teal discs show only for target type 0 or while the software trace is enabled.
bool SoftwareShown() {
    return ProjectSettings.TargetType == 0 || SoftwareTraceEnabled;
}

} // namespace

void GutterPainter::PaintFrame(QPainter &painter, const QRect &area, int width,
                               const QColor &background) const {
    painter.fillRect(area, background);
    // Nothing more is drawn when the area ends left of the two separator columns, width - 2 and
    // width - 1.
    if (mode_ == GutterMode::LineNumbers || area.right() < width - 2) return;
    const QPalette palette;
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(width - 2, area.top(), width - 2, area.bottom());
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(width - 1, area.top(), width - 1, area.bottom());
}

void GutterPainter::PaintProgramGutter(QPainter &painter, const ProgramListing &listing, int firstLine,
                                       int lineHeight, int height, int pcLine) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int line = firstLine, y = 0; line < listing.LineCount() && y < height; ++line, y += lineHeight) {
        // Comment lines take no discs, but the arrow can still be drawn beside them.
        if (!listing.IsComment(line)) {
            const uint32_t address = listing.LineAddress(line);
            // The tables of the bank listed, which a running command may have switched away from.
            PaintDiscs(painter, y, listing.SoftwareBreakpointAt(address) && SoftwareShown(),
                       listing.OpcodeBreakpointAt(address),
                       PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == address);
        }
        if (line == pcLine) PaintArrow(painter, y);
    }
}

void GutterPainter::PaintSourceGutter(QPainter &painter, const SourceLineMarks &marks, bool softwareShown,
                                      int firstRow, int lineHeight, int height, int lineCount,
                                      std::uint32_t arrowLine) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int row = firstRow, y = 0; row < lineCount && y < height; ++row, y += lineHeight) {
        const std::uint32_t line = std::uint32_t(row) + 1;
        PaintDiscs(painter, y, softwareShown && marks.Has(marks.Software, line),
                   marks.Has(marks.Opcode, line), marks.Has(marks.Pc, line));
        if (line == arrowLine) PaintArrow(painter, y);
    }
}

void GutterPainter::PaintLineNumbers(QPainter &painter, int firstRow, int lineHeight, int ascent, int height,
                                     int lineCount, int width) const {
    const int digit = painter.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    painter.setPen(QPalette().color(QPalette::WindowText));
    for (int row = firstRow, y = 0; row < lineCount && y < height; ++row, y += lineHeight) {
        const QString text = QString::number(row + 1);
        // Assumes every digit is as wide as "0": with a digit width of 7 and a width of 40, "12"
        // starts at x 24.
        painter.drawText(width - 2 - int(text.size()) * digit, y + ascent, text);
    }
}

void GutterPainter::PaintDiscs(QPainter &painter, int y, bool software, bool opcode, bool pc) const {
    // The drawing order makes red cover orange, and orange cover teal.
    if (software) Disc(painter, y, SoftwareColor);
    if (opcode) Disc(painter, y, OpcodeColor);
    if (pc) Disc(painter, y, PcColor);
}

void GutterPainter::PaintArrow(QPainter &painter, int y) const {
    // A shaft runs from x 5 to x 12 between y + 4 and y + 10, and a head runs from y + 1 to y +
    // 13, pointing to x 18 at y + 7.
    const QPoint points[] = {{5, y + 4},   {12, y + 4},  {12, y + 1}, {18, y + 7},
                             {12, y + 13}, {12, y + 10}, {5, y + 10}};
    painter.setPen(ArrowColor);
    painter.setBrush(ArrowColor);
    painter.drawPolygon(points, 7);
}
