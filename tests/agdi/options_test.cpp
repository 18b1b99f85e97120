// The option string: what the parser reads and the formatter writes back, including hostile strings.

#include <random>

#include <gtest/gtest.h>

#include "agdi/options.h"

using agdi::DriverOptions;
using agdi::FormatDriverOptions;
using agdi::ParseDriverOptions;

namespace {

// Parses into freshly constructed options and formats them, so the result lists every key, and any
// key missing from the text shows its default (-O0 -T0 -F1 and zeros).
std::string RoundTrip(const std::string &text) {
    DriverOptions options;
    ParseDriverOptions(text, options);
    return FormatDriverOptions(options);
}

} // namespace

// The formatter writes every key in one fixed order, with a comma after -IO, -DR, -DO, -L and -U.
// It writes -B values only up to the bank count, so -BX4 keeps -B0 to -B3 and drops -B4. -MF and
// -MD come last, quoted when they hold a space.
TEST(DriverOptions, RoundTripTable) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"-O514 -T1 -F10", "-O514 -T1 -F10 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 "
                           "-BS0 -BK0 -BR0   "},
        {"",
         "-O0 -T0 -F1 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0   "},
        {"-IR3 -IO4, -DR5, -DO6, -W7 -L1, -U1, -C1 -EE1 -ES256 -ED512",
         "-O0 -T0 -F1 -IR3 -IO4, -DR5, -DO6, -W7 -L1, -U1, -C1 -EE1 -ES256 -ED512 -BE0 -BX0 -BS0 -BK0 -BR0  "
         " "},
        {"-BE1 -BX4 -BS32768 -BK65536 -BR144 -B0 -B1 -B2 -B3 -B4",
         "-O0 -T0 -F1 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE1 -BX4 -BS32768 -BK65536 "
         "-BR144 "
         "-B0 -B1 -B2 -B3   "},
        {"-MFflash/at29c010.ini -MD/opt/flash",
         "-O0 -T0 -F1 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0  "
         "-MFflash/at29c010.ini -MD/opt/flash"},
        {"-MF\"my flash/at29.ini\" -MD\"/opt/my dir\"",
         "-O0 -T0 -F1 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0  "
         "-MF\"my flash/at29.ini\" -MD\"/opt/my dir\""},
        // Signs, saturation, a lone "-", unknown letters and bytes past ASCII.
        {"-O-1 -F99999999999999999999 -T300 -",
         "-O-1 -T255 -F65535 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 "
         "-ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0   "},
        {"-Q5 -Z -O\xE9\xFF 7 -\xC3\xA9 -T1",
         "-O0 -T1 -F1 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U0, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0   "},
    };
    // Streaming the input names the failing case, since several expected strings differ only in a
    // few keys.
    for (const auto &c : cases)
        EXPECT_EQ(RoundTrip(c.in), c.out) << c.in;
}

// -BX300 saturates at 255, so only 255 select values are taken. With i % 256, index 254 gets 254.
// The 256th value (-B255) is dropped, which leaves bankSelect[255] at 0. A second parse of the
// formatted text must give equal options.
TEST(DriverOptions, SelectValuesStopAtTheBankCountWhichIsAByte) {
    for (int count : {255, 300}) {
        std::string text = "-BX" + std::to_string(count);
        for (int i = 0; i < 300; ++i)
            text += " -B" + std::to_string(i % 256);
        DriverOptions options;
        ParseDriverOptions(text, options);
        EXPECT_EQ(options.bankCount, 255);
        EXPECT_EQ(options.bankSelect[254], 254);
        EXPECT_EQ(options.bankSelect[255], 0);
        DriverOptions again;
        ParseDriverOptions(FormatDriverOptions(options), again);
        EXPECT_EQ(again, options);
    }
}

// The second parse names only -T, yet the bank and exclude keys keep their earlier values while -O
// and -MF fall back to their defaults. The parser therefore resets only some fields.
TEST(DriverOptions, KeptKeysSurviveAStringWithoutThem) {
    DriverOptions options;
    ParseDriverOptions("-BE1 -BX2 -BS100 -BK200 -BR150 -B1 -B2 -EE1 -ES5 -ED9 -O2 -MFx", options);
    ParseDriverOptions("-T1", options);
    EXPECT_EQ(options.bankEnable, 1u);
    EXPECT_EQ(options.bankSelect[1], 2);
    EXPECT_EQ(options.excludeEnd, 9u);
    EXPECT_EQ(options.flags, 0u) << "-O has a default";
    EXPECT_EQ(options.flashFile, "") << "-MF has a default";
}

// The fixed seed 29 makes the 500 rounds repeat exactly. The ranges reach each field's limits:
// bankEnd up to 0x10000, one past 16 bits, and paths with spaces and slashes that need quoting.
TEST(DriverOptions, FormatThenParseGivesTheSameOptions) {
    std::mt19937 random(29);
    auto any = [&](uint32_t hi) { return std::uniform_int_distribution<uint32_t>(0, hi)(random); };
    auto path = [&] {
        std::string p;
        const char letters[] = "abc/ .-_";
        for (uint32_t n = any(20); n > 0; --n)
            p += letters[any(sizeof letters - 2)];
        return p;
    };
    for (int round = 0; round < 500; ++round) {
        DriverOptions o;
        o.flags = any(0xFFFFFFFF), o.interface = uint8_t(any(255)), o.clock = uint16_t(any(65535));
        o.irPrefix = uint8_t(any(255)), o.irPostfix = uint8_t(any(255));
        o.drPrefix = uint8_t(any(255)), o.drPostfix = uint8_t(any(255));
        o.waitStates = any(0xFFFFFFFF), o.readBack = any(1), o.upload = any(1), o.codeCache = any(1);
        o.excludeEnable = any(1), o.excludeStart = any(0xFFFFFFFF), o.excludeEnd = any(0xFFFFFFFF);
        o.bankEnable = any(1), o.bankCount = uint8_t(any(255));
        o.bankStart = any(0xFFFF), o.bankEnd = any(0x10000), o.bankSfr = any(255);
        // Only the first bankCount select entries are set and the rest keep their defaults,
        // because the formatter writes no more than that many and the parse could not restore the
        // others.
        for (unsigned i = 0; i < o.bankCount; ++i)
            o.bankSelect[i] = uint8_t(any(255));
        o.flashFile = path(), o.flashFolder = path();
        DriverOptions back;
        ParseDriverOptions(FormatDriverOptions(o), back);
        ASSERT_EQ(back, o) << FormatDriverOptions(o);
    }
}
