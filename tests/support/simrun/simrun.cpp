// simrun [options] FILE
// simrun [options] --project FILE.vexo
//
// Loads an Intel HEX (.hex/.ihx) or binary (.bin) image at address 0, resets the simulated core
// and runs it until the PC reaches --until or --max-steps steps have run, then prints the state
// as key=value lines. Exit status: 0 stopped at --until or a --break, 1 stopped at --max-steps,
// 2 error.
// The run is the debugger's Run: the Run command on its command thread, with the run loop's
// breakpoint test and peripheral scheduling; --until is a breakpoint of the run as the run to main
// sets one (a PC already there runs nothing), --max-steps the run's bound. Typed input
// (--uart0-in, --uart1-in) and --step-loop step one instruction at a time instead, with the same
// breakpoint test after each step; both forms stop at the same step.
// With --project the core descriptions and the project are read and the project's program is
// loaded as the debugger opens a simulator project: architecture, core, peripherals, features and
// code banking come from the project (--arch does not apply). Any error message fails the run.
// With --commands the project's program runs through the debugger's own command routines (the
// same command threads as in the main window, with the line map read from the project's debug
// information) instead of a plain step loop; one line per command:
//   command=NAME PC=0x.... steps=N line=FILE:N      (line=- when the PC starts no source line)
// then the usual keys (stop=commands, or stop=max-steps when a command hit the bound).
//
//   --project FILE                       open this project file instead of loading an image
//   --core-dir DIR                       core descriptions (default: the installation's INI folder)
//   --arch garret|arvel|hollin|fenwick   core architecture (default arvel)
//   --until ADDR                         stop before executing the instruction at ADDR
//   --break ADDR                         software breakpoint at ADDR, tested after every step as
//                                        a run of the debugger does (repeatable)
//   --break-line FILE:LINE               software breakpoints as a double-click in the source
//                                        window sets them on LINE of the module whose source file
//                                        is FILE (in another case only when one module is named
//                                        so); no code on the line fails (repeatable)
//   --enable LIST                        enable peripherals by key, e.g. TIMER0,TIMER1,UART0
//   --max-steps N                        step limit (default 100000000); with --commands the
//                                        bound of each command, reached as a Stop: exit status 1
//   --step-loop                          step one instruction at a time instead of the run loop
//   --commands LIST                      with --project: run the comma-separated commands main (the
//                                        run to main), skip-line, into-line, over-line, out-line
//                                        (by source line), skip, into, over, out (by instruction),
//                                        run; --break applies, --until does not
//   --xram A:B                           print external bytes A..B-1 as XRAM=
//   --uart0-out FILE                     write what UART 0 sent to FILE
//   --uart1-out FILE                     write what UART 1 sent to FILE
//   --uart0-in TEXT                      type TEXT into UART 0's terminal: its receive queue takes
//   --uart1-in TEXT                      it as it has room (a line feed is typed as Enter, 13)
//   --listing FILE                       after the run, write the program window's listing of the
//                                        current bank to FILE (LF between lines), the PC marked as
//                                        the window marks it (a PC inside a listed instruction
//                                        becomes a start point, one rebuild), and print
//                                        listing_lines=N, pc_line=N (from 0) and start_points=N
//                                        (entries left in DasmStartPoints)
//   --watch EXPR                         after the run, add the symbol as the watch window of the
//                                        project's model does, unfolded as EXPR selects: NAME,
//                                        MODULE:NAME or FUNCTION/NAME[#K], then [K], .MEMBER,
//                                        ->MEMBER, with a leading * for a pointer's target; prints
//                                        watchN.expr/value/hex/address/memory/type (repeatable;
//                                        naming nothing: exit status 2)
//   --watch-file FILE                    load FILE as "Load from file..." before the run; after it
//                                        print row.N=NAME|VALUE|ADDRESS|MEMORY|TYPE per grid row,
//                                        or watch_file=refused
//   --save-watch FILE                    after the run, save the watches as "Save to file..."
// The last key, source_line=FILE:LINE, is the source window's active line for the PC (- for none).
// Numbers are decimal or hexadecimal with "0x".

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/TextUtil.h"
#include "app/disasm/ProgramView.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProgramFiles.h"
#include "app/main/ProjectSession.h"
#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/support/runstate/debug_command.h"
#include "tests/support/runstate/run_state.h"
#include "tests/support/runstate/sim_project.h"
#include "tests/support/simrun/simrun_watch.h"

