/*
 * Turns the driver's option string into DriverOptions and back. ParseDriverOptions resets part of
 * the fields, then walks the text with Scanner. It matches each '-' key by one or two letters and
 * reads a saturated decimal number or a path into that key's field. Characters that do not start a
 * known key are passed over one at a time. FormatDriverOptions writes the fields back in a fixed
 * order, printing 32-bit fields as signed so the parser's lower bound takes them back unchanged.
 */
#include "agdi/options.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace agdi {

namespace {

// A cursor over the text. peek past the end gives '\0' and skip stops at the end, so the parser's
// look-ahead never reads out of range.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool done() const { return at_ >= text_.size(); }
    char peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    void skip(size_t n = 1) { at_ = std::min(text_.size(), at_ + n); }

    // A decimal number with an optional sign, saturated to [lo, hi]; nullopt without digits.
    bool number(int64_t lo, int64_t hi, int64_t &value) {
        size_t p = at_;
        bool negative = false;
        // The sign is consumed only together with a digit after it: "-x" leaves the cursor on the
        // sign.
        if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) negative = text_[p++] == '-';
        if (p >= text_.size() || text_[p] < '0' || text_[p] > '9') return false;
        int64_t v = 0;
        for (; p < text_.size() && text_[p] >= '0' && text_[p] <= '9'; ++p)
            v = std::min<int64_t>(v * 10 + (text_[p] - '0'), int64_t(1) << 40);
        at_ = p;
        value = std::clamp(negative ? -v : v, lo, hi);
        return true;
    }

    // Up to the next blank, or a double-quoted text: a folder with blanks would otherwise be cut.
    std::string path() {
        std::string out;
        if (peek() == '"') {
            skip();
            while (!done() && peek() != '"')
                out += text_[at_++];
            // Skips the closing quote. An unclosed quote takes the rest of the text as the path.
            skip();
        } else {
            while (!done() && peek() != ' ')
                out += text_[at_++];
        }
        // Longer paths are cut to kOptionPathMax characters.
        if (out.size() > kOptionPathMax) out.resize(kOptionPathMax);
        return out;
    }

  private:
    std::string_view text_;
    size_t at_ = 0;
};

template <class T> void ReadInto(Scanner &s, T &field) {
    int64_t value = 0;
    constexpr int64_t hi = std::numeric_limits<T>::max();
    // 32-bit values are written with "%d": a negative number is the same bits.
    constexpr int64_t lo = sizeof(T) == 4 ? std::numeric_limits<int32_t>::min() : 0;
    if (s.number(lo, hi, value)) field = static_cast<T>(value);
}

std::string PathOption(const char *key, const std::string &value) {
    // An empty path writes no key at all, so parsing leaves that string cleared.
    if (value.empty()) return "";
    // Quoted when it holds a blank, matching what Scanner::path reads back.
    if (value.find(' ') != std::string::npos) return std::string(key) + '"' + value + '"';
    return key + value;
}

} // namespace

