// qlbsim: the simulated QLB board as a process, serving the USB protocol on a Unix socket
// (point VEXO_QLB_SOCKET at it).
//
//   qlbsim --usb-socket PATH [--once] [--free-run] [--program FILE.ihx] [--arch garret|arvel|hollin|fenwick]
//          [--version 3.05] [--no-ip] [--ip-version R0,R1,R2]
//          [--chunk N] [--steps-per-poll N] [--flash MAN:DEV:BITS] [--flash-base ADDR]
//          [--silent-after N] [--disconnect-after N] [--short-by N] [--stray-after N] [--no-pipe2]
//          [--project FILE.vexo [--core-dir DIR]] [--rom A:B] [--log FILE]
//          [--flash-kind jedec|intel] [--flash-gate SFR.BIT] [--reset-control SFR.BIT] [--busy-reads N]
//          [--never-ready] [--stuck-cell ADDR:VALUE] [--locked-sector ADDR] [--flash-dump FILE]
//          [--lock-dump FILE] [--silent-at-erase] [--ip-silent-from N] [--banking SFR:A:B:V0,V1,...]
//
// --project: the board runs that project's core, peripherals, features and program, as simrun --project
// opens it (--arch and --program do not apply). --rom: code addresses A..B-1 ignore writes. --log: one
// line per transfer, "P1 "/"P2 " and the bytes written, "P0 " and each non-empty reply, upper-case
// hexadecimal (PROTOCOL.md). The flash options shape the chip of --flash (PROTOCOL.md, "Flash chip");
// --flash-dump writes the chip's cells to FILE at exit, also on SIGTERM; --lock-dump the starts of its
// locked sectors, one "0x%06X" line each in ascending order.
// --banking: a board wired for code banking (PROTOCOL.md, "Code banking"): code addresses A..B-1 are the
// bank area, where bank i lies when SFR holds Vi; the rest of the 16-bit code bus is common to all banks.
// Every bank starts with the --program image. A --project whose BANKING section is on banks the board
// by itself (its register and values, every bank a whole 64 KB); --banking is refused beside it.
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
#include <fcntl.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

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

// The chip for --flash-dump and --lock-dump, reachable from the SIGTERM handler (which must not
// allocate: the text is made by hand).
struct FlashDump {
    const char *path = nullptr, *lockPath = nullptr;
    const qlbsim::FlashChip *chip = nullptr;
};
FlashDump Dump;