namespace {

struct Options {
    std::string file;
    std::string project;
    std::string coreDir;
    uint8_t architecture = ARCH_ARVEL;
    std::optional<uint32_t> until;
    uint64_t maxSteps = 100000000;
    std::optional<runstate::Range> xram;
    std::string uart0Out;
    std::string uart1Out;
    std::string uart0In;
    std::string uart1In;
    std::string listing;
    std::vector<uint32_t> breaks;
    std::vector<std::string> breakLines;
    std::vector<int> enable; // PeripheralKeys indexes
    std::vector<std::string> commands;
    bool stepLoop = false;
    WatchRunOptions watch;
};

// The commands of --commands and their codes; "main" is the run to main.
struct CommandName {
    const char *name;
    uint8_t code;
};
constexpr CommandName CommandNames[] = {
    {"main", DC_RUN},
    {"skip-line", DC_SKIP_LINE},
    {"into-line", DC_STEP_INTO_LINE},
    {"over-line", DC_STEP_OVER_LINE},
    {"out-line", DC_STEP_OUT_LINE},
    {"skip", DC_SKIP},
    {"into", DC_STEP_INTO},
    {"over", DC_STEP_OVER},
    {"out", DC_STEP_OUT},
    {"run", DC_RUN},
};

const CommandName *FindCommand(const std::string &name) {
    for (const CommandName &command : CommandNames) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

int Fail(const std::string &message) {
    std::fprintf(stderr, "simrun: %s\n", message.c_str());
    return 2;
}

bool EndsWith(std::string text, const std::string &suffix) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Returns an error message, or "" when the arguments were understood.
std::string ParseArguments(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (std::string error; TakeWatchOption(argc, argv, i, options.watch, error)) {
            if (!error.empty()) return error;
            continue;
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--arch") {
            const auto name = value();
            if (!name) return "--arch needs a value";
            if (*name == "garret")
                options.architecture = ARCH_GARRET;
            else if (*name == "arvel")
                options.architecture = ARCH_ARVEL;
            else if (*name == "hollin")
                options.architecture = ARCH_HOLLIN;
            else if (*name == "fenwick")
                options.architecture = ARCH_FENWICK;
            else
                return "unknown architecture '" + *name + "'";
        } else if (arg == "--project") {
            const auto file = value();
            if (!file) return "--project needs a project file";
            options.project = *file;
        } else if (arg == "--core-dir") {
            const auto dir = value();
            if (!dir) return "--core-dir needs a folder";
            options.coreDir = *dir;
        } else if (arg == "--until") {
            const auto text = value();
            uint64_t address = 0;
            if (!text || !runstate::ParseNumber(*text, address) || address > 0xFFFFFF)
                return "--until needs a code address";
            options.until = static_cast<uint32_t>(address);
        } else if (arg == "--break") {
            const auto text = value();
            uint64_t address = 0;
            if (!text || !runstate::ParseNumber(*text, address) || address > 0xFFFFFF)
                return "--break needs a code address";
            options.breaks.push_back(static_cast<uint32_t>(address));
        } else if (arg == "--break-line") {
            const auto where = value();
            if (!where || where->rfind(':') == std::string::npos) return "--break-line needs FILE:LINE";
            options.breakLines.push_back(*where);
        } else if (arg == "--enable") {
            const auto list = value();
            if (!list) return "--enable needs a list of peripheral keys";
            std::istringstream keys(*list);
            std::string key;
            while (std::getline(keys, key, ',')) {
                const auto found = std::find(PeripheralKeys.begin(), PeripheralKeys.end(), key);
                if (found == PeripheralKeys.end()) return "unknown peripheral '" + key + "'";
                options.enable.push_back(static_cast<int>(found - PeripheralKeys.begin()));
            }
        } else if (arg == "--commands") {
            const auto list = value();
            if (!list || list->empty()) return "--commands needs a list of commands";
            std::istringstream names(*list);
            std::string name;
            while (std::getline(names, name, ',')) {
                if (FindCommand(name) == nullptr) return "unknown command '" + name + "'";
                options.commands.push_back(name);
            }
            if (list->back() == ',') return "unknown command ''";
        } else if (arg == "--max-steps") {
            const auto text = value();
            if (!text || !runstate::ParseNumber(*text, options.maxSteps)) return "--max-steps needs a number";
        } else if (arg == "--xram") {
            const auto text = value();
            options.xram = text ? runstate::ParseRange(*text) : std::nullopt;
            if (!options.xram) return "--xram needs A:B with A <= B <= 0x1000000";
        } else if (arg == "--uart0-out") {
            const auto file = value();
            if (!file) return "--uart0-out needs a file name";
            options.uart0Out = *file;
        } else if (arg == "--uart1-out") {
            const auto file = value();
            if (!file) return "--uart1-out needs a file name";
            options.uart1Out = *file;
        } else if (arg == "--uart0-in" || arg == "--uart1-in") {
            const auto text = value();
            if (!text) return arg + " needs a text";
            (arg == "--uart0-in" ? options.uart0In : options.uart1In) = *text;
        } else if (arg == "--step-loop") {
            options.stepLoop = true;
        } else if (arg == "--listing") {
            const auto file = value();
            if (!file) return "--listing needs a file name";
            options.listing = *file;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            return "more than one program file";
        }
    }
    if (!options.project.empty() && !options.file.empty()) return "a program file and --project";
    if (!options.commands.empty() && options.project.empty()) return "--commands needs --project";
    if (!options.commands.empty() && options.until) return "--until does not apply to --commands";
    if (!options.commands.empty() && options.stepLoop) return "--step-loop does not apply to --commands";
    if (options.file.empty() && options.project.empty())
        return "no program file (usage: simrun [options] FILE | --project FILE.vexo)";
    return "";
}

// The listing the program window would show now, written to the file; false when it cannot be.
bool WriteProgramListing(const std::string &file) {
    ProgramListing listing(
        [](const std::string &source) { return FindSourceFile(source, ProjectFolder(), ""); });
    ViewCodeListing(listing);
    const PcLineMark mark = MarkPcLine(listing);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < listing.LineCount(); ++i) {
        if (i > 0) out << '\n';
        out << listing.LineText(i);
    }
    if (!out) return false;
    std::printf("listing_lines=%d\n", listing.LineCount());
    std::printf("pc_line=%d\n", mark.Line);
    std::printf("start_points=%zu\n", DasmStartPoints.size());
    return true;
}

