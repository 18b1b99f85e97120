/*
 * Draws the toolbar icons with QPainter at run time: each ControlId gets either a small drawing or
 * a coloured rounded tile with a short label, on a 20 by 20 logical grid. ToolButtonIcon paints
 * the same drawing into a 1x and a 2x pixmap and adds both to one QIcon, so Qt can choose the
 * sharper one on high-density screens. Green marks run actions, red marks halt and reset, and blue
 * marks the step arrows. Tiles share a colour within each group of windows, and unknown ids get an
 * ink-coloured "?" tile.
 */
#include "app/main/ui/ToolButtonIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// The size in logical pixels. The 2x pixmap is 40 device pixels wide, but its device pixel ratio
// keeps the drawing coordinates within 0..20.
constexpr int Size = 20;

const QColor Ink(0x30, 0x30, 0x30);
const QColor Go(0x1E, 0x9E, 0x3C);
const QColor Halt(0xD0, 0x30, 0x30);
const QColor Step(0x20, 0x60, 0xC0);

void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &color) {
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // d is the unit direction and n is its perpendicular. max(1.0, …) avoids a division by zero
    // for a zero-length arrow. For the arrow from (10,2.5) to (10,11.5), the length is 9, d=(0,1)
    // and n=(-1,0). The head tip is at (10,14) and the base corners are at (6.5,8) and (13.5,8).
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF{to + d * 2.5, to - d * 3.5 + n * 3.5, to - d * 3.5 - n * 3.5});
}

void Page(QPainter &p) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::white);
    // The .5 coordinates put the 1-pixel outline on pixel centres, so the sheet and its folded
    // corner stay sharp under antialiasing.
    p.drawPolygon(QPolygonF{{4.5, 2.5}, {12.5, 2.5}, {16.5, 6.5}, {16.5, 17.5}, {4.5, 17.5}});
    p.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 6.5));
    p.drawLine(QPointF(12.5, 6.5), QPointF(16.5, 6.5));
}

// A rounded tile in the group's colour with a label of up to three characters.
void Tile(QPainter &p, const QColor &color, const QString &label) {
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 3.5, 17, 13), 3, 3);
    QFont font = p.font();
    // Three-character labels use a 7-pixel font and shorter ones a 9-pixel font, so that labels
    // such as "SYM" fit inside the 17-pixel-wide tile.
    font.setPixelSize(label.size() > 2 ? 7 : 9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 3, 18, 14), Qt::AlignCenter, label);
}

