// linkrun [options] PROJECT.vexo
//
// Opens a hardware project as the debugger does (OpenProject: the link connects and transfers the
// program; commands run on their command threads, this thread serves their hand-overs), against the
// board of VEXO_QLB_SOCKET, from reset (no run to main); runs it, prints the target's state as key=value
// lines and closes the project (CloseProject).
//
//   --until ADDR        run to ADDR (a breakpoint there for the run, as the run to main sets one)
//   --run               the Run command, until a breakpoint
//                       (neither: no run, stop=open)
//   --single-step       step instruction by instruction instead (TargetStep on a board), until ADDR of
//                       --until, a breakpoint address or --max-steps N steps (default 100000000)
//   --break ADDR        opcode breakpoint (repeatable)
//   --hw-break ADDR     the hardware code breakpoint
//   --timeout S         then Stop (default 60)
//   --xram A:B          print external bytes A..B-1 as XRAM=
//   --code A:B          print code bytes A..B-1 as CODE= (on a board: its code memory, over the link)
//   --core-dir DIR      core descriptions (default: the installation's INI folder)
//   --answers LIST      the answers to the messages in order (retry, cancel, yes, no, ok); then Cancel,
//                       No or OK, whichever the message offers first
//   --answer-delay S    wait S seconds before each answer
//   --flash-dir DIR     flash-device files from DIR instead of the installation's FLASH folder
//   --flash-log         as the "-flash" switch: flash programming writes flash_debug.txt in the current
//                       folder, which linkrun makes the project's
//   --port PATH         the serial device of a project on COM1 or COM2 (over VEXO_COM1/2 and the settings);
//                       --break and --code need a USB project
//
// Prints stop=until|break|max-steps|timeout|open, steps= (single-step only), PC=, IRAM=, SFR=, XRAM=, CODE=.
// Messages go to standard error as "linkrun: CAPTION: TEXT". Exit status: 0 until, break or open;
// 1 max-steps or timeout; 2 usage, project or program error; 3 no board or board lost; 4 a thread still
// ran after the close.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/disasm/ProgramBreakpoints.h"
#include "app/link/Rs232Link.h"
#include "app/link/emul.h"
#include "app/main/CommandLine.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/support/runstate/run_state.h"
#include "tests/support/runstate/scratch_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string project;
    std::string coreDir;
    std::optional<uint32_t> until;
    bool run = false;
    bool singleStep = false;
    uint64_t maxSteps = 100000000;
    std::vector<uint32_t> breaks;
    std::optional<uint32_t> hwBreak;
    double timeout = 60;
    std::optional<runstate::Range> xram, code;
    std::vector<platform::MessageAnswer> answers;
    double answerDelay = 0;
    std::string flashDir;
    bool flashLog = false;
    std::string port;
};

int Usage(const std::string &message) {
    std::fprintf(stderr, "linkrun: %s\n", message.c_str());
    return 2;
}

