// agdi-host: plays the IDE against the target driver, headless.
//
//   agdi-host LIB.so [options]
//   agdi-host --tools FOLDER [options]      the library FOLDER/TOOLS.INI registers in [C51] as
//                                           "Vexo 8051 USB Target Driver"
//
//   --device NAME       device name of the descriptor (default 8051)
//   --options TEXT      option string of the descriptor (default -U1)
//   --program FILE.ihx  written with one AG_MemAcc code 3 per data record
//   --break ADDR        an enabled execution breakpoint (repeatable)
//   --step N | --run-to ADDR | --run [--stop-after MS]
//   --code A:B          print code bytes A..B-1 as CODE=
//   --xram A:B          print external data bytes A..B-1 as XRAM=
//   --flash FILE.ihx    flash download after connecting: AG_Init 0x0313 and, when it returns 0,
//                       0x0314, the file's bytes served by callback 15 (one chunk per run of
//                       consecutive addresses); prints erase=0x%08X and program=0x%08X
//
// EnumUv351 (2), the AG_Init 0x03xx codes and 0x0100; then the program, the breakpoints, the run, the
// reads and 0x040C. Prints output=TEXT per output-window line, message=CAPTION|TEXT per box (line breaks
// as \n), PC=, IRAM= (0x00..0xFF), SFR= (0x80..0xFF), CODE=, XRAM=, lost=0|1, options=TEXT.
// Exit status: 0; 1 when connecting failed or the connection was lost; 2 on a usage, load or file error.
// The board is found as the driver finds it: set VEXO_QLB_SOCKET to run against qlbsim.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/model/hexfile.h"
#include "tests/support/agdihost/agdihost.h"

namespace {

[[noreturn]] void Fail(const std::string &why) {
    std::fprintf(stderr, "agdi-host: %s\n", why.c_str());
    std::exit(2);
}

uint32_t Number(const std::string &text) {
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end || text[0] == '-' || v > 0xFFFFFFFFull) Fail("bad number " + text);
    return static_cast<uint32_t>(v);
}

std::pair<uint32_t, uint32_t> Range(const std::string &text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) Fail("a range is A:B");
    const uint32_t a = Number(text.substr(0, colon)), b = Number(text.substr(colon + 1));
    if (a > b || b > 0x1000000) Fail("bad range " + text);
    return {a, b};
}

void PrintHex(const char *key, const std::vector<uint8_t> &bytes) {
    std::printf("%s=", key);
    for (uint8_t b : bytes)
        std::printf("%02X", b);
    std::printf("\n");
}

// The data records of an Intel HEX file in file order, through the debugger's one reader; none for no file.
std::vector<agdihost::HexRecord> ReadProgram(const std::string &path) {
    std::vector<agdihost::HexRecord> records;
    if (path.empty()) return records;
    const platform::ReadReport read =
        ReadHexRecords(path, [&records](uint32_t address, const uint8_t *data, std::size_t count) {
            records.push_back({address, std::vector<uint8_t>(data, data + count)});
        });
    if (!read.Ok) Fail(read.Caption + ": " + read.Text);
    return records;
}

