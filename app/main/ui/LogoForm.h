#pragma once
// The splash window shown while the program starts: no border, on top, centred, one picture.

#include <QWidget>

class QPainter;
class QRectF;

class TLogoForm : public QWidget {
    Q_OBJECT

  public:
    explicit TLogoForm(QWidget *parent = nullptr);

    // How long the main window's creation keeps the splash up.
    static constexpr int ShowMs = 2000;

    // Shows the splash centred on the screen, painted at once, and frees it after `ms` through a timer,
    // so the event loop runs on meanwhile.
    void ShowFor(int ms);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

// The chip of our pictures, drawn into `area`.
void PaintChip(QPainter &painter, const QRectF &area);