std::optional<uint32_t> Address(const std::optional<std::string> &text) {
    uint64_t value = 0;
    if (!text || !runstate::ParseNumber(*text, value) || value > 0xFFFFFF) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<double> Seconds(const std::optional<std::string> &text) {
    if (!text || text->empty()) return std::nullopt;
    std::istringstream in(*text);
    double value = -1;
    in >> value;
    if (!in.eof() || in.fail() || value < 0 || value > 1e6) return std::nullopt;
    return value;
}

std::optional<platform::MessageAnswer> Answer(const std::string &name) {
    using platform::MessageAnswer;
    const std::pair<const char *, MessageAnswer> names[] = {{"retry", MessageAnswer::Retry},
                                                            {"cancel", MessageAnswer::Cancel},
                                                            {"yes", MessageAnswer::Yes},
                                                            {"no", MessageAnswer::No},
                                                            {"ok", MessageAnswer::Ok}};
    for (const auto &[text, answer] : names) {
        if (name == text) return answer;
    }
    return std::nullopt;
}

// Returns an error message, or "" when the arguments were understood.
std::string ParseArguments(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--until") {
            options.until = Address(value());
            if (!options.until) return "--until needs a code address";
        } else if (arg == "--run") {
            options.run = true;
        } else if (arg == "--single-step") {
            options.singleStep = true;
        } else if (arg == "--max-steps") {
            const auto text = value();
            if (!text || !runstate::ParseNumber(*text, options.maxSteps)) return "--max-steps needs a number";
        } else if (arg == "--break") {
            const auto address = Address(value());
            if (!address) return "--break needs a code address";
            options.breaks.push_back(*address);
        } else if (arg == "--hw-break") {
            options.hwBreak = Address(value());
            if (!options.hwBreak) return "--hw-break needs a code address";
        } else if (arg == "--timeout") {
            const auto seconds = Seconds(value());
            if (!seconds) return "--timeout needs seconds";
            options.timeout = *seconds;
        } else if (arg == "--xram" || arg == "--code") {
            const auto text = value();
            auto &range = arg == "--xram" ? options.xram : options.code;
            range = text ? runstate::ParseRange(*text) : std::nullopt;
            if (!range) return arg + " needs A:B with A <= B <= 0x1000000";
        } else if (arg == "--core-dir") {
            const auto dir = value();
            if (!dir) return "--core-dir needs a folder";
            options.coreDir = *dir;
        } else if (arg == "--answers") {
            const auto list = value();
            if (!list) return "--answers needs a list";
            std::istringstream names(*list);
            std::string name;
            while (std::getline(names, name, ',')) {
                const auto answer = Answer(name);
                if (!answer) return "unknown answer '" + name + "'";
                options.answers.push_back(*answer);
            }
        } else if (arg == "--answer-delay") {
            const auto seconds = Seconds(value());
            if (!seconds) return "--answer-delay needs seconds";
            options.answerDelay = *seconds;
        } else if (arg == "--flash-dir") {
            const auto dir = value();
            if (!dir) return "--flash-dir needs a folder";
            options.flashDir = *dir;
        } else if (arg == "--flash-log") {
            options.flashLog = true;
        } else if (arg == "--port") {
            const auto path = value();
            if (!path || path->empty()) return "--port needs a device path";
            options.port = *path;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (options.project.empty()) {
            options.project = arg;
        } else {
            return "more than one project file";
        }
    }
    if (options.run && options.until) return "--run and --until";
    if (options.singleStep && options.run) return "--single-step and --run";
    if (options.project.empty()) return "no project file (usage: linkrun [options] PROJECT.vexo)";
    return "";
}

// The connection messages of the link; any of them means no board or a lost one.
bool LinkCaption(std::string_view caption) {
    return caption == "Connection error" || caption == TargetNotAvailableCaption;
}

// Prints each message and answers it from the list, then with Cancel, No or OK.
class ScriptedAnswers : public platform::MessageHandler {
  public:
    explicit ScriptedAnswers(const Options &options)
        : answers_(options.answers), delay_(options.answerDelay) {}

    platform::MessageAnswer Show(std::string_view caption, std::string_view text, platform::MessageKind,
                                 platform::MessageButtons buttons) override {
        std::fprintf(stderr, "linkrun: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        if (delay_ > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay_));
        std::lock_guard lock(mutex_);
        if (LinkCaption(caption)) linkFailed = true;
        if (next_ < answers_.size()) return answers_[next_++];
        using platform::MessageAnswer, platform::MessageButtons;
        switch (buttons) {
        case MessageButtons::OkCancel:
        case MessageButtons::YesNoCancel:
        case MessageButtons::RetryCancel:
            return MessageAnswer::Cancel;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        case MessageButtons::Ok:
            break;
        }
        return MessageAnswer::Ok;
    }

    bool LinkFailed() {
        std::lock_guard lock(mutex_);
        return linkFailed;
    }

  private:
    std::mutex mutex_;
    std::vector<platform::MessageAnswer> answers_;
    std::size_t next_ = 0;
    double delay_;
    bool linkFailed = false;
};

bool Hardware() {
    return ProjectSettings.TargetType != 0;
}

// A board that stopped answering: its project is closed or about to be.
bool LinkLost() {
    return Hardware() && !target::Connected();
}

// A code breakpoint as the program window sets it: an opcode breakpoint on a board, a software
// breakpoint in the simulator.
void SetBreakpoint(uint32_t address, bool on) {
    if (Hardware()) {
        const bool set =
            address < OpcodeBreakpoints.size() && LoadCodeBreakpointFlag(OpcodeBreakpoints[address]);
        if (set == on) return;
        if (ToggleOpcodeBreakpointAt(address)) {
            target::SetOpcodeBreakpoint(address);
            target::ClearOpcodeBreakpoint(address);
        }
    } else if (address < SoftwareBreakpoints.size()) {
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, on);
    }
}