void WriteAll(int fd, const void *data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, static_cast<const char *>(data) + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

void WriteDump() {
    if (!Dump.chip) return;
    if (Dump.path) {
        const int fd = ::open(Dump.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) WriteAll(fd, Dump.chip->cells().data(), Dump.chip->cells().size());
        if (fd >= 0) ::close(fd);
    }
    if (Dump.lockPath) {
        const int fd = ::open(Dump.lockPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        for (uint32_t start : Dump.chip->lockedSectors()) {
            char line[] = "0x000000\n";
            for (int i = 0; i < 6; ++i)
                line[7 - i] = "0123456789ABCDEF"[(start >> (4 * i)) & 0xF];
            WriteAll(fd, line, sizeof line - 1);
        }
        ::close(fd);
    }
}

void DumpAndExit(int) {
    WriteDump();
    ::_exit(143);
}

// SFR:A:B:V0,V1,... (numbers decimal, 0x hexadecimal or 0 octal).
qlbsim::BankWiring Banking(const char *text) {
    const char *bad = "--banking needs SFR:A:B:V0,V1,..., e.g. 0x90:0x8000:0x10000:0,1,2,3";
    qlbsim::BankWiring wiring;
    char *at = nullptr;
    auto number = [&](const char *from, char after) {
        const unsigned long v = std::strtoul(from, &at, 0);
        if (at == from || *at != after || v > 0x10000) Usage(bad);
        return uint32_t(v);
    };
    const uint32_t sfr = number(text, ':');
    wiring.areaStart = number(at + 1, ':');
    wiring.areaEnd = number(at + 1, ':');
    for (char end = ','; end == ',';) {
        const char *from = at + 1;
        const unsigned long v = std::strtoul(from, &at, 0);
        end = *at;
        if (at == from || (end != ',' && end != '\0') || v > 0xFF) Usage(bad);
        wiring.selectValues.push_back(uint8_t(v));
    }
    if (sfr > 0xFF) Usage(bad);
    wiring.selectSfr = uint8_t(sfr);
    return wiring;
}

std::pair<uint8_t, uint8_t> SfrBit(const char *text, const char *option) {
    unsigned sfr = 0, bit = 0;
    char tail = 0;
    if (std::sscanf(text, "%i.%u%c", &sfr, &bit, &tail) != 2 || sfr < 0x80 || sfr > 0xFF || bit > 7)
        Usage((std::string(option) + " needs SFR.BIT, e.g. 0x90.3").c_str());
    return {uint8_t(sfr), uint8_t(bit)};
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    qlbsim::BoardConfig config;
    qlbsim::Faults faults;
    std::string socketPath, program, project, coreDir, logPath;
    uint8_t architecture = 1;
    bool once = false, freeRun = false;
    qlbsim::FlashChipConfig chip; // what the flash options add to --flash
    const char *dumpPath = nullptr, *lockDumpPath = nullptr;
    std::string serialPath;
    qlbsim::SerialFaults serialFaults;
    std::optional<qlbsim::BankWiring> banking;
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
        else if (opt == "--ip-silent-from")
            faults.ipSilentFrom = Number(value());
        else if (opt == "--silent-at-erase")
            faults.silentAtErase = true;
        else if (opt == "--disconnect-after")
            faults.disconnectAfter = Number(value());
        else if (opt == "--short-by")
            faults.shortBy = Number(value());
        else if (opt == "--stray-after")
            faults.strayAfter = Number(value());
        else if (opt == "--no-pipe2")
            faults.noPipe2 = true;
        else if (opt == "--flash-kind") {
            const std::string kind = value();
            if (kind != "jedec" && kind != "intel") Usage("--flash-kind is jedec or intel");
            chip.kind =
                kind == "intel" ? qlbsim::FlashChipConfig::Kind::Intel : qlbsim::FlashChipConfig::Kind::Jedec;
        } else if (opt == "--flash-gate")
            config.flashGate = SfrBit(value(), "--flash-gate");
        else if (opt == "--reset-control")
            config.resetControl = SfrBit(value(), "--reset-control");
        else if (opt == "--busy-reads")
            chip.busyReads = unsigned(std::min<unsigned long>(Number(value()), 1000000));
        else if (opt == "--never-ready")
            chip.neverReady = true;
        else if (opt == "--stuck-cell") {
            unsigned address = 0, cell = 0;
            char tail = 0;
            if (std::sscanf(value(), "%i:%i%c", &address, &cell, &tail) != 2 || cell > 0xFF)
                Usage("--stuck-cell needs ADDR:VALUE");
            chip.stuck.emplace_back(address, uint8_t(cell));
        } else if (opt == "--locked-sector")
            chip.lockedSectors.push_back(uint32_t(Number(value())));
        else if (opt == "--flash-dump")
            dumpPath = value();
        else if (opt == "--lock-dump")
            lockDumpPath = value();
        else if (opt == "--serial")
            serialPath = value();
        else if (opt == "--drop-byte")
            serialFaults.dropByte = Number(value());
        else if (opt == "--banking")
            banking = Banking(value());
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
    if (banking && !target.wireBanks(*banking, error)) Usage(("--banking: " + error).c_str());
    qlbsim::TransferLog log;
    if (!logPath.empty() && !log.open(logPath)) Usage(("cannot write " + logPath).c_str());
    if (config.flash) {
        chip.manufacturerId = config.flash->manufacturerId;
        chip.deviceId = config.flash->deviceId;
        chip.addressBits = config.flash->addressBits;
        config.flash = chip;
    }
    qlbsim::TransferLog *logFile = logPath.empty() ? nullptr : &log;
    // The chip's cells and lock bits go to their dumps at exit; on SIGTERM too when no serial link must
    // be removed.
    auto armDump = [&](qlbsim::QlbBoard &board) {
        if ((!dumpPath && !lockDumpPath) || !board.flash()) return;
        Dump = {dumpPath, lockDumpPath, board.flash()};
        if (serialPath.empty()) std::signal(SIGTERM, DumpAndExit);
    };
    if (serialPath.empty()) {
        qlbsim::QlbBoard board(target, config, faults);
        armDump(board);
        const int status = qlbsim::ServeSocket(board, socketPath, once, freeRun, logFile);
        WriteDump();
        return status;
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
    armDump(board);
    const int code = qlbsim::ServeSocket(board, socketPath, once, freeRun, logFile);
    server.stop();
    serialThread.join();
    WriteDump();
    return code;
}
