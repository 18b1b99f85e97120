/*
 * A source window: a read-only text view with C keyword highlighting, and two gutters beside it,
 * one for breakpoint circles and the PC arrow, one for line numbers. ShowFile loads a module's
 * file; RunUpdate follows the PC, and SetHighlightLine follows a code address through LineMap.
 * Both recolour the executed-line backgrounds, which are drawn as full-width extra selections, and
 * repaint the gutters. The gutters read the memo's first row and row height, so they repaint on
 * every scroll. The global SourceForm pointer and SourceWinOpen flag are set on construction and
 * cleared on close or destruction.
 */
#include "app/debuginfo/ui/SourceForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <unordered_set>

#include "app/debuginfo/SourceText.h"
#include "app/debuginfo/TextUtil.h"
#include "app/disasm/ui/GutterPainter.h"
#include "app/main/HelpTopics.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "platform/messages.h"

// Points at the open source window, or is null when there is none. Other code reaches the window
// through it.
TSourceForm *SourceForm = nullptr;

namespace {

constexpr const char *SourceCaption = "Source Code";

// TColor (0x00BBGGRR) to a colour.
QColor TColor(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont SourceFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(8);
    return font;
}

// C51 keywords bold dark blue, comments italic green, double-quoted text red.
class SourceHighlighter : public QSyntaxHighlighter {
  public:
    explicit SourceHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
        for (const std::string &word : SourceKeywords())
            keywords_.insert(QString::fromStdString(word));
        keyword_.setFontWeight(QFont::Bold);
        keyword_.setForeground(TColor(0xA00000));
        comment_.setFontItalic(true);
        comment_.setForeground(TColor(0x008000));
        string_.setForeground(TColor(0x0000FF));
    }

  protected:
    // Scans left to right, with a continued comment first. Inside quotes, a backslash skips two
    // characters, so an escaped quote does not end the text, and the end is clamped to the line
    // when no closing quote comes. Single-quoted text is skipped but not coloured, so words inside
    // it are never taken for keywords.
    void highlightBlock(const QString &text) override {
        const int n = int(text.size());
        int i = 0;
        if (previousBlockState() == 1) i = CommentFrom(text, 0);
        while (i < n) {
            const QChar c = text[i];
            if (c == '/' && i + 1 < n && text[i + 1] == '/') {
                setFormat(i, n - i, comment_);
                return;
            }
            if (c == '/' && i + 1 < n && text[i + 1] == '*') {
                i = CommentFrom(text, i);
            } else if (c == '"' || c == '\'') {
                int end = i + 1;
                while (end < n && text[end] != c)
                    end += text[end] == '\\' ? 2 : 1;
                end = std::min(end + 1, n);
                if (c == '"') setFormat(i, end - i, string_);
                i = end;
            } else if (Word(c)) {
                int end = i;
                while (end < n && Word(text[end]))
                    ++end;
                if (keywords_.count(text.mid(i, end - i)) != 0) setFormat(i, end - i, keyword_);
                i = end;
            } else {
                ++i;
            }
        }
    }

  private:
    // Because '#' counts as a word character, a directive such as #define is matched whole against
    // the keyword list.
    static bool Word(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '#'; }

    // A comment from `start` to its "*/" (or the line's end, the next line continuing it).
    int CommentFrom(const QString &text, int start) {
        const int close = int(text.indexOf("*/", start + (previousBlockState() == 1 && start == 0 ? 0 : 2)));
        const int end = close < 0 ? int(text.size()) : close + 2;
        setFormat(start, end - start, comment_);
        setCurrentBlockState(close < 0 ? 1 : 0);
        return end;
    }

    struct Hash {
        std::size_t operator()(const QString &s) const { return qHash(s); }
    };
    std::unordered_set<QString, Hash> keywords_;
    QTextCharFormat keyword_, comment_, string_;
};

// The memo: display only, no wrap; what the gutters need of its layout.
class TSourceMemo : public QPlainTextEdit {
  public:
    // Selection stays possible so a click can place the caret, which the menu and the gutters act
    // on. The arrow cursor shows that the text is not editable.
    explicit TSourceMemo(QWidget *parent) : QPlainTextEdit(parent) {
        setObjectName("SourceMemo");
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setFont(SourceFont());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        viewport()->setCursor(Qt::ArrowCursor);
    }
    int FirstRow() const { return firstVisibleBlock().blockNumber(); }
    // The top of the first visible row, in viewport pixels.
    int FirstRowTop() const {
        return int(blockBoundingGeometry(firstVisibleBlock()).translated(contentOffset()).top());
    }
    // Every row has this height because the text does not wrap and uses one font. The font's line
    // spacing is used while the first block has no layout yet.
    int RowHeight() const {
        const int h = int(blockBoundingRect(document()->firstBlock()).height());
        return h > 0 ? h : fontMetrics().lineSpacing();
    }
    // At least 1, so scroll arithmetic never works with zero rows.
    int Rows() const { return std::max(1, viewport()->height() / RowHeight()); }
};

} // namespace

