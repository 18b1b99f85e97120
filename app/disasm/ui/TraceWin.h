#pragma once
// The trace window "Code Execution Trace": the trace ring with the instruction at each address.

#include <QHash>
#include <QString>
#include <QWidget>

class QTableWidget;

class TTraceForm : public QWidget {
    Q_OBJECT

  public:
    explicit TTraceForm(QWidget *parent = nullptr);
    ~TTraceForm() override;

    // Lists the ring, oldest first, and selects the newest entry.
    void TraceUpdate();
    // Empties the grid.
    void TraceReset();

    QTableWidget *Grid() const { return TraceGrid; }

  signals:
    // The window has closed; the opener enables its menu item and tool button again.
    void closed();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    int TextWidth(const QString &text);

    QTableWidget *TraceGrid;
    QHash<QString, int> widths_; // the instruction column's texts, measured
};

// The open trace window, or nullptr; TraceWinOpen is set while it exists.
extern TTraceForm *TraceForm;
