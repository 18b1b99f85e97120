/*
 * Helpers the program-window tests share: code loaded with its breakpoint and executed-mark tables
 * sized to it, target operations replaced by recorders appending to one static list, a window
 * opened, shown and listed, and a line's point in the viewport. RecordTargetOps clears that list,
 * so tests call it before the actions they check.
 */
#include "tests/disasm/ui/PrgWinUiSupport.h"

#include <QScrollBar>
#include <cstdio>

#include "app/main/TargetOps.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

void LoadCodeWithTables(const std::vector<uint8_t> &bytes) {
    LoadCode(bytes);
    SoftwareBreakpoints.resize(bytes.size());
    OpcodeBreakpoints.resize(bytes.size());
    ExecutedMarks.resize(bytes.size());
}

std::vector<std::string> &TargetCalls() {
    static std::vector<std::string> calls;
    return calls;
}

namespace {
std::string AddressCall(const char *what, uint32_t address) {
    char text[32];
    // At least four hex digits: "set" at 3 gives "set 0x0003".
    std::snprintf(text, sizeof text, "%s 0x%04X", what, address);
    return text;
}
} // namespace

void RecordTargetOps() {
    TargetCalls().clear();
    TargetOps.SetHardBreakpoints = [] { TargetCalls().push_back("hard"); };
    TargetOps.SetOpcodeBreakpoint = [](uint32_t a) { TargetCalls().push_back(AddressCall("set", a)); };
    TargetOps.ClearOpcodeBreakpoint = [](uint32_t a) { TargetCalls().push_back(AddressCall("clear", a)); };
}

std::unique_ptr<TPrgWindow> OpenPrgWindow(QWidget *host) {
    auto window = std::make_unique<TPrgWindow>(host);
    // The unique_ptr alone owns the window, so closing it does not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(380, 400);
    window->show();
    if (host != nullptr) host->show();
    window->ViewCode();
    QApplication::processEvents();
    return window;
}

QPoint LinePoint(TPrgWindow &window, int line) {
    TPrgMemo *memo = window.Memo();
    return {60, (line - memo->TopLine()) * memo->LineHeight() + memo->LineHeight() / 2};
}