// The module file name a line is shown under.
std::string ModuleFileName(int module) {
    if (module < 0 || std::size_t(module) >= ModuleTable.size()) return "?";
    const DebugModuleType &m = ModuleTable[module];
    return m.SourceFile.empty() ? m.Name : FileNamePart(m.SourceFile);
}

// Writes the UART outputs and prints the state as key=value lines; false when an output file
// cannot be written (after the message).
bool PrintState(const Options &options, const char *stop, uint64_t steps) {
    const std::pair<const std::string &, const TextStream &> outputs[] = {
        {options.uart0Out, Uart0TermBuffer}, {options.uart1Out, Uart1TermBuffer}};
    for (const auto &[file, stream] : outputs) {
        if (file.empty()) continue;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string sent = stream.Text();
        out.write(sent.data(), static_cast<std::streamsize>(sent.size()));
        if (!out) {
            Fail("cannot write '" + file + "'");
            return false;
        }
    }

    std::printf("stop=%s\n", stop);
    std::printf("steps=%llu\n", static_cast<unsigned long long>(steps));
    runstate::PrintPc();
    std::printf("InstructionCycles=%llu\n", static_cast<unsigned long long>(InstructionCycles.load()));
    std::printf("Clk80C51Periods=%llu\n", static_cast<unsigned long long>(Clk80C51Periods.load()));
    std::printf("CoreClkPeriods=%llu\n", static_cast<unsigned long long>(CoreClkPeriods.load()));
    runstate::PrintMemories(options.xram);
    if (!options.listing.empty() && !WriteProgramListing(options.listing)) {
        Fail("cannot write '" + options.listing + "'");
        return false;
    }
    const SourceLocation active = PcSourceLine(CpuState.Pc);
    std::printf("source_line=%s\n",
                active.Valid() ? (ModuleFileName(active.Module) + ":" + std::to_string(active.Line)).c_str()
                               : "-");
    return true;
}

// The source line that starts at `address` as "FILE:N", "-" when none does.
std::string LineAt(uint32_t address) {
    if (address >= LineMap.size() || LineMap[address].Line == 0) return "-";
    const SourceIndexEntryType &entry = LineMap[address];
    std::string file = "?";
    if (entry.Module < ModuleTable.size()) {
        const DebugModuleType &module = ModuleTable[entry.Module];
        file = module.SourceFile.empty() ? module.Name : FileNamePart(module.SourceFile);
    }
    return file + ":" + std::to_string(entry.Line);
}

