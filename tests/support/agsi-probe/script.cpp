/*
 * Reads script text line by line: a "#" comment is stripped, the rest is split on blanks, and
 * Execute maps the first word to a Probe call. Bad arguments throw ScriptError, which both entry
 * points turn into "line N: ..." and a false result. ApplyHostSettings takes only the leading
 * watch-answer lines, so they apply before the library is initialised; RunScript then skips those
 * same leading lines and calls Settle after each command. Numbers are strict: decimal or "0x" hex,
 * no sign, and an error rather than a wrap past 64 bits.
 */
#include "tests/support/agsi-probe/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

struct ScriptError {
    std::string text;
};

// A decimal or "0x" hexadecimal number of at most 64 bits.
uint64_t Number(const std::string &word) {
    // "0x" alone has size 2, so it is read as decimal "0x" and its 'x' is rejected as not a
    // number; "0x1F" gives the digits "1F".
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    if (digits.empty()) throw ScriptError{"not a number: " + word};
    uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw ScriptError{"not a number: " + word};
        const uint64_t base = hex ? 16 : 10;
        // Checks before multiplying: value*base+d fits only when value <= (UINT64_MAX-d)/base.
        // Decimal 18446744073709551615 passes; ...616 ends with value 1844674407370955161, above
        // (UINT64_MAX-6)/10 = 1844674407370955160, and throws.
        if (value > (UINT64_MAX - d) / base) throw ScriptError{"number past 64 bits: " + word};
        value = value * base + d;
    }
    return value;
}

uint64_t NumberAtMost(const std::string &word, uint64_t most, const char *what) {
    const uint64_t value = Number(word);
    if (value > most) throw ScriptError{std::string(what) + " out of range: " + word};
    return value;
}

uint32_t SfrAddress(const std::string &word) {
    const uint64_t a = NumberAtMost(word, 0xFF, "SFR address");
    // Only 0x80 to 0xFF are SFRs; lower addresses are rejected, not mapped to data.
    if (a < 0x80) throw ScriptError{"SFR address below 0x80: " + word};
    return static_cast<uint32_t>(a);
}

std::vector<std::string> Words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// `count` includes the command word, so the message states count-1 arguments: Expect(w, 3) reports
// "takes 2 arguments".
void Expect(const std::vector<std::string> &w, size_t count) {
    if (w.size() != count)
        throw ScriptError{"'" + w[0] + "' takes " + std::to_string(count - 1) + " arguments"};
}

// The rest of a line after its first word.
std::string Rest(const std::string &line) {
    // Skips leading blanks, the first word and the blanks after it, and trims trailing blanks and
    // CR: "  enter  Timer 0 \r" gives "Timer 0". A line with no second word gives "".
    const size_t start = line.find_first_not_of(" \t");
    const size_t gap = line.find_first_of(" \t", start);
    const size_t rest = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
    if (rest == std::string::npos) return "";
    const size_t end = line.find_last_not_of(" \t\r");
    return line.substr(rest, end - rest + 1);
}

