/*
 * Runs a program image either in s51 or in simrun up to a stop address and turns each tool's text
 * report into one MachineState, or into an error message that ends with the tool's output. For
 * s51, a command script (breakpoint, run, state, then memory dumps) is written to a temporary file
 * and piped into the simulator. The output is then read as a sequence: first the breakpoint stop
 * line, then the tick and instruction counts, then the dump sections in the order they were
 * requested. For simrun, the report is a set of KEY=VALUE lines. Both tools run through RunCommand
 * under a 120-second timeout, with their paths quoted by ShellQuote.
 */
#include "tests/diff/machine_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vexo::difftest {

namespace {

// Writes uppercase hex digits with no padding, for example 255 becomes "0xFF". The same text goes
// into s51 commands, temporary file names and error messages.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Bytes of one s51 dump ("di", "ds", "dx"): lines "0xADDR b0 b1 ... b7  text". Only as many byte
// columns as the range still holds are read, since the text column may look like hex too.
struct DumpSection {
    uint32_t first;
    uint32_t last; // inclusive, as s51 takes it
    std::map<uint32_t, uint8_t> bytes;

    // All addresses from first to last must be present. For the SFR section, 0x80..0xFF, that is
    // 128 entries.
    bool Complete() const { return bytes.size() == last - first + 1; }
};

// Returns false for a line that is not a dump line, lies outside the section, or starts at an
// address already stored. In those cases the caller does not advance, so a repeated line or a line
// from another dump is skipped. At most 8 values are taken from a line, and none past
// section.last. A line at 0xF8 in a range that ends at 0xFA therefore stores only 3 bytes.
bool ParseDumpLine(const std::string &line, DumpSection &section) {
    static const std::regex head(R"(^0x([0-9a-fA-F]+)((?: [0-9a-fA-F]{2})+))");
    std::smatch m;
    if (!std::regex_search(line, m, head)) return false;
    uint32_t address = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
    if (address < section.first || address > section.last || section.bytes.count(address)) return false;
    std::istringstream values(m[2].str());
    std::string value;
    for (uint32_t a = address; a <= section.last && a < address + 8 && values >> value; ++a)
        section.bytes[a] = static_cast<uint8_t>(std::stoul(value, nullptr, 16));
    return true;
}

// Keeps the last 3000 characters, behind "...", so that error messages stay short. Shorter text is
// returned whole.
std::string TailOf(const std::string &text) {
    const size_t keep = 3000;
    return text.size() <= keep ? text : "..." + text.substr(text.size() - keep);
}

// Needs exactly 2*count characters. Each pair is checked before stoul, because stoul would also
// accept leading spaces or a sign. For example, "0aFF" with count 2 gives 0x0A, 0xFF. Pairs before
// a bad pair have already been written to out.
bool ParseHexDigits(const std::string &digits, size_t count, uint8_t *out) {
    if (digits.size() != 2 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        const std::string pair = digits.substr(2 * i, 2);
        if (pair.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return false;
        out[i] = static_cast<uint8_t>(std::stoul(pair, nullptr, 16));
    }
    return true;
}

} // namespace

// Each embedded quote becomes '\'' (close the quote, add an escaped quote, reopen), so "it's"
// becomes 'it'\''s'. An empty string becomes ''.
std::string ShellQuote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// popen in read mode captures standard output only, which is why callers add 2>&1 themselves.
// exitStatus stays -1 if popen or pclose fails, or if the child did not exit normally.
CommandOutput RunCommand(const std::string &commandLine) {
    CommandOutput result;
    FILE *pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.text.append(buffer, n);
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

RunResult RunS51(const std::string &ihxPath, uint32_t stopAddress, XramRange xram) {
    RunResult result;
    std::ostringstream commands;
    commands << "break " << Hex(stopAddress) << "\nrun\nstate\ndi 0x0 0xff\nds 0x80 0xff\n";
    // dx takes an inclusive end, but xram.end is exclusive. Begin 0x100 with end 0x200 becomes "dx
    // 0x100 0x1FF". An empty range requests no dump at all.
    if (xram.end > xram.begin) commands << "dx " << Hex(xram.begin) << " " << Hex(xram.end - 1) << "\n";
    commands << "quit\n";

    // The process id and the stop address in the name keep runs from separate processes, or with
    // different stop addresses, from sharing a file.
    const auto commandFile = std::filesystem::temp_directory_path() /
                             ("vexo-s51-" + std::to_string(getpid()) + "-" + Hex(stopAddress) + ".cmd");
    // The temporary stream is flushed and closed at the end of this statement, before s51 reads
    // the file.
    std::ofstream(commandFile) << commands.str();
    CommandOutput out = RunCommand("timeout 120 s51 -t 8052 " + ShellQuote(ihxPath) + " < " +
                                   ShellQuote(commandFile.string()) + " 2>&1");
    std::filesystem::remove(commandFile);
    if (out.exitStatus != 0) {
        result.error = "s51 exited with status " + std::to_string(out.exitStatus) + ":\n" + TailOf(out.text);
        return result;
    }

    MachineState state;
    bool stopped = false, ticks = false, count = false;
    // These sections must follow the same order as the di, ds and dx commands above, because lines
    // are offered only to the current section.
    std::vector<DumpSection> sections = {{0x00, 0xFF, {}}, {0x80, 0xFF, {}}};
    if (xram.end > xram.begin) sections.push_back({xram.begin, xram.end - 1, {}});
    size_t current = 0;

    static const std::regex stop(R"(Stop at 0x([0-9a-fA-F]+): \(\d+\) Breakpoint)");
    static const std::regex simulated(R"(Simulated (\d+) ticks)");
    static const std::regex inst(R"(Inst= *(\d+))");
    std::istringstream lines(out.text);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        // Everything before the breakpoint stop line is ignored, even lines that look like dumps.
        if (!stopped) {
            if (std::regex_search(line, m, stop)) {
                state.pc = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
                stopped = true;
            }
            continue;
        }
        // Only the first match of each counter is kept. The dump parse is tried only on lines that
        // match neither counter.
        if (!ticks && std::regex_search(line, m, simulated)) {
            state.clk80c51Periods = std::stoull(m[1].str());
            ticks = true;
        } else if (!count && std::regex_search(line, m, inst)) {
            state.instructions = std::stoull(m[1].str());
            count = true;
        } else if (current < sections.size() && ParseDumpLine(line, sections[current])) {
            if (sections[current].Complete()) ++current;
        }
    }
    // A missing stop line, a missing counter, or any dump section short of bytes makes the whole
    // run fail.
    if (!stopped || !ticks || !count || current != sections.size()) {
        result.error =
            "s51 did not stop at " + Hex(stopAddress) + " or its report is incomplete:\n" + TailOf(out.text);
        return result;
    }
    for (auto [address, value] : sections[0].bytes)
        state.iram[address] = value;
    // SFR addresses start at 0x80, so address 0x80 goes to sfr[0].
    for (auto [address, value] : sections[1].bytes)
        state.sfr[address - 0x80] = value;
    state.xramBegin = xram.begin;
    // std::map iterates in ascending address order, and Complete left no gaps, so the xram bytes
    // are appended in order from xramBegin.
    if (sections.size() > 2)
        for (auto [address, value] : sections[2].bytes)
            state.xram.push_back(value);
    result.state = state;
    return result;
}

RunResult RunSimrun(const std::string &simrunPath, const std::string &arch, const std::string &imagePath,
                    uint32_t stopAddress, XramRange xram) {
    RunResult result;
    std::string commandLine = ShellQuote(simrunPath) + " --arch " + arch + " --until " + Hex(stopAddress);
    // Unlike dx, simrun's --xram takes the exclusive end unchanged.
    if (xram.end > xram.begin) commandLine += " --xram " + Hex(xram.begin) + ":" + Hex(xram.end);
    CommandOutput out = RunCommand("timeout 120 " + commandLine + " " + ShellQuote(imagePath));
    if (out.exitStatus != 0) {
        result.error =
            "simrun exited with status " + std::to_string(out.exitStatus) + ":\n" + TailOf(out.text);
        return result;
    }

    std::map<std::string, std::string> values;
    std::istringstream lines(out.text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        // Splits at the first '=', so values may contain '='. A later line with the same key
        // overwrites the earlier one, and lines without '=' are ignored.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    MachineState state;
    state.xramBegin = xram.begin;
    // Sizing xram first makes ParseHexDigits require exactly that many bytes in the XRAM value.
    state.xram.resize(xram.end > xram.begin ? xram.end - xram.begin : 0);
    // values.at throws for a missing key and stoul/stoull throw for unreadable numbers. The catch
    // below turns all of these into the error text.
    try {
        if (values.at("stop") != "until") throw std::runtime_error("stop=" + values.at("stop"));
        state.pc = static_cast<uint32_t>(std::stoul(values.at("PC"), nullptr, 16));
        state.instructions = std::stoull(values.at("InstructionCycles"));
        state.clk80c51Periods = std::stoull(values.at("Clk80C51Periods"));
        // IRAM must hold exactly 512 hex characters and SFR exactly 256. XRAM is read only when a
        // range was requested.
        if (!ParseHexDigits(values.at("IRAM"), state.iram.size(), state.iram.data()) ||
            !ParseHexDigits(values.at("SFR"), state.sfr.size(), state.sfr.data()) ||
            (!state.xram.empty() && !ParseHexDigits(values.at("XRAM"), state.xram.size(), state.xram.data())))
            throw std::runtime_error("malformed dump");
    } catch (const std::exception &e) {
        result.error = std::string("simrun report unusable (") + e.what() + "):\n" + TailOf(out.text);
        return result;
    }
    result.state = state;
    return result;
}

} // namespace vexo::difftest
