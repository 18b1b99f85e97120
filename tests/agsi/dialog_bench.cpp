// A host repaint of Esker's 14 dialogs, all open (offscreen): every update function after a change of the
// registers the dialogs show.
#include "tests/agsi/ui/openhost.h"

#include <benchmark/benchmark.h>

namespace {

void HostRepaintOfEveryDialog(benchmark::State &state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "agsi_dialog_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    OpenHost h(PluginBuild::Esker);
    for (const auto &m : h.host->menu)
        if (m.kind == AGSI_MENU_ITEM) m.entry->toggle(m.entry);
    h.host->recording = false;
    h.host->ProgramWriteSfr(0x88, 0x10); // timer 0 runs: its fields change between repaints
    for (auto _ : state) {
        h.host->RunInstructions(100);
        h.UpdateAll();
    }
}
BENCHMARK(HostRepaintOfEveryDialog)->Unit(benchmark::kMillisecond);

} // namespace
