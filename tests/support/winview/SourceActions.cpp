/*
 * Implements winview's actions and dump keys for the source window and the symbol explorers. Each
 * action casts the given form with qobject_cast and returns "" on success or a message saying what
 * went wrong, and each dump prints key=value lines to stdout, printing nothing when the form is of
 * another class. SymbolTreeAction first selects a node by path and only then, when asked, drags it
 * onto a watch window. That window is opened first when it is closed, and LegacySymbolMode decides
 * which of the two watch forms receives the drop.
 */
#include "tests/support/winview/SourceActions.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <cstdio>

#include "app/debuginfo/TextUtil.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/ui/MainForm.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "tests/support/dragdrop/drag_drop.h"
#include "tests/support/winview/Widgets.h"

std::string SourceMenuAction(const std::string &file) {
    // Before the main window exists MainForm is null, and the action reports a missing menu
    // instead of crashing.
    auto *menu = MainForm == nullptr ? nullptr : MainForm->findChild<QMenu *>("SourceMenu");
    if (menu == nullptr) return "no Source menu";
    // An item is captioned with the file's path; the file's name alone names it too.
    for (QAction *item : menu->actions()) {
        const std::string caption = PlainCaption(item->text()).toStdString();
        // The first matching item is triggered, so two files of one name in different folders can
        // be told apart only by their full paths.
        if (caption != file && FileNamePart(caption) != file) continue;
        item->trigger();
        return "";
    }
    return "no Source menu item '" + file + "'";
}

std::string SourceLineAction(QWidget *form, std::uint64_t line) {
    auto *source = qobject_cast<TSourceForm *>(form);
    if (source == nullptr) return "not a source window";
    if (line == 0 || line > std::uint64_t(source->LineCount())) return "no line " + std::to_string(line);
    source->ClickLine(std::uint32_t(line));
    return "";
}

void DumpSourceForm(QWidget *form) {
    auto *source = qobject_cast<TSourceForm *>(form);
    if (source == nullptr) return;
    std::printf("TSourceForm.file=%s\n", FileNamePart(source->ShownFile()).c_str());
    std::printf("TSourceForm.path=%s\n", source->ShownFile().c_str());
    // The key is 0 whenever the arrow is not shown, whatever ActiveLine holds.
    std::printf("TSourceForm.active_line=%u\n", ActiveLineShown() ? ActiveLine : 0u);
    std::printf("TSourceForm.highlight_line=%u\n", HighlightLine);
    const SourceLineMarks &marks = source->Marks();
    // Software marks count only for target type 0 or with software trace on, so otherwise "soft"
    // is left out even where marks exist.
    const bool software = ProjectSettings.TargetType == 0 || SoftwareTraceEnabled;
    for (std::uint32_t line = 1; line <= std::uint32_t(source->LineCount()); ++line) {
        std::string kinds;
        auto add = [&](bool on, const char *kind) {
            // Kinds are joined with commas in a fixed order (soft, opcode, pc, arrow), e.g.
            // "opcode,pc,arrow", and a line with none prints no key.
            if (on) kinds += (kinds.empty() ? "" : ",") + std::string(kind);
        };
        add(software && marks.Has(marks.Software, line), "soft");
        add(marks.Has(marks.Opcode, line), "opcode");
        add(marks.Has(marks.Pc, line), "pc");
        add(ActiveLineShown() && line == ActiveLine, "arrow");
        if (!kinds.empty()) std::printf("TSourceForm.gutter.%u=%s\n", line, kinds.c_str());
    }
    const std::vector<LineBack> backs = source->Backgrounds();
    // The vector is indexed by line number, so index 0 is skipped, and only lines whose background
    // is not None are printed.
    for (std::size_t line = 1; line < backs.size(); ++line)
        if (backs[line] != LineBack::None)
            std::printf("TSourceForm.back.%zu=%s\n", line, LineBackName(backs[line]));
}

namespace {

// Drags the explorer's selected node onto the watch window through Qt's drag and drop events, as
// the mouse would. Prints drop=accepted or drop=ignored.
void DropOnWatchWindow(TSymbolTreeForm *explorer) {
    // The user opens the window to drop on first.
    if (!WatchWinOpen && OpenWatchWindow) OpenWatchWindow();
    // Either form may be missing even after the open call, and a null grid makes the drop print
    // "ignored".
    WatchGrid *grid = LegacySymbolMode ? (WatchForm ? WatchForm->Grid() : nullptr)
                                       : (WatchDebugForm ? WatchDebugForm->Grid() : nullptr);
    const bool accepted = grid != nullptr && testing_support::DragAndDrop(explorer->Tree(), grid);
    std::printf("drop=%s\n", accepted ? "accepted" : "ignored");
}

} // namespace

std::string SymbolTreeAction(QWidget *form, const std::string &path, bool drop) {
    auto *explorer = qobject_cast<TSymbolTreeForm *>(form);
    if (explorer == nullptr) return "not a symbol explorer";
    // When the path names no node, nothing is dragged.
    if (!explorer->SelectPath(path)) return "no node " + path;
    if (drop) DropOnWatchWindow(explorer);
    return "";
}

void DumpSymbolTree(const std::string &className, QWidget *form) {
    auto *explorer = qobject_cast<TSymbolTreeForm *>(form);
    if (explorer == nullptr) return;
    for (const std::string &path : explorer->NodePaths())
        std::printf("%s.node=%s\n", className.c_str(), path.c_str());
}
