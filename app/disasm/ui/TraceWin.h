#pragma once
// The trace window "Code Execution Trace": the trace ring with the instruction at each address.

#include <QHash>
#include <QString>
#include <QWidget>
#include <vector>

#include "app/disasm/TraceListing.h"

class QTableWidget;

class TTraceForm : public QWidget {
    Q_OBJECT

  public:
    explicit TTraceForm(QWidget *parent = nullptr);
    ~TTraceForm() override;

    // Lists the ring, oldest first, and selects the newest entry. While a command runs (the window
    // opened meanwhile), it lists it in the hand-over the command makes for it at its next boundary.
    void TraceUpdate();
    // Empties the grid.
    void TraceReset();

    QTableWidget *Grid() const { return TraceGrid; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    // Shows the rows listed while the window holds the model.
    void ShowRows(const std::vector<TraceRow> &rows);
    int TextWidth(const QString &text);

    QTableWidget *TraceGrid;
    // Asked the running command for a listing, not listed since.
    bool awaitsCommand_ = false;
    QHash<QString, int> widths_; // the instruction column's texts, measured
};

// The open trace window, or nullptr; TraceWinOpen is set while it exists.
extern TTraceForm *TraceForm;