void ParseDriverOptions(std::string_view text, DriverOptions &o) {
    // Only these fields return to defaults. The exclude and bank fields and bankSelect keep
    // whatever o held before.
    const DriverOptions defaults;
    o.flags = defaults.flags;
    o.interface = defaults.interface;
    o.clock = defaults.clock;
    o.irPrefix = o.irPostfix = o.drPrefix = o.drPostfix = 0;
    o.waitStates = o.readBack = o.upload = o.codeCache = 0;
    o.flashFile.clear();
    o.flashFolder.clear();

    Scanner s(text);
    // Counts the bare -B values kept. One is stored only while the count is below the bankCount
    // read so far, so -BX must come before its -B values in the text.
    unsigned selects = 0;
    while (!s.done()) {
        if (s.peek() != '-') {
            s.skip();
            continue;
        }
        const char a = s.peek(1), b = s.peek(2);
        // Consumes the '-' and both letters only when the second letter matches. Otherwise nothing
        // is consumed, so the next branches test the same key.
        auto two = [&](char second) { return b == second ? (s.skip(3), true) : false; };
        // Two-letter keys are tested before the bare -B. "-BE5" therefore sets bankEnable and is
        // never read as a bank value.
        if (a == 'O')
            s.skip(2), ReadInto(s, o.flags);
        else if (a == 'T')
            s.skip(2), ReadInto(s, o.interface);
        else if (a == 'F')
            s.skip(2), ReadInto(s, o.clock);
        else if (a == 'W')
            s.skip(2), ReadInto(s, o.waitStates);
        else if (a == 'L')
            s.skip(2), ReadInto(s, o.readBack);
        else if (a == 'U')
            s.skip(2), ReadInto(s, o.upload);
        else if (a == 'C')
            s.skip(2), ReadInto(s, o.codeCache);
        else if (a == 'I' && two('R'))
            ReadInto(s, o.irPrefix);
        else if (a == 'I' && two('O'))
            ReadInto(s, o.irPostfix);
        else if (a == 'D' && two('R'))
            ReadInto(s, o.drPrefix);
        else if (a == 'D' && two('O'))
            ReadInto(s, o.drPostfix);
        else if (a == 'E' && two('E'))
            ReadInto(s, o.excludeEnable);
        else if (a == 'E' && two('S'))
            ReadInto(s, o.excludeStart);
        else if (a == 'E' && two('D'))
            ReadInto(s, o.excludeEnd);
        else if (a == 'M' && two('F'))
            o.flashFile = s.path();
        else if (a == 'M' && two('D'))
            o.flashFolder = s.path();
        else if (a == 'B' && two('E'))
            ReadInto(s, o.bankEnable);
        else if (a == 'B' && two('X'))
            ReadInto(s, o.bankCount);
        else if (a == 'B' && two('S'))
            ReadInto(s, o.bankStart);
        else if (a == 'B' && two('K'))
            ReadInto(s, o.bankEnd);
        else if (a == 'B' && two('R'))
            ReadInto(s, o.bankSfr);
        else if (a == 'B') {
            s.skip(2);
            int64_t value = 0;
            // A bank value outside 0..255 saturates, like every number, and one found when
            // bankSelect is already full for bankCount is read and dropped.
            if (s.number(0, 255, value) && selects < o.bankCount) o.bankSelect[selects++] = uint8_t(value);
        } else
            s.skip();
    }
}

std::string FormatDriverOptions(const DriverOptions &o) {
    // Reinterprets as signed for "%d": 0xFFFFFFFF prints as -1, which ReadInto stores back as the
    // same bits.
    auto d = [](uint32_t v) { return static_cast<int32_t>(v); };
    char head[512];
    // The commas after some values stay in the text; the parser passes over every character that
    // is not '-'.
    std::snprintf(head, sizeof head,
                  "-O%d -T%d -F%d -IR%d -IO%d, -DR%d, -DO%d, -W%d -L%d, -U%d, -C%d -EE%d -ES%d -ED%d ",
                  d(o.flags), o.interface, o.clock, o.irPrefix, o.irPostfix, o.drPrefix, o.drPostfix,
                  d(o.waitStates), d(o.readBack), d(o.upload), d(o.codeCache), d(o.excludeEnable),
                  d(o.excludeStart), d(o.excludeEnd));
    char bank[160];
    std::snprintf(bank, sizeof bank, "-BE%d -BX%d -BS%d -BK%d -BR%d ", d(o.bankEnable), o.bankCount,
                  d(o.bankStart), d(o.bankEnd), d(o.bankSfr));
    std::string text = std::string(head) + bank;
    // One "-B n" per bank, in order, up to bankCount.
    for (unsigned i = 0; i < o.bankCount; ++i)
        text += "-B" + std::to_string(o.bankSelect[i]) + " ";
    // An empty path adds only the blank before it, since PathOption returns "".
    text += " " + PathOption("-MF", o.flashFile) + " " + PathOption("-MD", o.flashFolder);
    return text;
}

} // namespace agdi