class Runner {
  public:
    Runner(const Options &options, platform::MainThreadPump &pump) : options_(options), pump_(pump) {}

    // Serves hand-overs until the command ends; Stop once the time is up.
    void WaitForCommand(bool &timedOut) {
        timedOut = false;
        while (CommandRunning()) {
            if (!timedOut && Clock::now() >= deadline_) {
                timedOut = true;
                StopCommand();
            }
            // Hand-overs, and the work the link posts (the close after a lost board).
            if (pump_.RunPending() + pump_.RunPosted() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        pump_.RunPending();
    }

    // The run; the stop key's value.
    std::string Run() {
        deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(options_.timeout));
        if (options_.singleStep) return SingleStep();
        if (!options_.run && !options_.until) return "open";
        if (options_.until && CpuState.Pc == *options_.until) return "until";
        // The run to ADDR stops as the run to main does: at the hardware code breakpoint on a board (at an
        // opcode breakpoint while --hw-break holds that one), at a software breakpoint in the simulator.
        const auto pcBreakpoint = PcBreakpoint;
        const bool pcUsed = options_.until && Hardware() && !options_.hwBreak;
        const bool planted = options_.until && !pcUsed && !IsBreak(*options_.until);
        if (pcUsed) {
            if (PcBreakpoint.Enabled != 1 || PcBreakpoint.Address != *options_.until)
                TogglePcBreakpointAt(*options_.until);
            target::SetHardBreakpoints();
        }
        if (planted) SetBreakpoint(*options_.until, true);
        bool timedOut = false;
        if (StartDebugCommand(DC_RUN)) WaitForCommand(timedOut);
        if (planted) SetBreakpoint(*options_.until, false);
        if (pcUsed && ProjectReady()) {
            PcBreakpoint = pcBreakpoint;
            target::SetHardBreakpoints();
        }
        if (timedOut) return "timeout";
        return options_.until && CpuState.Pc == *options_.until ? "until" : "break";
    }

    uint64_t steps = 0;

  private:
    bool IsBreak(uint32_t address) const {
        return std::find(options_.breaks.begin(), options_.breaks.end(), address) != options_.breaks.end();
    }

    // Steps on this thread as the step command does (TargetStep on a board), serving hand-overs between
    // steps: a lost board posts the close of its project.
    std::string SingleStep() {
        while (ProjectReady() && !LinkLost()) {
            const uint32_t pc = CpuState.Pc;
            if (options_.until && pc == *options_.until) return "until";
            if (steps > 0 && (IsBreak(pc) || (options_.hwBreak && pc == *options_.hwBreak))) return "break";
            if (steps >= options_.maxSteps) return "max-steps";
            if (Clock::now() >= deadline_) return "timeout";
            StepOnce();
            ++steps;
            pump_.RunPending();
        }
        return "open";
    }

    const Options &options_;
    platform::MainThreadPump &pump_;
    Clock::time_point deadline_;
};

// Code bytes A..B-1: the board's code memory over the link, the image in the simulator.
std::vector<uint8_t> CodeBytes(const runstate::Range &range) {
    std::vector<uint8_t> code(range.second - range.first);
    for (uint32_t done = 0; done < code.size();) {
        const uint32_t address = range.first + done;
        const uint16_t n = uint16_t(std::min<std::size_t>(code.size() - done, 0x8000));
        if (Hardware()) {
            TargetReadCode(address, code.data() + done, n);
        } else {
            for (uint32_t i = 0; i < n; ++i)
                code[done + i] = address + i < CodeMemory.size() ? CodeMemory[address + i] : 0;
        }
        done += n;
    }
    return code;
}

// The target's state into the model's memories, then printed.
void PrintState(const Options &options, const std::string &stop, const Runner &runner) {
    if (Hardware()) {
        target::ReadPc();
        target::ReadIdm();
        target::ReadSfrs();
        if (options.xram) target::ReadXdm(options.xram->first, options.xram->second - options.xram->first);
    }
    std::printf("stop=%s\n", stop.c_str());
    if (options.singleStep) std::printf("steps=%llu\n", static_cast<unsigned long long>(runner.steps));
    runstate::PrintPc();
    runstate::PrintMemories(options.xram);
    if (options.code) {
        const std::vector<uint8_t> code = CodeBytes(*options.code);
        runstate::PrintHexBytes("CODE", uint32_t(code.size()), [&code](uint32_t i) { return code[i]; });
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    const std::string error = ParseArguments(argc, argv, options);
    if (!error.empty()) return Usage(error);
    std::error_code ec;
    if (!fs::is_regular_file(options.project, ec)) return Usage("cannot open the project " + options.project);
    const std::optional<fs::path> scratch = runstate::MakeScratchSettings("linkrun", options.coreDir);
    if (!scratch) return Usage("cannot make the scratch settings");

    int code = 0;
    {
        platform::MainThreadPump pump;
        ScriptedAnswers messages(options);
        platform::MessageHandler *previous = platform::SetMessageHandler(&messages);
        ResetGlobalState();
        InstallTargetLink();
        if (!options.flashDir.empty()) {
            FlashDeviceTable.Clear();
            for (const board::FlashFileError &problem : FlashDeviceTable.Load(options.flashDir))
                platform::ShowMessage("Error", problem.message, platform::MessageKind::Error);
        }
        // The switch is read again at every opening of a project.
        if (options.flashLog) SetCommandLine({"-flash"});
        Rs232LinkConfig.DevicePath = options.port;
        SimReset();
        // From reset: the run to main is left out.
        MainHooks.ProjectOpened = [] { ProjectSettings.RunToMainEnabled = 0; };
        const fs::path project = fs::absolute(options.project, ec);
        // The log goes to the current folder: the project's, as choosing a project to open leaves it.
        if (options.flashLog) fs::current_path(project.parent_path(), ec);
        OpenProjectFile(project.string());
        pump.RunPending();
        if (!ProjectReady()) {
            code = messages.LinkFailed() ? 3 : 2;
        } else if (Hardware() && ProjectSettings.QlbInterface != QI_USB &&
                   (!options.breaks.empty() || options.code)) {
            // Opcode breakpoints and code reads exist on the USB link only.
            std::fprintf(stderr, "linkrun: --break and --code need a USB project\n");
            code = 2;
        } else {
            // The breakpoints of the run are lifted after it: the project's breakpoint file keeps its own.
            const auto pcBreakpoint = PcBreakpoint;
            for (uint32_t address : options.breaks)
                SetBreakpoint(address, true);
            if (options.hwBreak) {
                if (PcBreakpoint.Enabled != 1 || PcBreakpoint.Address != *options.hwBreak)
                    TogglePcBreakpointAt(*options.hwBreak);
                target::SetHardBreakpoints();
            }
            Runner runner(options, pump);
            const std::string stop = runner.Run();
            if (ProjectReady()) {
                for (uint32_t address : options.breaks)
                    SetBreakpoint(address, false);
                if (options.hwBreak) {
                    PcBreakpoint = pcBreakpoint;
                    target::SetHardBreakpoints();
                }
            }
            pump.RunPending();
            pump.RunPosted();
            if (LinkLost()) {
                code = 3;
            } else if (!ProjectReady()) {
                code = messages.LinkFailed() ? 3 : 2;
            } else {
                PrintState(options, stop, runner);
                code = LinkLost() ? 3 : stop == "max-steps" || stop == "timeout" ? 1 : 0;
            }
        }
        CloseProject();
        pump.RunPending();
        if (CommandRunning() || CheckThreadRunning) code = 4;
        platform::SetMessageHandler(previous);
    }
    fs::remove_all(*scratch, ec);
    return code;
}