// A gutter beside the memo: the circles and the arrow, or the line numbers.
class TSourceGutter : public QWidget {
  public:
    TSourceGutter(GutterMode mode, const TSourceForm &form, const TSourceMemo &memo, QWidget *parent)
        : QWidget(parent), mode_(mode), form_(form), memo_(memo) {
        setObjectName(mode == GutterMode::LineNumbers ? "LineGutter" : "SourceGutter");
        setFixedWidth(mode == GutterMode::LineNumbers ? GutterPainter::LineNumberWidth
                                                      : GutterPainter::Width);
        if (mode == GutterMode::LineNumbers) setFont(SourceFont());
    }

  protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        const GutterPainter gutter(mode_);
        const QColor background =
            palette().color(mode_ == GutterMode::LineNumbers ? QPalette::Light : QPalette::Window);
        gutter.PaintFrame(painter, event->rect(), width(), background);
        // Rows start where the memo's viewport starts.
        painter.translate(0, memo_.y() - y() + memo_.viewport()->y() + memo_.FirstRowTop());
        const int lines = form_.LineCount();
        if (mode_ == GutterMode::LineNumbers) {
            painter.setFont(font());
            gutter.PaintLineNumbers(painter, memo_.FirstRow(), memo_.RowHeight(),
                                    memo_.fontMetrics().ascent(), height(), lines, width());
            return;
        }
        // Circles are drawn in software style when the target type is 0 or software trace is on.
        // An active line of 0 means that no PC arrow is drawn.
        const bool software = ProjectSettings.TargetType == 0 || SoftwareTraceEnabled;
        gutter.PaintSourceGutter(painter, form_.Marks(), software, memo_.FirstRow(), memo_.RowHeight(),
                                 height(), lines, ActiveLineShown() ? ActiveLine : 0);
    }

  private:
    GutterMode mode_;
    const TSourceForm &form_;
    const TSourceMemo &memo_;
};

namespace {

// Valid only because the constructor always creates SourceMemo as a TSourceMemo.
TSourceMemo &MemoOf(QPlainTextEdit *memo) {
    return *static_cast<TSourceMemo *>(memo);
}

} // namespace

// The highlighter is parented to the memo's document, which deletes it. The viewport's event
// filter handles clicks, and any scroll repaints both gutters.
TSourceForm::TSourceForm(QWidget *parent) : QWidget(parent), PopupMenu(new QMenu(this)) {
    setObjectName("SourceForm");
    setWindowTitle(SourceCaption);
    setProperty(HelpContextProperty, SourceFormHelpContext);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(408, 540);
    auto *memo = new TSourceMemo(this);
    SourceMemo = memo;
    new SourceHighlighter(SourceMemo->document());
    SourceGutter = new TSourceGutter(GutterMode::SourceMarks, *this, *memo, this);
    LineGutter = new TSourceGutter(GutterMode::LineNumbers, *this, *memo, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SourceGutter);
    layout->addWidget(LineGutter);
    layout->addWidget(SourceMemo, 1);
    connect(SourceMemo->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RepaintGutters(); });
    connect(SourceMemo, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0) RepaintGutters();
    });
    SourceMemo->viewport()->installEventFilter(this);
    SourceMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SourceMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(SourceMemo->viewport()->mapToGlobal(at)); });
    CreateMenu();

    // No module is on show and no line is highlighted until ShowFile or a PC update runs.
    ShownModule = -1;
    HighlightLine = 0;
    // Guards against a stale PC mark: the line of a window closed before later steps is no PC line.
    ActiveLine = 0;
    SourceViewState.PcModule = -1;
    SourceViewState.MissingModule = -1;
    SourceViewState.MissingFile.clear();
    SourceForm = this;
    SourceWinOpen = true;
}

// The globals are cleared only if they still refer to this window, so a newer window that has
// already replaced it keeps them.
TSourceForm::~TSourceForm() {
    if (SourceForm == this) {
        SourceForm = nullptr;
        SourceWinOpen = false;
    }
}

