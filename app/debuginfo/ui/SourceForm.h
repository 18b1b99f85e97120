#pragma once
// The source window: one source file of the loaded program with its line numbers, the gutter of
// breakpoint circles and the PC arrow, the PC's line in grey and executed lines shaded. The rules
// are in SourceView; this shows them and forwards clicks, double-clicks and the popup's items.

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "app/debuginfo/SourceView.h"

class QMenu;
class QAction;
class QPlainTextEdit;
class TSourceGutter;

class TSourceForm : public QWidget {
    Q_OBJECT

  public:
    explicit TSourceForm(QWidget *parent = nullptr);
    ~TSourceForm() override;

    // Shows a module's source. A missing file is reported and changes nothing; false then.
    bool ShowFile(int module);
    // The PC's line: its module shown, the line grey with the arrow, scrolled into view.
    void RunUpdate();
    // The line an address starts, shown highlighted (its module's file first).
    void SetHighlightLine(std::uint32_t address);
    // A click on line `line` (1-based): the line is highlighted.
    void ClickLine(std::uint32_t line);
    // A double-click on the line: the software toggle in simulator projects, the PC toggle in
    // hardware projects.
    void ToggleLine(std::uint32_t line);
    // Breakpoints changed here or elsewhere: the circles anew.
    void BreakpointsChanged();
    void ColorizeExecuted();

    // What the window shows, for tests and winview.
    std::string ShownFile() const { return file_; }
    int LineCount() const;
    const SourceLineMarks &Marks() const { return marks_; }
    std::vector<LineBack> Backgrounds() const;
    QPlainTextEdit *Memo() const { return SourceMemo; }
    QMenu *Popup() const { return PopupMenu; }
    int FirstVisibleRow() const;

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void CreateMenu();
    void PopupMenuChange();
    void ScrollTo(std::uint32_t line);
    void RepaintGutters();
    std::uint32_t CaretLine() const;
    void ToggleOpcode(std::uint32_t line);
    void ClearBreakpoints(bool software, bool opcode, bool pc);

    TSourceGutter *SourceGutter;
    TSourceGutter *LineGutter;
    QPlainTextEdit *SourceMemo;
    QMenu *PopupMenu;
    QAction *items_[6] = {};
    SourceLineMarks marks_;
    std::string file_;
};

// The open source window, or nullptr.
extern TSourceForm *SourceForm;

// The name a missing source file is reported by: as the debug information stores it.
std::string SourceFileName(int module);
// The warning "File NAME not found.", of a module or of a file the reader found no module for.
void ShowMissingSource(int module);
void ShowMissingSourceFile(const std::string &name);
