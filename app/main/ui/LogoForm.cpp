/*
 * Draws and shows the start-up splash: a frameless, on-top window of fixed size whose whole
 * picture is painted in paintEvent, with PaintChip drawing the chip figure from any given
 * rectangle so it can be reused. ShowAndWait centres the window on the primary screen, forces a
 * paint, holds its caller in a local event loop for the given time, and then hides the window.
 */
#include "app/main/ui/LogoForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include "app/model/constants.h"
#include "platform/qt/form_size.h"

TLogoForm::TLogoForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("LogoForm");
    // The picture coordinates in paintEvent are laid out for this 512 x 239 area.
    SetFormSize(this, {512, 239});
}

void TLogoForm::ShowAndWait(int ms) {
    // With no primary screen the splash shows wherever the window system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // repaint() paints at once, so the picture is on screen before the wait starts and does not
    // depend on the loop reaching a queued paint.
    repaint();
    // The caller is held here while the loop keeps serving events; the single-shot timer, owned by
    // the loop, quits it after `ms` milliseconds.
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
    hide();
}

void TLogoForm::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(16, 42, 84));
    sky.setColorAt(1, QColor(6, 16, 36));
    painter.fillRect(rect(), sky);
    // Traces from the chip's pins along the foot of the picture.
    painter.setPen(QPen(QColor(60, 150, 210, 110), 2));
    // Six traces 20 px apart, from x = 61, drop from the chip's bottom edge (y = 186) and turn
    // right to x = 214, each 6 px higher than the one before: i = 0 turns at y = 230, i = 5 at y =
    // 200.
    for (int i = 0; i < 6; ++i) {
        const int x = 61 + i * 20;
        const int y = 230 - i * 6;
        painter.drawLine(x, 186, x, y);
        painter.drawLine(x, y, 214, y);
    }
    PaintChip(painter, QRectF(36, 36, 150, 150));

    painter.setPen(Qt::white);
    // A copy of the widget's font: the family follows the application and only the size and weight
    // change.
    QFont title = font();
    title.setPixelSize(64);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(224, 40, 270, 80), Qt::AlignLeft | Qt::AlignVCenter, "Vexo");
    QFont line = font();
    line.setPixelSize(19);
    painter.setFont(line);
    painter.setPen(QColor(190, 220, 245));
    painter.drawText(QRect(226, 118, 280, 28), Qt::AlignLeft | Qt::AlignVCenter, "System on Chip Debugger");
    line.setPixelSize(14);
    painter.setFont(line);
    painter.drawText(QRect(226, 146, 280, 22), Qt::AlignLeft | Qt::AlignVCenter, "for 8051 and 80390 cores");
    painter.setPen(QColor(150, 175, 200));
    painter.drawText(QRect(226, 196, 270, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QString("Software version %1").arg(QString::fromStdString(SoftwareVersion)));
}

// save() and restore() leave the caller's pen, brush, font and hints as they were.
void PaintChip(QPainter &painter, const QRectF &area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pins take a tenth of the width on each side: a 150-wide area gives pin = 15 and a 120 x
    // 120 body inset by 15.
    const qreal pin = area.width() / 10;
    const QRectF body = area.adjusted(pin, pin, -pin, -pin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 205, 215));
    const int pins = 6;
    const qreal step = body.width() / pins;
    for (int i = 0; i < pins; ++i) {
        // Each side has six equal slots (20 wide for a 120 body); a pin is 40% of a slot (8) and
        // starts 30% into it (6), so it sits in the middle of its slot.
        const qreal offset = step * i + step * 0.3;
        painter.drawRect(QRectF(body.left() + offset, area.top(), step * 0.4, pin));
        painter.drawRect(QRectF(body.left() + offset, body.bottom(), step * 0.4, pin));
        painter.drawRect(QRectF(area.left(), body.top() + offset, pin, step * 0.4));
        painter.drawRect(QRectF(body.right(), body.top() + offset, pin, step * 0.4));
    }
    QLinearGradient face(body.topLeft(), body.bottomRight());
    face.setColorAt(0, QColor(58, 62, 72));
    face.setColorAt(1, QColor(22, 24, 30));
    painter.setBrush(face);
    painter.drawRoundedRect(body, pin * 0.4, pin * 0.4);
    painter.setBrush(QColor(90, 96, 110));
    painter.drawEllipse(QPointF(body.left() + pin, body.top() + pin), pin * 0.35, pin * 0.35);
    painter.setPen(QColor(120, 200, 255));
    QFont label = painter.font();
    // The label's height follows the body: 26% of 120 gives 31 px.
    label.setPixelSize(int(body.height() * 0.26));
    label.setBold(true);
    painter.setFont(label);
    painter.drawText(body, Qt::AlignCenter, "8051");
    painter.restore();
}