// The text of --uart0-in and --uart1-in, typed as far as the receive queues have room.
class Typist {
  public:
    explicit Typist(const Options &options) : text_{options.uart0In, options.uart1In} {}
    void Type() {
        for (int channel = 0; channel < 2; ++channel) {
            const std::string &text = text_[channel];
            while (typed_[channel] < text.size()) {
                const char c = text[typed_[channel]];
                const uint8_t key = c == '\n' ? 13 : static_cast<uint8_t>(c);
                if (!(channel == 0 ? Uart0TypeChar(key) : Uart1TypeChar(key))) break;
                ++typed_[channel];
            }
        }
    }

  private:
    std::string text_[2];
    std::size_t typed_[2] = {0, 0};
};

// The modules shown under `file`: those of exactly that name, else the one module whose name differs
// from it only in case. Util.c and util.c are two sources, so a name that folds onto both names neither.
std::vector<std::size_t> ModulesNamed(const std::string &file) {
    std::vector<std::size_t> exact, folded;
    for (std::size_t module = 0; module < ModuleTable.size(); ++module) {
        const std::string name = ModuleFileName(int(module));
        if (name == file) exact.push_back(module);
        if (LowerCase(name) == LowerCase(file)) folded.push_back(module);
    }
    if (!exact.empty()) return exact;
    return folded.size() == 1 ? folded : std::vector<std::size_t>{};
}

// Sets the breakpoints of "FILE:LINE" as a double-click on the line does; "" or an error message.
std::string SetLineBreakpoint(const std::string &where) {
    const std::size_t colon = where.rfind(':');
    const std::string file = where.substr(0, colon);
    uint64_t line = 0;
    if (!runstate::ParseNumber(where.substr(colon + 1), line) || line == 0 || line > UINT32_MAX)
        return "--break-line needs FILE:LINE";
    for (std::size_t module : ModulesNamed(file)) {
        bool set = false;
        for (const CodeLines &code : AllCodeLines())
            for (uint32_t address : LineAddresses(code, int(module), uint32_t(line)))
                set = set || (address < code.Software->size() && (*code.Software)[address] != 0);
        if (set || ToggleLineSoftwareBreakpoint(int(module), uint32_t(line))) return "";
    }
    return "no code on line " + where;
}

