/*
 * Shows the current bank's code as a listing that paints only its visible lines. TPrgMemo is a
 * scroll area whose vertical scroll bar value is the first visible line, and TPrgGutter paints the
 * breakpoint marks beside it from that same line. TPrgWindow owns the ProgramListing, builds the
 * memo, gutter and popup menu, and turns clicks, double-clicks and menu items into breakpoint
 * edits. When EditsWaitForCommand reports a running command, listings and edits wait for that
 * command's hand-over; otherwise they run at once. The globals PrgWindow and PrgWinOpen name the
 * open window, and every deferred callback checks them before it touches the window.
 */
#include "app/disasm/ui/PrgWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/debuginfo/TextUtil.h"
#include "app/disasm/ProgramBreakpoints.h"
#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/GutterPainter.h"
#include "app/disasm/ui/PrgGotoAddrForm.h"
#include "app/main/HelpTopics.h"
#include "app/main/MainHooks.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/ModelAccess.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

TPrgWindow *PrgWindow = nullptr;

namespace {

// Pixels left of the text; paintEvent subtracts it from the width before it counts columns.
constexpr int LeftMargin = 5;
constexpr int TabColumns = 8;
const QColor HighlightColor(255, 255, 0);

// Green, and any value the switch does not name, is drawn dark green.
QColor LineColor(PrgLineColor color) {
    switch (color) {
    case PrgLineColor::Red:
        return {255, 0, 0};
    case PrgLineColor::Navy:
        return {0, 0, 128};
    case PrgLineColor::Black:
        return {0, 0, 0};
    case PrgLineColor::Green:
        break;
    }
    return {0, 128, 0};
}

// The first `columns` columns of a line, its tabs stopping every 8 columns. A source line may be
// very long; what lies right of the window is never converted.
QString ShownText(const std::string &line, int columns) {
    // A UTF-8 character takes at most 4 bytes, so (columns + 1) * 4 bytes always hold more
    // characters than fit; for 80 columns at most 324 bytes are decoded. A character cut at the
    // byte limit lies past the last shown column.
    const size_t bytes = std::min(line.size(), size_t(columns) * 4 + 4);
    const QString text = QString::fromUtf8(line.data(), qsizetype(bytes));
    QString shown;
    shown.reserve(columns);
    for (QChar c : text) {
        if (shown.size() >= columns) break;
        if (c == '\t')
            shown.append(QString(TabColumns - shown.size() % TabColumns, ' '));
        else
            shown.append(c);
    }
    // A tab can run past the last column: at 8 of 10 columns it adds 8 spaces (16 in all), cut
    // back here to 10.
    shown.truncate(columns);
    return shown;
}

// The gutter beside the listing, painted from the listing's first visible line.
class TPrgGutter : public QWidget {
  public:
    TPrgGutter(const ProgramListing &listing, const TPrgMemo &memo, QWidget *parent)
        : QWidget(parent), listing_(listing), memo_(memo) {
        setObjectName("PrgGutter");
        setFixedWidth(GutterPainter::Width);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        // Lines start where the memo's viewport starts.
        painter.translate(0, memo_.viewport()->y() + memo_.y() - y());
        GutterPainter().PaintProgramGutter(painter, listing_, memo_.TopLine(), memo_.LineHeight(), height(),
                                           PrgPcLine);
    }

  private:
    const ProgramListing &listing_;
    const TPrgMemo &memo_;
};

std::string SourcePath(const std::string &sourceFile) {
    return FindSourceFile(sourceFile, ProjectFolder(), "");
}

} // namespace

TPrgMemo::TPrgMemo(const ProgramListing &listing, QWidget *parent)
    : QAbstractScrollArea(parent), listing_(listing) {
    setObjectName("PrgMemo");
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    setFont(font);
    const QFontMetrics metrics(font);
    // The height and the character width are divisors in VisibleLines, LineAt and paintEvent, so
    // both are kept at least 1.
    lineHeight_ = std::max(1, metrics.height());
    ascent_ = metrics.ascent();
    charWidth_ = std::max(1, metrics.horizontalAdvance('0'));
    // Long lines are cut by ShownText instead of being scrolled sideways. A single step of 1 makes
    // the scroll bar count lines, not pixels.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
}

int TPrgMemo::TopLine() const {
    return verticalScrollBar()->value();
}

void TPrgMemo::SetTopLine(int line) {
    verticalScrollBar()->setValue(line);
}

int TPrgMemo::VisibleLines() const {
    return std::max(1, viewport()->height() / lineHeight_);
}

int TPrgMemo::LineAt(QPoint point) const {
    const int line = TopLine() + point.y() / lineHeight_;
    return point.y() >= 0 && line < listing_.LineCount() ? line : -1;
}

