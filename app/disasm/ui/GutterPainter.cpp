#include "app/disasm/ui/GutterPainter.h"

#include <QPainter>
#include <QPolygon>

#include "app/disasm/ProgramListing.h"
#include "app/model/BreakPoints.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

namespace {

const QColor SoftwareColor(0, 128, 128);
const QColor OpcodeColor(255, 128, 0);
const QColor PcColor(255, 0, 0);
const QColor ArrowColor(0, 128, 0);

bool FlagSet(const BooleanTableType &table, uint32_t address) {
    return address < table.size() && LoadCodeBreakpointFlag(table[address]) == 1;
}

void Disc(QPainter &painter, int y, const QColor &color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRect(5, y + 2, 10, 10));
}

} // namespace

void GutterPainter::PaintProgramGutter(QPainter &painter, const ProgramListing &listing, int firstLine,
                                       int lineHeight, int height, int pcLine) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int line = firstLine, y = 0; line < listing.LineCount() && y < height; ++line, y += lineHeight) {
        if (!listing.IsComment(line)) PaintBreakpoints(painter, y, listing.LineAddress(line));
        if (line == pcLine) PaintArrow(painter, y);
    }
}

void GutterPainter::PaintBreakpoints(QPainter &painter, int y, uint32_t address) const {
    if (FlagSet(SoftwareBreakpoints, address) && (ProjectSettings.TargetType == 0 || SoftwareTraceEnabled))
        Disc(painter, y, SoftwareColor);
    if (FlagSet(OpcodeBreakpoints, address)) Disc(painter, y, OpcodeColor);
    if (PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == address) Disc(painter, y, PcColor);
}

void GutterPainter::PaintArrow(QPainter &painter, int y) const {
    const QPoint points[] = {{5, y + 4},   {12, y + 4},  {12, y + 1}, {18, y + 7},
                             {12, y + 13}, {12, y + 10}, {5, y + 10}};
    painter.setPen(ArrowColor);
    painter.setBrush(ArrowColor);
    painter.drawPolygon(points, 7);
}