// Runs each command through the debugger's command routines on their command thread; this thread
// serves their hand-overs and stops a command once it has run --max-steps instructions.
int RunCommands(const Options &options, bool watchFileRefused) {
    platform::MainThreadPump pump;
    Typist typist(options);
    SetProjectReady(true);
    bool bounded = false;
    uint64_t total = 0;
    for (const std::string &name : options.commands) {
        const uint64_t start = InstructionCycles;
        bool stopped = false;
        if (name == "main") {
            ProjectSettings.RunToMainEnabled = 1;
            GoToMain();
        } else {
            StartDebugCommand(FindCommand(name)->code);
        }
        while (CommandRunning()) {
            pump.RunPending();
            typist.Type();
            if (!stopped && InstructionCycles - start >= options.maxSteps) {
                stopped = true;
                DebugCommand = DC_STOP;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const uint64_t steps = InstructionCycles - start;
        total += steps;
        bounded = bounded || stopped;
        std::printf(IsPc16Bit() ? "command=%s PC=0x%04X steps=%llu line=%s\n"
                                : "command=%s PC=0x%06X steps=%llu line=%s\n",
                    name.c_str(), CpuState.Pc, static_cast<unsigned long long>(steps),
                    LineAt(CpuState.Pc).c_str());
    }
    StopAndJoinCommands();
    if (!PrintState(options, bounded ? "max-steps" : "commands", total)) return 2;
    if (const std::string error = PrintRunWatches(options.watch, watchFileRefused); !error.empty())
        return Fail(error);
    return bounded ? 1 : 0;
}

// Sets the flag at `address` in every code table a run may test (the current bank's and every
// bank's) where it is not set yet; returns those tables, for TakeAwayBreakpoint.
std::vector<BooleanTableType *> AddBreakpoint(uint32_t address) {
    std::vector<BooleanTableType *> tables{&SoftwareBreakpoints};
    for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
        tables.push_back(&table);
    std::vector<BooleanTableType *> added;
    for (BooleanTableType *table : tables) {
        if (address < table->size() && (*table)[address] == 1) continue;
        if (table->size() <= address) table->resize(address + 1u);
        SetCodeBreakpointFlag(*table, address, true);
        added.push_back(table);
    }
    return added;
}

void TakeAwayBreakpoint(const std::vector<BooleanTableType *> &tables, uint32_t address) {
    for (BooleanTableType *table : tables)
        SetCodeBreakpointFlag(*table, address, false);
}

// One SimStep at a time, typing between the steps as the receive queues take the text, with the
// run's breakpoint test after each step. Returns the stop key.
const char *StepLoop(const Options &options, uint64_t &steps) {
    Typist typist(options);
    while (true) {
        typist.Type();
        if (options.until && CpuState.Pc == *options.until) return "until";
        if (steps >= options.maxSteps) return "max-steps";
        SimStep();
        ++steps;
        if (CheckBreakpointHit()) return "break";
    }
}

// The debugger's Run on its command thread; this thread serves its hand-overs. --until is a
// breakpoint set for the run and taken away after it, as the run to main does. Returns the stop key,
// nullptr when the command did not start.
const char *RunLoop(const Options &options, uint64_t &steps) {
    if (options.until && CpuState.Pc == *options.until) return "until";
    if (options.maxSteps == 0) return "max-steps";
    const std::vector<BooleanTableType *> untilTables =
        options.until ? AddBreakpoint(*options.until) : std::vector<BooleanTableType *>{};
    SetSimRunBound(options.maxSteps);
    const uint64_t start = InstructionCycles;
    if (!runstate::RunDebugCommand(DC_RUN)) return nullptr;
    steps = InstructionCycles - start;
    if (options.until) TakeAwayBreakpoint(untilTables, *options.until);
    // As after a step of the step loop: a breakpoint before --until, --until before the bound.
    if (CheckBreakpointHit()) return "break";
    if (options.until && CpuState.Pc == *options.until) return "until";
    return "max-steps";
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    const std::string error = ParseArguments(argc, argv, options);
    if (!error.empty()) return Fail(error);

    ResetGlobalState();
    if (!options.project.empty()) {
        const std::string failure = runstate::OpenSimProject(options.project, options.coreDir, "simrun");
        if (!failure.empty()) return Fail(failure);
    } else {
        ProjectSettings.Architecture = options.architecture;
        platform::ReadReport read;
        if (EndsWith(options.file, ".bin"))
            read = ReadBinImage(options.file, CodeMemory);
        else if (EndsWith(options.file, ".hex") || EndsWith(options.file, ".ihx"))
            read = ReadHexImage(options.file, CodeMemory);
        else
            return Fail("'" + options.file + "' is neither .hex, .ihx nor .bin");
        if (!read.Ok) return Fail(read.Caption + ": " + read.Text);
        if (CodeMemory.empty()) return Fail("'" + options.file + "' holds no code");
        // The tables the debugger's loader sizes with the code: the Run then marks what it executes
        // and tests breakpoints as it does for a user, so the figures taken through simrun are the Run's.
        SizeCodeArrays(CodeMemory.size());

        ApplyBuiltinCore();
        SimReset();
    }

    for (int index : options.enable) {
        CpuState.Peripherals[index].Name = PeripheralKeys[index];
        CpuState.Peripherals[index].Enabled = 1;
    }
    UpdateSimConfig();
    for (uint32_t address : options.breaks) {
        if (SoftwareBreakpoints.size() <= address) SoftwareBreakpoints.resize(address + 1u);
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
    }

    for (const std::string &where : options.breakLines)
        if (const std::string problem = SetLineBreakpoint(where); !problem.empty()) return Fail(problem);

    const bool watchFileRefused = !LoadRunWatchFile(options.watch);
    if (!options.commands.empty()) return RunCommands(options, watchFileRefused);

    uint64_t steps = 0;
    const bool typed = !options.uart0In.empty() || !options.uart1In.empty();
    const char *stop = options.stepLoop || typed ? StepLoop(options, steps) : RunLoop(options, steps);
    if (stop == nullptr) return Fail("the run command did not start");
    if (!PrintState(options, stop, steps)) return 2;
    if (const std::string error = PrintRunWatches(options.watch, watchFileRefused); !error.empty())
        return Fail(error);
    return std::string(stop) == "max-steps" ? 1 : 0;
}