void TPrgMemo::ListingChanged() {
    const int visible = VisibleLines();
    // The range ends where the last line sits at the bottom: 1000 lines with 30 visible give
    // 0..970. An empty listing gives 0..0 and a caret of 0.
    verticalScrollBar()->setRange(0, std::max(0, listing_.LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    caretLine_ = std::clamp(caretLine_, 0, std::max(0, listing_.LineCount() - 1));
    viewport()->update();
}

void TPrgMemo::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().color(QPalette::ToolTipBase));
    // The 2 extra columns let a partly visible character at the right edge still be drawn.
    const int columns = (area.width() - LeftMargin) / charWidth_ + 2;
    for (int line = TopLine(), y = 0; line < listing_.LineCount() && y < area.height();
         ++line, y += lineHeight_) {
        if (PrgHighlightShown && line == PrgHighlightLine)
            painter.fillRect(0, y, area.width(), lineHeight_, HighlightColor);
        // The colour comes from the listing with the current PC line, so it always matches the
        // state at paint time.
        painter.setPen(LineColor(listing_.TextColor(line, PrgPcLine)));
        painter.drawText(LeftMargin, y + ascent_, ShownText(listing_.LineText(line), columns));
    }
}

void TPrgMemo::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes VisibleLines, and with it the scroll range and the page step.
    ListingChanged();
}

void TPrgMemo::mousePressEvent(QMouseEvent *event) {
    const int line = LineAt(event->position().toPoint());
    if (line < 0) return;
    // The caret moves before Clicked is emitted, so the handler already reads the new CaretLine.
    // Any button moves it.
    caretLine_ = line;
    emit Clicked(event->button());
}

void TPrgMemo::mouseDoubleClickEvent(QMouseEvent *event) {
    const int line = LineAt(event->position().toPoint());
    // Only the left button counts; any other button's double-click leaves the caret where it is.
    if (line < 0 || event->button() != Qt::LeftButton) return;
    caretLine_ = line;
    emit DoubleClicked();
}

// listing_ must be constructed before the memo and the gutter, which keep references to it, and
// the gutter takes *PrgMemo. The initializers depend on the header declaring the members in that
// order.
TPrgWindow::TPrgWindow(QWidget *parent)
    : QWidget(parent), listing_(SourcePath), PrgMemo(new TPrgMemo(listing_, this)),
      PrgGutter(new TPrgGutter(listing_, *PrgMemo, this)), PrgMenu(new QMenu(this)) {
    setObjectName("PrgWindow");
    setWindowTitle("Disassembled Source Code");
    setProperty(HelpContextProperty, PrgWindowHelpContext);
    // Closing deletes the window; closeEvent clears the globals first.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(380, 400);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PrgGutter);
    layout->addWidget(PrgMemo, 1);

    // The gutter paints from TopLine, so it must repaint whenever the memo scrolls.
    connect(PrgMemo->verticalScrollBar(), &QScrollBar::valueChanged, PrgGutter,
            [this] { PrgGutter->update(); });
    connect(PrgMemo, &TPrgMemo::Clicked, this, [this](Qt::MouseButton button) {
        // A right click also opens the menu, so the highlight marks the line the menu items act
        // on.
        if (button == Qt::LeftButton || button == Qt::RightButton) Highlight(PrgMemo->CaretLine());
    });
    connect(PrgMemo, &TPrgMemo::DoubleClicked, this, [this] { PrgMemoDblClick(); });
    PrgMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PrgMemo, &QWidget::customContextMenuRequested, this, [this] { PrgMenu->popup(QCursor::pos()); });
    CreateMenu();

    // These highlight globals are read by the memo's paintEvent; a new window starts with none
    // shown.
    PrgHighlightLine = 0;
    PrgHighlightShown = false;
    PrgWindow = this;
    PrgWinOpen = true;
}

TPrgWindow::~TPrgWindow() {
    // They are cleared only if they still name this window, because closeEvent has already cleared
    // them and a newer window may have set them since.
    if (PrgWindow == this) {
        PrgWindow = nullptr;
        PrgWinOpen = false;
    }
}