// The order of the six actions must match the order of the states in PopupMenuChange, which works
// by index.
void TSourceForm::CreateMenu() {
    PopupMenu->setObjectName("PopupMenu");
    static const char *const names[6] = {"TogglePcBreakpoint",         "ToggleOpcodeBreakpoint",
                                         "ToggleSoftwareBreakpoint",   "ClearAllOpcodeBreaksItem",
                                         "ClearAllSoftwareBreaksItem", "ClearBreakpoint"};
    static const char *const captions[6] = {"Toggle PC Breakpoint",           "Toggle Opcode Breakpoint",
                                            "Toggle Software Breakpoint",     "Clear all Opcode Breakpoints",
                                            "Clear all Software Breakpoints", "Clear all Breakpoint"};
    for (int k = 0; k < 6; ++k) {
        items_[k] = PopupMenu->addAction(captions[k]);
        items_[k]->setObjectName(names[k]);
    }
    connect(items_[0], &QAction::triggered, this, [this] {
        if (ToggleLinePcBreakpoint(ShownModule, CaretLine())) target::SetHardBreakpoints();
        BreakpointsChanged();
    });
    connect(items_[1], &QAction::triggered, this, [this] { ToggleOpcode(CaretLine()); });
    connect(items_[2], &QAction::triggered, this, [this] {
        ToggleLineSoftwareBreakpoint(ShownModule, CaretLine());
        BreakpointsChanged();
    });
    connect(items_[3], &QAction::triggered, this, [this] { ClearBreakpoints(false, true, false); });
    connect(items_[4], &QAction::triggered, this, [this] { ClearBreakpoints(true, false, false); });
    connect(items_[5], &QAction::triggered, this, [this] { ClearBreakpoints(true, true, true); });
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuChange(); });
    PopupMenuChange();
}

// Runs before every popup and once at creation, so each item's visibility and enabled state follow
// the current target and breakpoints.
void TSourceForm::PopupMenuChange() {
    const SourcePopupStates s = SourcePopup();
    const SourceMenuItemState states[6] = {s.TogglePc,       s.ToggleOpcode,     s.ToggleSoftware,
                                           s.ClearAllOpcode, s.ClearAllSoftware, s.ClearAll};
    for (int k = 0; k < 6; ++k) {
        items_[k]->setVisible(states[k].Visible);
        items_[k]->setEnabled(states[k].Enabled);
    }
}

// The path found when the file was read comes first. An empty or out-of-range entry falls back to
// ModuleSourcePath.
std::string SourceFileName(int module) {
    const std::string stored = module >= 0 && std::size_t(module) < ModuleTable.size()
                                   ? ModuleTable[module].SourceFile
                                   : std::string();
    return stored.empty() ? ModuleSourcePath(module) : stored;
}

void ShowMissingSource(int module) {
    ShowMissingSourceFile(SourceFileName(module));
}

void ShowMissingSourceFile(const std::string &name) {
    platform::ShowMessage(SourceCaption, "File " + name + " not found.", platform::MessageKind::Warning);
}

// If the file cannot be found, a warning is shown and the current text and module stay as they
// were. On success, the highlight is reset and the circles and backgrounds are rebuilt for the new
// module.
bool TSourceForm::ShowFile(int module) {
    const std::string path = ModuleSourcePath(module);
    const SourceText text = LoadSourceText(path);
    if (!text.Found) {
        ShowMissingSource(module);
        return false;
    }
    QStringList lines;
    lines.reserve(qsizetype(text.Lines.size()));
    for (const std::string &line : text.Lines)
        lines.push_back(QString::fromStdString(line));
    SourceMemo->setPlainText(lines.join('\n'));
    file_ = path;
    setWindowTitle(QString::fromStdString(std::string(SourceCaption) + " - " + path));
    HighlightLine = 0;
    ShownModule = module;
    BreakpointsChanged();
    ColorizeExecuted();
    return true;
}

// 0 when no file is shown, even though an empty document still has one block.
int TSourceForm::LineCount() const {
    return file_.empty() ? 0 : SourceMemo->document()->blockCount();
}

// Scrolls only when UpdateActiveLine reports a line to show. That call may open another module's
// file through ShowFile or warn about a missing one.
void TSourceForm::RunUpdate() {
    if (UpdateActiveLine(
            CpuState.Pc, [this](int module) { return ShowFile(module); }, ShowMissingSourceFile))
        ScrollTo(ActiveLine);
    ColorizeExecuted();
    RepaintGutters();
}

// Addresses past LineMap are ignored, as are those whose source line cannot be shown.
// ShowSourceLine may change the file on show first.
void TSourceForm::SetHighlightLine(std::uint32_t address) {
    if (address >= LineMap.size() ||
        !ShowSourceLine(address, [this](int module) { return ShowFile(module); }))
        return;
    HighlightLine = LineMap[address].Line;
    ScrollTo(HighlightLine);
    ColorizeExecuted();
    RepaintGutters();
}

