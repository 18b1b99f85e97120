// qlbsim: the simulated QLB board as a process, serving the USB protocol on a Unix socket
// (point VEXO_QLB_SOCKET at it).
//
//   qlbsim --usb-socket PATH [--once] [--free-run] [--program FILE.ihx] [--arch garret|arvel|hollin|fenwick]
//          [--version 3.05] [--no-ip] [--ip-version R0,R1,R2]
//          [--chunk N] [--steps-per-poll N] [--flash MAN:DEV:BITS] [--flash-base ADDR]
//          [--silent-after N] [--disconnect-after N] [--short-by N] [--stray-after N] [--no-pipe2]
//          [--project FILE.vexo [--core-dir DIR]] [--rom A:B] [--log FILE]
//
// --project: the board runs that project's core, peripherals, features and program, as simrun --project
// opens it (--arch and --program do not apply). --rom: code addresses A..B-1 ignore writes. --log: one
// line per transfer, "P1 "/"P2 " and the bytes written, "P0 " and each non-empty reply, upper-case
// hexadecimal (PROTOCOL.md).
//
// The serial side (PROTOCOL.md, "RS-232"), alone or beside --usb-socket, on the same target:
//   qlbsim --serial PATH [--drop-byte N] [--silent-after N] [--stray-after N] [--no-ip] [--log FILE] ...
// PATH becomes a symbolic link to a pseudo-terminal's slave side (removed at exit). With --serial,
// --silent-after and --stray-after count the serial side's reply bytes and leave the USB side alone.

#include "app/model/vars.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/qlbsim/locked_target.h"
#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/serial_server.h"
#include "tests/support/qlbsim/socket_server.h"
#include "tests/support/qlbsim/transfer_log.h"
#include "tests/support/runstate/run_state.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

[[noreturn]] void Usage(const char *why) {
    std::fprintf(
        stderr, "qlbsim: %s\nusage: qlbsim --usb-socket PATH | --serial PATH [options]; see main.cpp\n", why);
    std::exit(2);
}

unsigned long Number(const char *text) {
    char *end = nullptr;
    unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end) Usage("bad number");
    return v;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    qlbsim::BoardConfig config;
    qlbsim::Faults faults;
    std::string socketPath, program, project, coreDir, logPath;
    uint8_t architecture = 1;
    bool once = false, freeRun = false;
    std::string serialPath;
    qlbsim::SerialFaults serialFaults;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) Usage(("missing value after " + opt).c_str());
            return argv[++i];
        };
        if (opt == "--usb-socket")
            socketPath = value();
        else if (opt == "--program")
            program = value();
        else if (opt == "--project")
            project = value();
        else if (opt == "--core-dir")
            coreDir = value();
        else if (opt == "--log")
            logPath = value();
        else if (opt == "--rom") {
            config.rom = runstate::ParseRange(value());
            if (!config.rom) Usage("--rom needs A:B with A <= B <= 0x1000000");
        } else if (opt == "--arch") {
            const std::string name = value();
            const char *names[] = {"garret", "arvel", "hollin", "fenwick"};
            auto at = std::find(std::begin(names), std::end(names), name);
            if (at == std::end(names)) Usage("unknown --arch");
            architecture = uint8_t(at - std::begin(names));
        } else if (opt == "--once")
            once = true;
        else if (opt == "--free-run")
            freeRun = true;
        else if (opt == "--version")
            config.version = value();
        else if (opt == "--no-ip")
            config.ipPresent = false;
        else if (opt == "--ip-version") {
            unsigned r0, r1, r2;
            if (std::sscanf(value(), "%u,%u,%u", &r0, &r1, &r2) != 3) Usage("bad --ip-version");
            config.ipVersion = {uint8_t(r0), uint8_t(r1), uint8_t(r2)};
        } else if (opt == "--chunk")
            config.streamChunk = std::max<unsigned long>(1, Number(value()));
        else if (opt == "--steps-per-poll")
            config.stepsPerPoll = Number(value());
        else if (opt == "--flash") {
            unsigned man, dev, bits;
            if (std::sscanf(value(), "%x:%x:%u", &man, &dev, &bits) != 3 || bits > 24) Usage("bad --flash");
            config.flash = qlbsim::FlashChipConfig{uint8_t(man), uint8_t(dev), bits, {}, 3};
        } else if (opt == "--flash-base")
            config.flashBase = Number(value());
        else if (opt == "--silent-after")
            faults.silentAfter = Number(value());
        else if (opt == "--disconnect-after")
            faults.disconnectAfter = Number(value());
        else if (opt == "--short-by")
            faults.shortBy = Number(value());
        else if (opt == "--stray-after")
            faults.strayAfter = Number(value());
        else if (opt == "--no-pipe2")
            faults.noPipe2 = true;
        else if (opt == "--serial")
            serialPath = value();
        else if (opt == "--drop-byte")
            serialFaults.dropByte = Number(value());
        else
            Usage(("unknown option " + opt).c_str());
    }
    if (socketPath.empty() && serialPath.empty()) Usage("--usb-socket or --serial is required");
    if (!serialPath.empty()) {
        serialFaults.silentAfter = faults.silentAfter;
        serialFaults.strayAfter = faults.strayAfter;
        serialFaults.noIp = !config.ipPresent;
        faults.silentAfter.reset();
        faults.strayAfter.reset();
    }
    if (!project.empty() && !program.empty()) Usage("--program and --project");
    qlbsim::CoreTarget target(architecture);
    std::string error;
    if (!program.empty() && !target.loadProgram(program, error)) Usage(error.c_str());
    if (!project.empty() && !target.openProject(project, coreDir, error)) Usage(error.c_str());
    qlbsim::TransferLog log;
    if (!logPath.empty() && !log.open(logPath)) Usage(("cannot write " + logPath).c_str());
    qlbsim::TransferLog *logFile = logPath.empty() ? nullptr : &log;
    if (serialPath.empty()) {
        qlbsim::QlbBoard board(target, config, faults);
        return qlbsim::ServeSocket(board, socketPath, once, freeRun, logFile);
    }
    // The serial side: its own board state (run state, breakpoints) over the same target.
    qlbsim::LockedTarget shared(target);
    qlbsim::QlbBoard serialQlb(shared, config);
    if (!project.empty()) architecture = ProjectSettings.Architecture;
    qlbsim::SerialBoard serial(serialQlb, serialFaults, architecture >= 2 ? 3 : 2);
    qlbsim::SerialServer server(serial, serialQlb, logFile);
    qlbsim::RemoveSerialLinkOnSignal(serialPath);
    if (!server.open(serialPath)) return 2;
    if (socketPath.empty()) {
        std::printf("qlbsim: listening on %s\n", serialPath.c_str());
        std::fflush(stdout);
        server.serve(freeRun);
        return 0;
    }
    std::thread serialThread([&] { server.serve(freeRun); });
    qlbsim::QlbBoard board(shared, config, faults);
    const int code = qlbsim::ServeSocket(board, socketPath, once, freeRun, logFile);
    server.stop();
    serialThread.join();
    return code;
}
