#include "app/disasm/ui/TraceWin.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/disasm/TraceListing.h"
#include "app/main/HelpTopics.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/qt/form_size.h"

TTraceForm *TraceForm = nullptr;

namespace {

constexpr int InstructionColumnWidth = 220;

// Every step lists the ring anew: a cell keeps its item and changes only its text.
void SetCell(QTableWidget *grid, int row, int column, const std::string &text) {
    const QString shown = QString::fromLatin1(text.data(), qsizetype(text.size()));
    if (QTableWidgetItem *item = grid->item(row, column)) {
        if (item->text() != shown) item->setText(shown);
        return;
    }
    auto *item = new QTableWidgetItem(shown);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

} // namespace

TTraceForm::TTraceForm(QWidget *parent) : QWidget(parent), TraceGrid(new QTableWidget(this)) {
    setWindowTitle("Code Execution Trace");
    setProperty(HelpContextProperty, TraceHelpContext);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(280, 500);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TraceGrid);

    TraceGrid->setFrameShape(QFrame::NoFrame);
    TraceGrid->setColumnCount(4);
    TraceGrid->horizontalHeader()->hide();
    TraceGrid->verticalHeader()->hide();
    TraceGrid->verticalHeader()->setDefaultSectionSize(16);
    TraceGrid->setShowGrid(false);
    TraceGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TraceGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TraceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Where the main window's area is too narrow for the columns, the grid scrolls sideways to the operands.
    TraceGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TraceGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    TraceGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = TraceGrid->palette();
    palette.setColor(QPalette::Base, QColor(0xF0, 0xFB, 0xFF));
    TraceGrid->setPalette(palette);
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    TraceGrid->setFont(font);

    TraceGrid->setColumnWidth(0, 50);
    TraceGrid->setColumnWidth(1, IsPc16Bit() ? 60 : 70);
    TraceGrid->setColumnWidth(2, InstructionColumnWidth);
    TraceGrid->horizontalHeader()->setStretchLastSection(true);
    TraceGrid->setRowCount(1); // one empty row always follows the listed ones
    // The window opens wide enough for the operands.
    KeepColumnsWhole(TraceGrid);

    TraceForm = this;
    TraceWinOpen = true;
}

TTraceForm::~TTraceForm() {
    if (TraceForm == this) {
        TraceForm = nullptr;
        TraceWinOpen = false;
    }
}

void TTraceForm::TraceUpdate() {
    if (EditsWaitForCommand()) {
        // The command switches code banks meanwhile: at its next boundary it hands the model over
        // for the listing.
        awaitsCommand_ = true;
        ReadModelInHandOver([] {
            if (TraceForm != nullptr && TraceForm->awaitsCommand_) TraceForm->ShowRows(ListTrace());
        });
        return;
    }
    ShowRows(ListTrace());
}

void TTraceForm::ShowRows(const std::vector<TraceRow> &rows) {
    awaitsCommand_ = false;
    const int count = int(rows.size());
    TraceGrid->setRowCount(count + 1);
    for (int c = 0; c < TraceGrid->columnCount(); ++c)
        delete TraceGrid->takeItem(count, c); // the row after the listed ones stays empty
    // The instruction column is as wide as its widest text, whatever font stands in for Courier.
    int instructionWidth = InstructionColumnWidth;
    for (int r = 0; r < count; ++r) {
        SetCell(TraceGrid, r, 0, rows[r].Position);
        SetCell(TraceGrid, r, 1, rows[r].Address);
        SetCell(TraceGrid, r, 2, rows[r].Instruction);
        instructionWidth = std::max(instructionWidth, TextWidth(TraceGrid->item(r, 2)->text()));
    }
    TraceGrid->setColumnWidth(2, instructionWidth);
    if (!rows.empty()) {
        TraceGrid->selectRow(int(rows.size()) - 1);
        TraceGrid->scrollToItem(TraceGrid->item(int(rows.size()) - 1, 0));
    } else {
        TraceGrid->clearSelection();
    }
}

// Measuring shapes the text: each instruction text is measured once.
int TTraceForm::TextWidth(const QString &text) {
    auto known = widths_.constFind(text);
    if (known != widths_.constEnd()) return *known;
    const int width = TraceGrid->fontMetrics().horizontalAdvance(text.trimmed()) + 8;
    widths_.insert(text, width);
    return width;
}

void TTraceForm::TraceReset() {
    awaitsCommand_ = false;
    TraceGrid->clearContents();
    TraceGrid->clearSelection();
    TraceGrid->setRowCount(1);
}

void TTraceForm::closeEvent(QCloseEvent *event) {
    TraceForm = nullptr;
    TraceWinOpen = false;
    event->accept();
}
