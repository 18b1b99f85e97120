#pragma once
// The trace window "Code Execution Trace": the trace ring with the instruction at each address.

#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/disasm/TraceListing.h"

class QTableWidget;

class TTraceForm : public QWidget {
    Q_OBJECT

  public:
    explicit TTraceForm(QWidget *parent = nullptr);
    ~TTraceForm() override;

    // Lists the ring, oldest first, and selects the newest entry. While a command runs (the window
    // opened meanwhile), the command lists it at its next boundary and the window shows that then.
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
    void ShowRows(const std::vector<TraceRow> &rows);
    int TextWidth(const QString &text);

    QTableWidget *TraceGrid;
    // The rows asked of the running command, until they are shown or a later update lists the ring.
    std::shared_ptr<std::vector<TraceRow>> awaited_;
    QHash<QString, int> widths_; // the instruction column's texts, measured
};

// The open trace window, or nullptr; TraceWinOpen is set while it exists.
extern TTraceForm *TraceForm;