void Execute(const std::string &line, Probe &probe) {
    const std::vector<std::string> w = Words(line);
    const std::string &c = w[0];
    if (c == "sfr") {
        Expect(w, 3);
        const uint32_t a = SfrAddress(w[1]);
        probe.ProgramWrite(a, static_cast<uint8_t>(NumberAtMost(w[2], 0xFF, "SFR value")));
    } else if (c == "read") {
        Expect(w, 2);
        probe.ProgramRead(SfrAddress(w[1]));
    } else if (c == "vtr") {
        Expect(w, 3);
        if (!probe.HasVtr(w[1])) throw ScriptError{"unknown VTR: " + w[1]};
        probe.UserWriteVtr(w[1], static_cast<uint32_t>(NumberAtMost(w[2], 0xFFFFFFFF, "VTR value")));
    } else if (c == "data" || c == "code") {
        if (w.size() < 3) throw ScriptError{"'" + c + "' takes an address and bytes"};
        // Data takes 0x00 to 0x7F, code 0x0000 to 0xFFFF; bytes go to consecutive addresses. "data
        // 0x7E 1 2 3" stores 0x7E and 0x7F, then throws, with those two bytes already stored.
        const uint64_t last = c == "data" ? 0x7F : 0xFFFF;
        uint64_t a = NumberAtMost(w[1], last, "address");
        for (size_t i = 2; i < w.size(); ++i, ++a) {
            if (a > last) throw ScriptError{"bytes past the end of " + c};
            const uint8_t b = static_cast<uint8_t>(NumberAtMost(w[i], 0xFF, "byte"));
            c == "data" ? probe.SetData(a, b) : probe.SetCode(a, b);
        }
    } else if (c == "run") {
        Expect(w, 2);
        probe.Run(Number(w[1]));
    } else if (c == "factor") {
        Expect(w, 2);
        char *end = nullptr;
        const double f = std::strtod(w[1].c_str(), &end);
        // strtod must use the whole word, so "1.5x" is rejected.
        if (!end || *end) throw ScriptError{"not a number: " + w[1]};
        probe.SetFactor(f);
    } else if (c == "clockrate") {
        Expect(w, 2);
        probe.SetClockRate(static_cast<uint32_t>(NumberAtMost(w[1], 0xFFFFFFFF, "clock rate")));
    } else if (c == "level") {
        Expect(w, 2);
        // Levels 0 to 2, as EnterInterrupt sets them; "reti" returns to 0.
        probe.SetLevel(static_cast<uint32_t>(NumberAtMost(w[1], 2, "level")));
    } else if (c == "enter") {
        // The name is the rest of the line, so a source name containing spaces can be entered.
        const std::string name = Rest(line);
        if (!probe.EnterInterrupt(name)) throw ScriptError{"unknown interrupt source: " + name};
    } else if (c == "reti") {
        Expect(w, 1);
        probe.SetLevel(0);
    } else if (c == "reset") {
        Expect(w, 1);
        // A script reset prints only reset_result, not its writes.
        probe.PrintResetResult(probe.Reset(false));
    } else if (c == "reset-policy") {
        Expect(w, 2);
        if (w[1] != "deferred" && w[1] != "sync") throw ScriptError{"reset-policy is deferred or sync"};
        probe.SetResetPolicy(w[1] == "sync");
    } else if (c == "log-vtr") {
        Expect(w, 2);
        if (!probe.HasVtr(w[1])) throw ScriptError{"unknown VTR: " + w[1]};
        probe.LogVtrWrites(w[1]);
    } else if (c == "log-sfr") {
        Expect(w, 2);
        probe.LogSfrWrites(SfrAddress(w[1]));
    } else if (c == "log-repaints") {
        Expect(w, 1);
        probe.LogRepaints();
    } else if (c == "watch-answer") {
        // A watch-answer reaching Execute came after another command, since RunScript skips the
        // leading ones; with settingsApplied false every watch-answer lands here.
        throw ScriptError{"'watch-answer' comes before every other command of agsi-probe's script"};
    } else if (c == "show") {
        Expect(w, 1);
        probe.Show();
    } else if (c == "repeat") {
        if (w.size() < 3) throw ScriptError{"'repeat' takes a count and a command"};
        const uint64_t n = Number(w[1]);
        // Dropping two words leaves the inner command: "repeat 3 run 10" runs "run 10" three
        // times, settling after each; a count of 0 runs nothing.
        const std::string inner = Rest(Rest(line));
        for (uint64_t i = 0; i < n; ++i) {
            Execute(inner, probe);
            probe.Settle();
        }
    } else {
        throw ScriptError{"unknown command: " + c};
    }
}

// The words of a line without its comment.
std::vector<std::string> CommandWords(std::string &line) {
    // Everything from the first "#" goes, and because `line` is a reference the caller's line
    // loses it too.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    return Words(line);
}

bool IsHostSetting(const std::vector<std::string> &w) {
    return w[0] == "watch-answer";
}

} // namespace

bool ApplyHostSettings(std::istream &in, Probe &probe, std::string &error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = CommandWords(line);
        if (w.empty()) continue;
        // Stops at the first line that is not a host setting; blank and comment lines before it
        // are skipped. Later watch-answer lines are left for RunScript to reject.
        if (!IsHostSetting(w)) break;
        try {
            Expect(w, 2);
            // Taken as the host's int: 0xFFFFFFFF answers -1.
            probe.SetWatchAnswer(static_cast<int>(NumberAtMost(w[1], 0xFFFFFFFF, "watch answer")));
        } catch (const ScriptError &e) {
            error = "line " + std::to_string(number) + ": " + e.text;
            return false;
        }
    }
    return true;
}

bool RunScript(std::istream &in, Probe &probe, std::string &error, bool settingsApplied) {
    std::string line;
    bool settings = settingsApplied; // still among the host settings, which ApplyHostSettings has taken
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = CommandWords(line);
        if (w.empty()) continue;
        // Leading watch-answer lines are skipped only while no other command has been seen.
        if (settings && IsHostSetting(w)) continue;
        settings = false;
        try {
            // `line` has lost its comment in CommandWords, so Rest in Execute never sees one.
            Execute(line, probe);
            // A RESET that the command deferred runs before the next line.
            probe.Settle();
        } catch (const ScriptError &e) {
            error = "line " + std::to_string(number) + ": " + e.text;
            return false;
        }
    }
    return true;
}
