#pragma once
// The splash window shown while the program starts: no border, on top, centred, one picture.

#include <QWidget>

class QPainter;
class QRectF;

class TLogoForm : public QWidget {
    Q_OBJECT

  public:
    explicit TLogoForm(QWidget *parent = nullptr);

    // How long the start keeps the splash up.
    static constexpr int ShowMs = 2000;

    // Shows the splash centred on the screen, painted at once, keeps it up for `ms` while events are
    // served, then hides it for the caller to free.
    void ShowAndWait(int ms);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

// The chip of our pictures, drawn into `area`.
void PaintChip(QPainter &painter, const QRectF &area);
