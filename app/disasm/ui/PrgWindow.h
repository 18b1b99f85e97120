#pragma once
// The program window "Disassembled Source Code": the current bank's code memory as assembly with
// the source lines as comments (PrgMemo), the breakpoint gutter at its left (PrgGutter) and the
// popup menu PrgMenu. Only the visible lines are painted, with colours taken from the state at
// paint time, so a listing of millions of lines scrolls as fast as a short one.

#include <QAbstractScrollArea>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "app/disasm/PrgMenuState.h"
#include "app/disasm/ProgramListing.h"
#include "app/model/ModelEdits.h"

class QAction;
class QMenu;
class TPrgGotoAddrForm;

// The listing area: lines of one height from the first visible line (the scroll bar's value) down.
class TPrgMemo : public QAbstractScrollArea {
    Q_OBJECT

  public:
    TPrgMemo(const ProgramListing &listing, QWidget *parent);

    int LineHeight() const { return lineHeight_; }
    int TopLine() const;
    void SetTopLine(int line);
    // Whole lines that fit (the height div the line height), at least 1.
    int VisibleLines() const;
    // The line of the caret: the one last clicked.
    int CaretLine() const { return caretLine_; }
    // The line at a point of the viewport, -1 below the last line.
    int LineAt(QPoint point) const;
    // The listing has new lines: the scroll range follows.
    void ListingChanged();

  signals:
    void Clicked(Qt::MouseButton button);
    void DoubleClicked();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    const ProgramListing &listing_;
    int lineHeight_;
    int ascent_;
    int charWidth_;
    int caretLine_ = 0;
};

class TPrgWindow : public QWidget {
    Q_OBJECT

  public:
    explicit TPrgWindow(QWidget *parent = nullptr);
    ~TPrgWindow() override;

    // Lists the current bank anew and marks the program counter. While a command runs, the window
    // lists it in the hand-over the command makes for it at its next boundary.
    void ViewCode();
    // After a command, in its hand-over (or with no command running): the window takes the model's
    // images; a new listing when a banked project's bank changed; the PC line marked and scrolled
    // into view.
    void RunUpdate();
    // Marks the program counter's line (a PC inside a listed instruction restarts the listing
    // there, once) and scrolls it into view.
    void MarkOpcode();
    // Gives the line of the address (the nearest lower listed one when it lies between two) the
    // yellow background and scrolls it into view.
    void HighlightOpcode(uint32_t address);
    // Line colours are taken from the state at every paint: these only repaint.
    void ColorizeComments();
    void ColorizeExecuted();

    const ProgramListing &Listing() const { return listing_; }
    TPrgMemo *Memo() const { return PrgMemo; }
    QWidget *Gutter() const { return PrgGutter; }
    QMenu *Menu() const { return PrgMenu; }
    QAction *MenuItem(PrgMenuItem item) const { return items_[item]; }

    // The menu as it would pop up now (the software items follow the trace switch).
    void PrgMenuPopup();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void CreateMenu();
    // ViewCode while the window holds the model (no command runs, or in a command's hand-over).
    void ListModel();
    // ViewCode's end: the view takes the new lines, then the PC is marked.
    void Listed();
    // A breakpoint edit: written now, or by the running command at its next boundary (it writes
    // the tables the run tests), after which the windows show it.
    void EditBreakpoints(ModelEdit edit);
    void Repaint();
    // Repaints this window and, while it is open, the source window's gutter.
    void BreakpointsChanged();
    void ScrollIntoView(int line);
    void Highlight(int line);
    void PrgMemoDblClick();
    // The caret line's address; nothing on a comment line.
    std::optional<uint32_t> CaretAddress() const;
    void TogglePcBreakpointClick();
    void ToggleOpcodeBreakpointClick();
    void ToggleSoftwareBreakpointClick();
    void ClearAllOpcodeBreaksItemClick();
    void ClearAllSoftwareBreaksItemClick();
    void ClearAllBreaksItemClick();
    void JumptoaddrClick();

    ProgramListing listing_;
    // Opened during a command and not listed yet.
    bool awaitsCommand_ = false;
    TPrgMemo *PrgMemo;
    QWidget *PrgGutter;
    QMenu *PrgMenu;
    std::array<QAction *, PrgMenuItemCount> items_{};
};

// The open program window, or nullptr; PrgWinOpen is set while it exists.
extern TPrgWindow *PrgWindow;
