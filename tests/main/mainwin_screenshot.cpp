// Takes a picture of the main window as a user sees it: the demo project open, a few instructions
// stepped with the software trace on, the registers panel and the trace window; beside it the
// pictures of the about box, the update notice and the splash (about.png, update.png, splash.png).
// With a second file, also a picture of the tool bars as a new main window restores a saved layout
// of two rows with one tool bar hidden. With two more, the program window stepped into find_primes
// with a software breakpoint set, and its go-to dialog being edited. Run by scripts/screenshot.sh
// under the offscreen platform. With three more, the internal RAM, external RAM and SFR editors.
// With "--memory-windows DIR", the three memory windows and the external window's dialogs. (The
// hardware breakpoint dialog belongs to board projects: the script takes it against qlbsim.)
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QToolBar>
#include <cstdio>
#include <filesystem>

#include "app/disasm/ProgramBreakpoints.h"
#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgGotoAddrForm.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/main/ToolbarLayout.h"
#include "app/main/UpdateCheck.h"
#include "app/main/ui/AboutBox.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/UpdateBox.h"
#include "app/model/BreakPoints.h"
#include "app/model/vars.h"
#include "app/windows/RamWindow.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "app/windows/ui/XramForm.h"
#include "app/windows/ui/XramGotoForm.h"
#include "app/windows/ui/XramPageForm.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"
#include "tests/main/screenshot_save.h"