// Only the trace-enable tile uses alternate: it is green when alternate is true and grey
// otherwise.
void Paint(QPainter &p, ControlId id, bool alternate) {
    const QColor views(0x3A, 0x6E, 0xA5), symbols(0x7B, 0x4F, 0xA0), peripherals(0x2E, 0x8B, 0x80);
    switch (id) {
    case CTL_NEW_PROJECT:
        Page(p);
        p.setPen(QPen(Go, 2));
        p.drawLine(QPointF(10.5, 9), QPointF(10.5, 15));
        p.drawLine(QPointF(7.5, 12), QPointF(13.5, 12));
        return;
    case CTL_OPEN_PROJECT:
        p.setPen(QPen(QColor(0x9A, 0x70, 0x10), 1));
        p.setBrush(QColor(0xF2, 0xC2, 0x4A));
        p.drawPolygon(QPolygonF{{1.5, 5.5}, {7.5, 5.5}, {9.5, 7.5}, {17.5, 7.5}, {17.5, 16.5}, {1.5, 16.5}});
        return;
    case CTL_SOURCE:
        Page(p);
        p.setPen(QPen(views, 1));
        for (double y : {9.5, 12.0, 14.5})
            p.drawLine(QPointF(6.5, y), QPointF(14.5, y));
        return;
    case CTL_RESET: {
        p.setPen(QPen(Halt, 2));
        p.setBrush(Qt::NoBrush);
        // drawArc angles are in sixteenths of a degree. The arc starts at 100° and sweeps 290°
        // counter-clockwise, leaving a gap near the top where the arrow head is drawn.
        p.drawArc(QRectF(4, 4, 12, 12), 100 * 16, 290 * 16);
        Arrow(p, QPointF(12, 4.5), QPointF(9.5, 4.2), Halt);
        return;
    }
    case CTL_RUN:
        p.setPen(Qt::NoPen);
        p.setBrush(Go);
        p.drawPolygon(QPolygonF{{5, 3}, {16, 10}, {5, 17}});
        return;
    case CTL_STOP:
        p.setPen(Qt::NoPen);
        p.setBrush(Halt);
        p.drawRect(QRectF(4, 4, 12, 12));
        return;
    case CTL_SKIP: // over the next line without running it
        p.setPen(QPen(Ink, 1));
        for (double y : {5.5, 10.5, 15.5})
            p.drawLine(QPointF(11, y), QPointF(18, y));
        Arrow(p, QPointF(4, 5.5), QPointF(4, 13.5), Step);
        return;
    case CTL_STEP_INTO:
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(3, 16.5), QPointF(17, 16.5));
        Arrow(p, QPointF(10, 2.5), QPointF(10, 11.5), Step);
        return;
    case CTL_STEP_OUT:
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(3, 3.5), QPointF(17, 3.5));
        Arrow(p, QPointF(10, 17.5), QPointF(10, 9), Step);
        return;
    case CTL_STEP_OVER: {
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(3, 16.5), QPointF(17, 16.5));
        QPainterPath arc;
        arc.moveTo(4, 14);
        arc.cubicTo(4, 2, 16, 2, 16, 10);
        p.setPen(QPen(Step, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        Arrow(p, QPointF(16, 8), QPointF(16, 11), Step);
        return;
    }
    case CTL_TRACE_ENABLE:
        Tile(p, alternate ? Go : QColor(0x90, 0x90, 0x90), "T");
        return;
    case CTL_PROGRAM:
        return Tile(p, views, "PRG");
    case CTL_RAM:
        return Tile(p, views, "IDM");
    case CTL_SFR:
        return Tile(p, views, "SFR");
    case CTL_XRAM:
        return Tile(p, views, "XDM");
    case CTL_WATCH:
        return Tile(p, symbols, "W");
    case CTL_SYMBOL:
        return Tile(p, symbols, "SYM");
    case CTL_TRACE:
        return Tile(p, QColor(0x80, 0x60, 0x30), "TR");
    case CTL_PORT0:
    case CTL_PORT1:
    case CTL_PORT2:
    case CTL_PORT3:
        // The digit is the offset from CTL_PORT0 (CTL_PORT2 gives "P2"), which assumes the port
        // ids are consecutive. The timer labels below work the same way.
        return Tile(p, peripherals, QString("P%1").arg(id - CTL_PORT0));
    case CTL_TIMER0:
    case CTL_TIMER1:
    case CTL_TIMER2:
        return Tile(p, QColor(0xB0, 0x60, 0x20), QString("T%1").arg(id - CTL_TIMER0));
    case CTL_CCU:
        return Tile(p, QColor(0xB0, 0x60, 0x20), "CCU");
    case CTL_UART0:
        return Tile(p, QColor(0x50, 0x50, 0x90), "U0");
    case CTL_UART1:
        return Tile(p, QColor(0x50, 0x50, 0x90), "U1");
    case CTL_UART0_TERM:
    case CTL_UART1_TERM:
        return Tile(p, Ink, id == CTL_UART0_TERM ? ">0" : ">1");
    case CTL_MDU:
        return Tile(p, QColor(0x90, 0x30, 0x60), "MDU");
    default:
        return Tile(p, Ink, "?");
    }
}

} // namespace

QIcon ToolButtonIcon(ControlId id, bool alternate) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(Size * scale, Size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        Paint(painter, id, alternate);
        // Painting is ended before the pixmap is added, so the finished image is what goes into
        // the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