std::string Escaped(const std::string &text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    std::string library, tools, device = "8051", options = "-U1", program, flash;
    std::vector<uint32_t> breaks;
    std::optional<uint32_t> step, runTo, stopAfter;
    bool run = false;
    std::optional<std::pair<uint32_t, uint32_t>> code, xram;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("missing value after " + opt);
            return argv[++i];
        };
        if (opt == "--tools")
            tools = value();
        else if (opt == "--device")
            device = value();
        else if (opt == "--options")
            options = value();
        else if (opt == "--program")
            program = value();
        else if (opt == "--flash")
            flash = value();
        else if (opt == "--break")
            breaks.push_back(Number(value()));
        else if (opt == "--step")
            step = Number(value());
        else if (opt == "--run-to")
            runTo = Number(value());
        else if (opt == "--run")
            run = true;
        else if (opt == "--stop-after")
            stopAfter = Number(value());
        else if (opt == "--code")
            code = Range(value());
        else if (opt == "--xram")
            xram = Range(value());
        else if (opt.rfind("--", 0) != 0 && library.empty())
            library = opt;
        else
            Fail("usage: agdi-host LIB.so [options] | agdi-host --tools FOLDER [options]");
    }
    if (library.empty() == tools.empty())
        Fail("usage: agdi-host LIB.so [options] | agdi-host --tools FOLDER [options]");
    if ((step ? 1 : 0) + (runTo ? 1 : 0) + (run ? 1 : 0) > 1) Fail("at most one of --step, --run-to, --run");
    std::string error;
    if (!tools.empty()) {
        std::optional<std::string> found = agdihost::FindRegisteredDriver(tools, error);
        if (!found) Fail(error);
        library = *found;
    }
    const std::vector<agdihost::HexRecord> records = ReadProgram(program);
    const std::vector<agdihost::HexRecord> flashRecords = ReadProgram(flash);

    agdihost::AgdiHost host;
    if (!host.load(library, error)) Fail(error);
    host.setTarget(device, options);
    host.enumerate();
    host.handOver();
    const bool connected = host.connect() == 0;
    bool lost = false;
    std::optional<uint32_t> erased, programmed;
    if (connected && !flash.empty()) {
        host.setFlashImage(flashRecords);
        erased = host.Init(AG_INIT_FLASH_ERASE, nullptr);
        if (*erased == 0) programmed = host.Init(AG_INIT_FLASH_PROGRAM, nullptr);
    }
    if (connected) {
        for (const agdihost::HexRecord &r : records)
            host.write(0xFF000000 | r.address, r.data.data(), static_cast<uint32_t>(r.data.size()), 3);
        for (uint32_t address : breaks)
            host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000 | address);
        // The Stop button counts from the run's start, as a user's press can only come once Run was pressed.
        std::atomic<bool> runStarted{false};
        std::thread stopper;
        if (run && stopAfter)
            stopper = std::thread([&host, &runStarted, ms = *stopAfter] {
                runStarted.wait(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                host.GoStep(1, 0, nullptr);
            });
        if (step) host.GoStep(2, *step, nullptr);
        if (runTo) {
            uint32_t address = *runTo;
            host.GoStep(3, 0, &address);
        }
        if (run) {
            runStarted = true;
            runStarted.notify_one();
            host.GoStep(4, 0, nullptr);
        }
        if (stopper.joinable()) stopper.join();
    }
    uint32_t pc = 0;
    std::vector<uint8_t> iram(256), sfr(128), codeBytes, xramBytes;
    if (connected) {
        host.RegAcc(1, 0x500, &pc);
        host.read(0xF3000000, iram.data(), 256);
        host.read(0xF0000080, sfr.data(), 128);
        if (code) {
            codeBytes.resize(code->second - code->first);
            host.read(0xFF000000 | code->first, codeBytes.data(), static_cast<uint32_t>(codeBytes.size()));
        }
        if (xram) {
            xramBytes.resize(xram->second - xram->first);
            host.read(0x01000000 | xram->first, xramBytes.data(), static_cast<uint32_t>(xramBytes.size()));
        }
        for (uintptr_t p : host.posts())
            lost |= p == AG_MSG_ENDED;
    }
    host.end();

    for (const agdihost::Output &o : host.outputs()) {
        size_t start = 0;
        while (start < o.text.size()) {
            size_t nl = o.text.find('\n', start);
            if (nl == std::string::npos) nl = o.text.size();
            std::printf("output=%s\n", o.text.substr(start, nl - start).c_str());
            start = nl + 1;
        }
    }
    for (const agdihost::Box &b : host.boxes())
        std::printf("message=%s|%s\n", Escaped(b.caption).c_str(), Escaped(b.text).c_str());
    const bool wide = device.rfind("8051", 0) != 0;
    std::printf(wide ? "PC=0x%06X\n" : "PC=0x%04X\n", pc & (wide ? 0xFFFFFF : 0xFFFF));
    PrintHex("IRAM", iram);
    PrintHex("SFR", sfr);
    if (code) PrintHex("CODE", codeBytes);
    if (xram) PrintHex("XRAM", xramBytes);
    if (erased) std::printf("erase=0x%08X\n", *erased);
    if (programmed) std::printf("program=0x%08X\n", *programmed);
    std::printf("lost=%d\n", lost ? 1 : 0);
    std::printf("options=%s\n", host.descriptor.options);
    return connected && !lost ? 0 : 1;
}