void TPrgWindow::CreateMenu() {
    PrgMenu->setObjectName("PrgMenu");
    // Indexed by PrgMenuItem, in the same order as the states PrgMenuState returns.
    static const char *const names[PrgMenuItemCount] = {"TogglePcBreakpoint",
                                                        "ToggleOpcodeBreakpoint",
                                                        "ToggleSoftwareBreakpoint",
                                                        "ClearAllOpcodeBreaksItem",
                                                        "ClearAllSoftwareBreaksItem",
                                                        "ClearAllBreaksItem",
                                                        "Jumptoaddr"};
    // Captions and initial states are read once; PrgMenuPopup refreshes only the software items
    // before each popup.
    const PrgMenuStates states = PrgMenuState(CurrentPrgMenuInputs());
    for (int k = 0; k < PrgMenuItemCount; ++k) {
        items_[k] = PrgMenu->addAction(states[k].Caption);
        items_[k]->setObjectName(names[k]);
        items_[k]->setVisible(states[k].Shown);
        items_[k]->setEnabled(states[k].Enabled);
    }
    connect(items_[TogglePcBreakpoint], &QAction::triggered, this, [this] { TogglePcBreakpointClick(); });
    connect(items_[ToggleOpcodeBreakpoint], &QAction::triggered, this,
            [this] { ToggleOpcodeBreakpointClick(); });
    connect(items_[ToggleSoftwareBreakpoint], &QAction::triggered, this,
            [this] { ToggleSoftwareBreakpointClick(); });
    connect(items_[ClearAllOpcodeBreaksItem], &QAction::triggered, this,
            [this] { ClearAllOpcodeBreaksItemClick(); });
    connect(items_[ClearAllSoftwareBreaksItem], &QAction::triggered, this,
            [this] { ClearAllSoftwareBreaksItemClick(); });
    connect(items_[ClearAllBreaksItem], &QAction::triggered, this, [this] { ClearAllBreaksItemClick(); });
    connect(items_[Jumptoaddr], &QAction::triggered, this, [this] { JumptoaddrClick(); });
    connect(PrgMenu, &QMenu::aboutToShow, this, [this] { PrgMenuPopup(); });
}

void TPrgWindow::PrgMenuPopup() {
    const PrgMenuStates states = PrgMenuState(CurrentPrgMenuInputs());
    for (PrgMenuItem item : {ToggleSoftwareBreakpoint, ClearAllSoftwareBreaksItem}) {
        items_[item]->setVisible(states[item].Shown);
        items_[item]->setEnabled(states[item].Enabled);
    }
}

void TPrgWindow::ViewCode() {
    // The flag lets the deferred listing run only if nothing has listed since: ListModel and
    // RunUpdate clear it. The callback reaches the window through the global, because this window
    // may have been closed by then.
    if (EditsWaitForCommand()) {
        // The command switches banks and marks instructions meanwhile: at its next boundary it hands
        // the model over for the listing.
        awaitsCommand_ = true;
        ReadModelInHandOver([] {
            if (PrgWindow != nullptr && PrgWindow->awaitsCommand_) PrgWindow->ListModel();
        });
        return;
    }
    ListModel();
}

void TPrgWindow::ListModel() {
    awaitsCommand_ = false;
    ViewCodeListing(listing_);
    Listed();
}

void TPrgWindow::Listed() {
    PrgMemo->ListingChanged();
    ColorizeComments();
    ColorizeExecuted();
    MarkOpcode();
}

void TPrgWindow::MarkOpcode() {
    // A rebuilt listing has a new line count, so the scroll range is updated before the PC line is
    // scrolled to.
    const PcLineMark mark = MarkPcLine(listing_);
    if (mark.Rebuilt) PrgMemo->ListingChanged();
    if (mark.Marked) ScrollIntoView(mark.Line);
    Repaint();
}

void TPrgWindow::RunUpdate() {
    // Opened while the command ran and not listed yet: it lists what the command leaves.
    const bool unlisted = awaitsCommand_;
    // Clearing the flag here also makes a still-pending ViewCode hand-over do nothing.
    awaitsCommand_ = false;
    if (unlisted) ViewCodeListing(listing_);
    const PcLineMark mark = RunUpdateListing(listing_);
    // ViewCodeListing produced new lines even when MarkPcLine rebuilt nothing, so the scroll range
    // must follow either way.
    if (mark.Rebuilt || unlisted) PrgMemo->ListingChanged();
    if (mark.Marked) ScrollIntoView(mark.Line);
    ColorizeExecuted();
    Repaint();
}

void TPrgWindow::HighlightOpcode(uint32_t address) {
    // A negative line means the address has no line in the listing; nothing scrolls or repaints.
    const int line = HighlightLineFor(listing_, address);
    if (line < 0) return;
    ScrollIntoView(line);
    Repaint();
}

void TPrgWindow::ColorizeComments() {
    PrgMemo->viewport()->update();
}

void TPrgWindow::ColorizeExecuted() {
    PrgMemo->viewport()->update();
}

void TPrgWindow::EditBreakpoints(ModelEdit edit) {
    if (EditsWaitForCommand()) {
        // During a command, EditModel runs the edit later. A refresh is then posted to the main
        // thread and made under a ModelHandOver, and only if a program window is still open.
        // BreakpointsChanged below runs in both cases, so a deferred edit repaints now and again
        // once it is written.
        EditModel([edit = std::move(edit)] {
            edit();
            platform::RunOnMainThread([] {
                const ModelHandOver handOver;
                if (PrgWindow != nullptr) PrgWindow->BreakpointsChanged();
            });
        });
    } else {
        edit();
    }
    BreakpointsChanged();
}