// Lines count from 1. A line of 0, or one past the end, is ignored.
void TSourceForm::ClickLine(std::uint32_t line) {
    if (line == 0 || int(line) > SourceMemo->document()->blockCount()) return;
    QTextCursor cursor(SourceMemo->document()->findBlockByNumber(int(line) - 1));
    SourceMemo->setTextCursor(cursor);
    HighlightLine = line;
    ColorizeExecuted();
}

// On target type 0 a line toggles a software breakpoint. Otherwise it toggles the PC breakpoint,
// and the hardware breakpoints are sent only when that toggle reports true.
void TSourceForm::ToggleLine(std::uint32_t line) {
    if (int(line) > LineCount()) return;
    if (ProjectSettings.TargetType == 0) {
        ToggleLineSoftwareBreakpoint(ShownModule, line);
    } else if (ToggleLinePcBreakpoint(ShownModule, line)) {
        target::SetHardBreakpoints();
    }
    BreakpointsChanged();
}

void TSourceForm::ToggleOpcode(std::uint32_t line) {
    for (std::uint32_t address : ToggleLineOpcodeBreakpoint(ShownModule, line)) {
        target::SetOpcodeBreakpoint(address);
        target::ClearOpcodeBreakpoint(address);
    }
    BreakpointsChanged();
}

// Clearing the PC breakpoint disables it. The hardware is updated only on target type 1.
void TSourceForm::ClearBreakpoints(bool software, bool opcode, bool pc) {
    if (software) ClearSoftwareBreakpoints();
    if (opcode) ClearOpcodeBreakpoints();
    if (pc) {
        PcBreakpoint.Enabled = 0;
        if (ProjectSettings.TargetType == 1) target::SetHardBreakpoints();
    }
    BreakpointsChanged();
}

void TSourceForm::BreakpointsChanged() {
    // The module on show decides the circles: one found by its file name inside the caption could be
    // another module whose name the caption merely contains.
    marks_ = ComputeSourceLineMarks(ShownModule);
    RepaintGutters();
    // The program view is repainted as well, since it shows the same breakpoints.
    RunEditorHook(EditorHooks.ProgramRepaint);
}

std::vector<LineBack> TSourceForm::Backgrounds() const {
    return LineBackgrounds(std::uint32_t(LineCount()));
}

// backs is indexed by line number from 1, so backs[1] belongs to the first block. The loop stops
// at whichever of the two runs out first.
void TSourceForm::ColorizeExecuted() {
    QList<QTextEdit::ExtraSelection> selections;
    const std::vector<LineBack> backs = Backgrounds();
    QTextBlock block = SourceMemo->document()->firstBlock();
    for (std::size_t line = 1; line < backs.size() && block.isValid(); ++line, block = block.next()) {
        if (backs[line] == LineBack::None) continue;
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(TColor(LineBackColor(backs[line])));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(block);
        selections.push_back(selection);
    }
    SourceMemo->setExtraSelections(selections);
}

int TSourceForm::FirstVisibleRow() const {
    return MemoOf(SourceMemo).FirstRow();
}

// The memo scrolls by whole rows, so the scroll bar value is the first visible row. ScrollFirstRow
// picks the new first row, and nothing moves when it is the same.
void TSourceForm::ScrollTo(std::uint32_t line) {
    const TSourceMemo &memo = MemoOf(SourceMemo);
    const int first = memo.FirstRow();
    const int target = ScrollFirstRow(first, memo.Rows(), line);
    if (target != first) SourceMemo->verticalScrollBar()->setValue(target);
}

void TSourceForm::RepaintGutters() {
    SourceGutter->update();
    LineGutter->update();
}

// Block numbers count from 0, so 1 is added to give 1-based lines.
std::uint32_t TSourceForm::CaretLine() const {
    return std::uint32_t(SourceMemo->textCursor().blockNumber()) + 1;
}

// A right press moves the caret to the click, so the context menu acts on that line. A left
// release highlights the caret's line. A left double-click toggles a breakpoint and consumes the
// event, so no word gets selected. All other events pass on.
bool TSourceForm::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (watched != SourceMemo->viewport() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        SourceMemo->setTextCursor(SourceMemo->cursorForPosition(mouse->position().toPoint()));
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        ClickLine(CaretLine());
    } else if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        SourceMemo->setTextCursor(SourceMemo->cursorForPosition(mouse->position().toPoint()));
        ToggleLine(CaretLine());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The globals are cleared before closed is emitted, so receivers already see no open window.
// WA_DeleteOnClose then deletes the form.
void TSourceForm::closeEvent(QCloseEvent *event) {
    SourceForm = nullptr;
    SourceWinOpen = false;
    emit closed();
    event->accept();
}