namespace {

using main_test::Save;

void WaitForCommandEnd() {
    while (CommandRunning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QApplication::processEvents();
}

bool SaveShown(QWidget &widget, const std::filesystem::path &file) {
    widget.show();
    QApplication::processEvents();
    return Save(widget.grab(), file.c_str());
}

// The about box, the notice of a new version and the splash, beside the main window's picture.
bool SaveHelpPictures(const std::filesystem::path &folder) {
    TAboutBox about;
    TUpdateBox update;
    update.ShowNotice(NoticeFromReply("www.tvn.example", {200, "3.00\r\n", {}},
                                      "https://www.tvn.example/vexo/download.html"));
    TLogoForm splash;
    return SaveShown(about, folder / "about.png") && SaveShown(update, folder / "update.png") &&
           SaveShown(splash, folder / "splash.png");
}

// The tool bars of a main window started with a saved layout: Project to Trace in the first row,
// Ports, Timers and MDU in the second, the UART tool bar hidden.
bool TakeToolBars(const main_test::ScratchProject &scratch, const char *file) {
    platform::Settings &settings = MainSettings();
    const char *const firstRow[] = {"ProjectToolBar", "ResetToolBar",   "ProgramToolBar",
                                    "ViewToolBar",    "SymbolsToolBar", "TraceToolBar"};
    for (int i = 0; i < ToolBarCount; ++i) {
        const std::string_view name = ToolBarNames[i];
        int top = 60, left = 0;
        for (int k = 0; k < 6; ++k) {
            if (name == firstRow[k]) top = 30, left = 100 * k;
        }
        if (name == "PortsToolBar") left = 0;
        if (name == "TimersToolBar") left = 100;
        if (name == "MduToolBar") left = 200;
        settings.WriteInteger(ToolBarKey(i), "Top", top);
        settings.WriteInteger(ToolBarKey(i), "Left", left);
        settings.WriteInteger(ToolBarKey(i), "Visible", name == "UartToolBar" ? 0 : 1);
    }
    TMainForm form;
    form.resize(1024, 400);
    form.show();
    OpenProjectFile(scratch.project()); // the commands enabled, their images in colour
    WaitForCommandEnd();
    int bottom = 0;
    for (int i = 0; i < ToolBarCount; ++i) {
        if (!form.ToolBar(i)->isHidden()) bottom = std::max(bottom, form.ToolBar(i)->geometry().bottom());
    }
    const bool saved = Save(form.grab(QRect(0, 0, form.width(), bottom + 4)), file);
    CloseProject();
    return saved;
}

bool TakeMainWindow(const main_test::ScratchProject &scratch, const char *file) {
    TMainForm form;
    form.resize(1280, 800);
    form.show();
    OpenProjectFile(scratch.project());
    if (!ProjectReady()) {
        std::fprintf(stderr, "the demo project did not open\n");
        return false;
    }
    WaitForCommandEnd(); // the run to main
    form.Action(CTL_TRACE)->trigger();
    form.Action(CTL_TRACE_ENABLE)->trigger();
    for (int i = 0; i < 24; ++i) {
        form.Action(CTL_STEP_INTO)->trigger();
        WaitForCommandEnd();
    }
    // The trace window at the size it opens with.
    if (QMdiSubWindow *trace = form.Mdi()->subWindowList().value(0)) trace->move(12, 12);
    QApplication::processEvents();
    const bool saved = Save(form.grab(), file);
    CloseProject();
    return saved;
}

// The program window after one C-line step into find_primes and a few instructions, with a
// software breakpoint three instructions below the PC; then the go-to dialog, its field in edit.
bool TakeProgramWindow(const main_test::ScratchProject &scratch, const char *prgFile, const char *gotoFile) {
    TMainForm form;
    form.resize(1280, 800);
    form.show();
    OpenProjectFile(scratch.project());
    WaitForCommandEnd();
    form.Action(CTL_STEP_INTO)->trigger(); // by C line: into find_primes
    WaitForCommandEnd();
    form.Action(CTL_PROGRAM)->trigger();
    for (int i = 0; i < 3; ++i) { // by instruction now that the program window is current
        form.Action(CTL_STEP_INTO)->trigger();
        WaitForCommandEnd();
    }
    if (PrgWindow == nullptr) {
        std::fprintf(stderr, "the program window did not open\n");
        return false;
    }
    QMdiSubWindow *window = qobject_cast<QMdiSubWindow *>(PrgWindow->parentWidget());
    window->setGeometry(12, 12, 560, 520);
    const ProgramListing &listing = PrgWindow->Listing();
    int line = PrgPcLine, instructions = 0;
    while (instructions < 3 && line + 1 < listing.LineCount())
        instructions += listing.IsComment(++line) ? 0 : 1;
    ToggleSoftwareBreakpointAt(listing.LineAddress(line));
    PrgWindow->RunUpdate();
    QApplication::processEvents();
    bool saved = Save(window->grab(), prgFile);

    PrgWindow->MenuItem(Jumptoaddr)->trigger();
    auto *dialog = form.findChild<TPrgGotoAddrForm *>();
    if (dialog == nullptr) {
        std::fprintf(stderr, "the go-to dialog did not open\n");
        return false;
    }
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5),
                            dialog->Edit()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(dialog->Edit(), &doubleClick);
    dialog->Edit()->setText("0x0100");
    QApplication::processEvents();
    saved = Save(dialog->grab(), gotoFile) && saved;
    CloseProject();
    return saved;
}

// The three byte editors over the demo after a few steps, each with a data breakpoint and one field
// being edited.
bool TakeEditors(const main_test::ScratchProject &scratch, const char *ramFile, const char *xramFile,
                 const char *sfrFile) {
    TMainForm form;
    form.resize(1280, 800);
    form.show();
    OpenProjectFile(scratch.project());
    WaitForCommandEnd();
    for (int i = 0; i < 4; ++i) {
        form.Action(CTL_STEP_INTO)->trigger();
        WaitForCommandEnd();
    }
    SetRamBreakpoint({0x30, 0x55, 0, 1, 0, 1});
    SetXramBreakpoint({0x0010, 0, 1, 0, 0, 0});
    SetSfrBreakpoint({0xD0, 0, 0, 1, 0, 0});
    const struct {
        CellKind kind;
        uint32_t address;
        const char *file;
    } editors[] = {
        {CellKind::Ram, 0x30, ramFile}, {CellKind::Xram, 0x0010, xramFile}, {CellKind::Sfr, 0xD0, sfrFile}};
    bool saved = true;
    for (const auto &editor : editors) {
        TCellEditForm *dialog = OpenCellEditor(editor.kind, editor.address, &form);
        if (dialog == nullptr) {
            std::fprintf(stderr, "the editor of 0x%X did not open\n", unsigned(editor.address));
            return false;
        }
        auto *value = dialog->findChild<ValueEditWidget *>("ValueEdit");
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), value->mapToGlobal(QPointF(5, 5)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(value, &doubleClick);
        QApplication::processEvents();
        saved = Save(dialog->grab(), editor.file) && saved;
        dialog->close();
    }
    CloseProject();
    return saved;
}

// The three memory windows during a run of the demo, each alone: internal RAM with red cells,
// a software data breakpoint's teal corner and a cell in ASCII; the external RAM on the page of the
// demo's report; the SFRs. Then the page and go-to dialogs. Files ramwin.png, xramwin.png,
// sfrwin.png, xrampage.png and xramgoto.png in `folder`.
bool TakeMemoryWindows(const main_test::ScratchProject &scratch, const std::filesystem::path &folder) {
    TMainForm form;
    form.resize(1280, 800);
    form.show();
    OpenProjectFile(scratch.project());
    WaitForCommandEnd();
    for (ControlId id : {CTL_RAM, CTL_XRAM, CTL_SFR})
        form.Action(id)->trigger();
    auto *ram = form.Mdi()->findChild<TRamForm *>();
    auto *xram = form.Mdi()->findChild<TXramForm *>();
    auto *sfr = form.Mdi()->findChild<TSfrForm *>();
    if (ram == nullptr || xram == nullptr || sfr == nullptr) {
        std::fprintf(stderr, "a memory window did not open\n");
        return false;
    }
    for (QWidget *window : std::initializer_list<QWidget *>{ram, sfr})
        qobject_cast<QMdiSubWindow *>(window->parentWidget())->setGeometry(12, 12, 330, 330);
    qobject_cast<QMdiSubWindow *>(xram->parentWidget())->setGeometry(12, 12, 650, 310);
    QApplication::processEvents();
    // The earlier pictures left breakpoints that would stop the runs.
    ClearRamBreakpoints();
    ClearXramBreakpoints();
    ClearSfrBreakpoints();
    ClearSoftwareBreakpoints();
    // A run that stops where the demo writes 's' into R0 (a data breakpoint with a value, the teal
    // corner): red what the run changed, R0 in ASCII. The format is set before the run: right after
    // the command the cell stays empty until the next update.
    ram->Grid()->setCurrentIndex(ram->Grid()->Model()->index(0, 0));
    ram->MenuClick("ASCIIVarFormat");
    SetRamBreakpoint({0x00, 's', 0, 1, 0, 1});
    ram->Presenter().BreakUpdate();
    form.Action(CTL_RUN)->trigger();
    for (int i = 0; i < 3000 && CommandRunning(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    if (CommandRunning()) std::fprintf(stderr, "the run did not stop at the write of 's' into R0\n");
    form.Action(CTL_STOP)->trigger();
    WaitForCommandEnd();
    bool saved = Save(ram->parentWidget()->grab(), (folder / "ramwin.png").c_str()) &&
                 Save(sfr->parentWidget()->grab(), (folder / "sfrwin.png").c_str());

    // On to the end of the demo: its report in external RAM. The run needs the event loop: its
    // refreshes are handed over to this thread.
    ClearRamBreakpoints();
    xram->MenuClick("MemASCII");
    form.Action(CTL_RUN)->trigger();
    const uint32_t done = 0x0062; // uart_send(), which done() calls for each character of the report
    for (int i = 0; i < 3000 && CpuState.Pc != done; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    form.Action(CTL_STOP)->trigger();
    WaitForCommandEnd();
    // The demo's report: the first eight printable bytes in a row of the first page. The model is
    // looked at only while stopped.
    const std::vector<uint8_t> &xdata = XdataMemory.Data;
    uint32_t report = 0;
    for (uint32_t a = 0; a + 8 < std::min<size_t>(xdata.size(), 0x10000) && report == 0; ++a) {
        bool text = true;
        for (uint32_t k = 0; k < 8; ++k)
            text = text && xdata[a + k] >= 0x20 && xdata[a + k] < 0x7F;
        if (text) report = a;
    }
    if (report == 0) std::fprintf(stderr, "the demo's report was not found (PC 0x%04X)\n", CpuState.Pc);
    xram->Presenter().GoTo(report);
    QApplication::processEvents();
    QThread::msleep(250); // the external window's timer
    QApplication::processEvents();
    saved = Save(xram->parentWidget()->grab(), (folder / "xramwin.png").c_str()) && saved;

    xram->MenuClick("SetPageItem");
    xram->MenuClick("ViewXRAMat1");
    auto *page = form.findChild<TXramPageForm *>();
    auto *go = form.findChild<TXRAMGotoForm *>();
    if (page == nullptr || go == nullptr) {
        std::fprintf(stderr, "the page or go-to dialog did not open\n");
        return false;
    }
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5),
                            go->Edit()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(go->Edit(), &doubleClick);
    go->Edit()->setText("0x0120");
    QApplication::processEvents();
    // The page dialog with its frame: a child window of the area, without border icons.
    saved = SaveShown(*page->parentWidget(), folder / "xrampage.png") &&
            SaveShown(*go, folder / "xramgoto.png") && saved;
    CloseProject();
    return saved;
}

} // namespace

int main(int argc, char **argv) {
    // "--memory-windows DIR" anywhere: the memory windows' pictures into DIR as well.
    std::filesystem::path memoryFolder;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "--memory-windows") continue;
        memoryFolder = argv[i + 1];
        for (int k = i; k + 2 <= argc; ++k)
            argv[k] = argv[k + 2];
        argc -= 2;
        break;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: mainwin_screenshot MAINWIN.png [TOOLBARS.png [PRGWIN.png GOTOADDR.png "
                             "[RAMEDIT.png XRAMEDIT.png SFREDIT.png]]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    const main_test::ScratchProject scratch;
    if (!TakeMainWindow(scratch, argv[1])) return 1;
    if (!SaveHelpPictures(std::filesystem::path(argv[1]).parent_path())) return 1;
    if (argc > 2 && !TakeToolBars(scratch, argv[2])) return 1;
    if (argc > 4 && !TakeProgramWindow(scratch, argv[3], argv[4])) return 1;
    if (argc > 7 && !TakeEditors(scratch, argv[5], argv[6], argv[7])) return 1;
    if (!memoryFolder.empty() && !TakeMemoryWindows(scratch, memoryFolder)) return 1;
    return 0;
}