void TPrgWindow::BreakpointsChanged() {
    Repaint();
    // Both windows show the same breakpoints.
    if (SourceWinOpen) CallHook(MainHooks.SourceBreakpointsChanged);
}

void TPrgWindow::Repaint() {
    PrgMemo->viewport()->update();
    PrgGutter->update();
}

void TPrgWindow::ScrollIntoView(int line) {
    // FirstVisibleLineFor picks the new top line from the current top, the visible count and the
    // line count.
    PrgMemo->SetTopLine(
        FirstVisibleLineFor(line, PrgMemo->TopLine(), PrgMemo->VisibleLines(), listing_.LineCount()));
}

void TPrgWindow::Highlight(int line) {
    if (HighlightListingLine(listing_, line)) Repaint();
}

std::optional<uint32_t> TPrgWindow::CaretAddress() const {
    const int line = PrgMemo->CaretLine();
    // The caret may lie past the end after the listing shrank; such a line, like a comment line,
    // has no address.
    if (line < 0 || line >= listing_.LineCount() || listing_.IsComment(line)) return std::nullopt;
    return listing_.LineAddress(line);
}

void TPrgWindow::PrgMemoDblClick() {
    const std::optional<uint32_t> address = CaretAddress();
    // With TargetType 0, a double-click toggles a software breakpoint and returns, because that
    // path repaints through EditBreakpoints. Other target types toggle the PC breakpoint and send
    // the hard breakpoints.
    if (address && ProjectSettings.TargetType == 0) {
        ToggleSoftwareBreakpointClick();
        return;
    }
    if (address) {
        // The target holds the new state before the next run.
        TogglePcBreakpointAt(*address);
        target::SetHardBreakpoints();
    }
    // It repaints even on a comment line, where nothing was toggled.
    BreakpointsChanged();
}

void TPrgWindow::TogglePcBreakpointClick() {
    if (const std::optional<uint32_t> address = CaretAddress()) {
        TogglePcBreakpointAt(*address);
        target::SetHardBreakpoints();
    }
    BreakpointsChanged();
}

void TPrgWindow::ToggleOpcodeBreakpointClick() {
    const std::optional<uint32_t> address = CaretAddress();
    // Without an address it only repaints, then returns.
    if (!address) return BreakpointsChanged();
    // The address is captured by value because the edit may run after the caret has moved.
    EditBreakpoints([address = *address] {
        // The pair tests that the target's code takes the breakpoint opcode there (the link clears
        // the flag when it does not) and puts the program's byte back.
        if (ToggleOpcodeBreakpointAt(address)) {
            target::SetOpcodeBreakpoint(address);
            target::ClearOpcodeBreakpoint(address);
        }
    });
}

void TPrgWindow::ToggleSoftwareBreakpointClick() {
    const std::optional<uint32_t> address = CaretAddress();
    if (!address) return BreakpointsChanged();
    // In the bank the listing shows, whichever bank the running command has switched to since.
    EditBreakpoints(
        [address = *address, bank = listing_.Bank()] { ToggleSoftwareBreakpointAt(address, bank); });
}

void TPrgWindow::ClearAllOpcodeBreaksItemClick() {
    EditBreakpoints(ClearOpcodeBreakpoints);
}

void TPrgWindow::ClearAllSoftwareBreaksItemClick() {
    EditBreakpoints(ClearSoftwareBreakpoints);
}

void TPrgWindow::ClearAllBreaksItemClick() {
    // The PC breakpoint at once, as its toggles do; the tables the run tests by the run.
    PcBreakpoint.Enabled = 0;
    // Only TargetType 1 sends the cleared PC breakpoint to the target at once.
    if (ProjectSettings.TargetType == 1) target::SetHardBreakpoints();
    EditBreakpoints(ClearCodeBreakpointTables);
}

void TPrgWindow::JumptoaddrClick() {
    // The PC and the code length of the last refresh: a running command moves both.
    auto *dialog = new TPrgGotoAddrForm(window(), listing_.Pc(), listing_.CodeLength());
    // The dialog may outlive this window: it asks whichever program window is open then.
    connect(dialog, &TPrgGotoAddrForm::GotoAddress, dialog, [](uint32_t address) {
        if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->HighlightOpcode(address);
    });
    dialog->show();
}

void TPrgWindow::closeEvent(QCloseEvent *event) {
    // The globals are cleared before WA_DeleteOnClose deletes the window, so pending hand-overs
    // and dialogs see no window.
    PrgWindow = nullptr;
    PrgWinOpen = false;
    event->accept();
}
