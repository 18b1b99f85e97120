/*
 * Turns flash device description INI files into FlashDeviceType records and writes them back,
 * under one of two profiles that set the number syntax, defaults and limits. LoadFlashDevices
 * lists a folder's .ini files in name order and reads each one through ReadFlashDeviceIni,
 * ReadDeviceFrom and ReadDevice. ReadDevice fills the general data, the geometry, the optional
 * in-system wiring (ReadInSystem) and the command step tables (ParseFlashCommand). Parse failures
 * are thrown as InvalidIntegerError or OutOfRange, and ReadDeviceFrom turns them into error text.
 * SaveFlashDeviceIni checks the name, opens the target file in the profile's way, then writes the
 * general and geometry keys.
 */
#include "board/flash_device.h"

#include "platform/hex_digit.h"
#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "platform/typed_number.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace board {

// Maps each [COMMANDS] key to its id. ReadDevice walks it in this order, so this is the order of
// the device's Commands. The driver writer uses it to find a command's key again.
const std::pair<const char *, FlashCommandId> kFlashCommandKeys[11] = {
    {"RESET", FC_RESET},
    {"PROGRAM", FC_PROGRAM},
    {"SECTOR_ERASE", FC_SECTOR_ERASE},
    {"CHIP_ERASE", FC_CHIP_ERASE},
    {"MANUFACTURE_ID", FC_MANUFACTURE_ID},
    {"DEVICE_ID", FC_DEVICE_ID},
    {"CLR_BLOCK_LOCK", FC_CLR_BLOCK_LOCK},
    {"SET_BLOCK_LOCK", FC_SET_BLOCK_LOCK},
    {"READ_BEGIN", FC_READ_BEGIN},
    {"READ_END", FC_READ_END},
    {"SYSTEM_RESET", FC_SYSTEM_RESET},
};

// The largest size_t, so a `size() >= max` check against it never stops a loop.
constexpr size_t kUnbounded = size_t(-1);

// Strict profile: a malformed number ends the file with an error. Steps and controls have no cap,
// and READY_OPR means OR only when it is written exactly "OR".
const FlashFileProfile kVexoFlashProfile{
    .numbers = FlashFileProfile::Numbers::Strict,
    .defaultTimeout = 3000,
    .timeoutMask = 0xFFFF,
    .defaultSize = 0,
    .defaultRstTime = 600,
    .readyOrUnlessXor = false,
    .defaultReadyOpr = "XOR",
    .inSystemByRange = false,
    .sequencesBySection = false,
    .sequenceTokens = 9,
    .maxSteps = kUnbounded,
    .dataWrapsToZero = false,
    .prefixTokens = false,
    .clampSize = false,
    .nameLength = 20,
    .maxRegions = 255,
    .maxControls = kUnbounded,
    .maxControlName = 255,
    .maxDevices = 128,
    .writerCreatesFullFile = false,
    .unknownMakerIsZero = false,
};

// Driver profile: a malformed number reads as 0, and an oversized address width is clamped. Steps,
// controls, regions and devices are capped, and writing a device creates a full file.
const FlashFileProfile kDriverFlashProfile{
    .numbers = FlashFileProfile::Numbers::Driver,
    .defaultTimeout = 5000,
    .timeoutMask = 0xFFFFFFFF,
    .defaultSize = 8,
    .defaultRstTime = 0,
    .readyOrUnlessXor = true,
    .defaultReadyOpr = "OR",
    .inSystemByRange = true,
    .sequencesBySection = true,
    .sequenceTokens = 10,
    .maxSteps = 15,
    .dataWrapsToZero = true,
    .prefixTokens = true,
    .clampSize = true,
    .nameLength = 19,
    .maxRegions = 8,
    .maxControls = 10,
    .maxControlName = 9,
    .maxDevices = 100,
    .writerCreatesFullFile = true,
    .unknownMakerIsZero = true,
};

namespace {

// The [SEQUENCEn] sections the driver tries.
constexpr int kDriverSequenceSections = 15;
// The board's addresses are 24 bits: a device cannot span more.
constexpr uint32_t kMaxAddressBits = 24;

// Thrown by the readers for a value that parses but lies outside what the board can use.
// ReadDeviceFrom catches it and keeps only the message.
struct OutOfRange {
    std::string message;
};

// Strips only spaces and tabs; other whitespace stays and makes the number fail.
std::string_view TrimLeft(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    return t;
}

// The driver's number: its first word, decimal, or hexadecimal with 0x or a trailing h.
std::optional<uint32_t> ParseDriverNumber(std::string_view t) {
    // Only the first word counts, cut at a space, tab or ';', so "0x1F ; note" reads as 31.
    t = TrimLeft(t);
    t = t.substr(0, t.find_first_of(" \t;"));
    int base = 10;
    // "0x" needs a digit after it; a bare "0x" stays decimal and then fails on the 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16, t.remove_prefix(2);
    } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
        base = 16, t.remove_suffix(1);
    }
    if (t.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : t) {
        const int d = platform::HexDigit(c);
        if (d < 0 || d >= base) return std::nullopt;
        // Each step keeps only the low 32 bits, so an overlong value wraps rather than failing:
        // "4294967296" gives 0.
        v = (v * base + d) & 0xFFFFFFFFull;
    }
    return static_cast<uint32_t>(v);
}

// The debugger's number (platform::ParseTypedNumber): decimal within the signed 32-bit range,
// hexadecimal using all 32 bits.
std::optional<uint32_t> ParseStrictNumber(std::string_view text) {
    const std::optional<platform::TypedNumber> number = platform::ParseTypedNumber(text);
    // Hex may fill all 32 bits, but decimal outside int32 is rejected. A negative decimal converts
    // modulo 2^32, so "-1" becomes 0xFFFFFFFF.
    if (!number || (!number->Hex && (number->Value > INT32_MAX || number->Value < INT32_MIN)))
        return std::nullopt;
    return static_cast<uint32_t>(number->Value);
}

// A number that must be one: the strict profile stops the file, the driver reads 0.
uint32_t Number(std::string_view text, const FlashFileProfile &p) {
    // The strict branch throws InvalidIntegerError, which ReadDeviceFrom turns into the file's
    // error text.
    if (p.numbers == FlashFileProfile::Numbers::Driver) return ParseDriverNumber(text).value_or(0);
    if (std::optional<uint32_t> v = ParseStrictNumber(text)) return *v;
    throw platform::InvalidIntegerError(text);
}

// Never throws under either profile: a value that does not parse gives `def`.
uint32_t Lenient(std::string_view text, uint32_t def, const FlashFileProfile &p) {
    auto v =
        p.numbers == FlashFileProfile::Numbers::Driver ? ParseDriverNumber(text) : ParseStrictNumber(text);
    return v.value_or(def);
}

// Keeps the value up to its first space or tab, so "20 bits" reads as 20 even under the strict
// parser.
std::string FirstToken(const std::string &value) {
    return value.substr(0, value.find_first_of(" \t"));
}

uint8_t DataByte(uint32_t v, const FlashFileProfile &p) {
    // Under the driver profile a value above one byte becomes 0; otherwise only its low byte is
    // kept (0x1AA gives 0xAA).
    if (p.dataWrapsToZero && v > 0xFF) return 0;
    return static_cast<uint8_t>(v);
}

// A sequence token: its index, or nullopt when the token is none.
std::optional<unsigned> SequenceToken(const std::string &token, const FlashFileProfile &p) {
    // An S-token is 'S' followed by a digit, and only that one digit is read. The driver accepts a
    // longer token such as "S3X" as S3; the strict profile needs exactly two characters.
    if (token.size() < 2 || token[0] != 'S' || !std::isdigit(uint8_t(token[1]))) return std::nullopt;
    if (!p.prefixTokens && token.size() != 2) return std::nullopt;
    unsigned n = token[1] - '0';
    // The bound comes from sequenceTokens: 9 allows S0 to S8 (strict), and 10 allows every digit
    // (driver).
    if (n >= p.sequenceTokens) return std::nullopt;
    return n;
}

std::string Hex(uint32_t v) {
    char buf[16];
    // Upper-case hex with a 0x prefix, the form the writer puts in files: 255 gives "0xFF". 16
    // bytes hold the longest value, "0xFFFFFFFF".
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

} // namespace

// Gives the name for a maker code from a fixed list, and "Unknown" for any other code.
// FlashKnownManufacturer tests for that exact text.
std::string FlashManufacturerName(uint8_t code) {
    switch (code) {
    case 0x01:
        return "AMD";
    case 0x04:
        return "SPANSION";
    case 0x1C:
        return "EON";
    case 0x1F:
        return "ATMEL";
    case 0x20:
        return "ST";
    case 0x40:
        return "SyncMOS";
    case 0x89:
        return "INTEL";
    case 0x98:
        return "TOSHIBA";
    case 0xB0:
        return "SHARP";
    case 0xBF:
        return "SST";
    case 0xC2:
        return "MXIC";
    case 0xEC:
        return "SAMSUNG";
    default:
        return "Unknown";
    }
}

uint8_t FlashKnownManufacturer(uint8_t code) {
    // Keeps a listed code and maps every other code to 0. ReadDevice applies this only when
    // unknownMakerIsZero is set.
    return FlashManufacturerName(code) == "Unknown" ? 0 : code;
}

uint8_t FlashDeviceType::FindCommand(FlashCommandId id) const {
    // Returns the index of the first command with that id. Indices at or above FC_ABSENT are never
    // searched, so a found index always fits a uint8_t and never equals the "absent" answer.
    for (size_t i = 0; i < Commands.size() && i < FC_ABSENT; ++i)
        if (Commands[i].Id == id) return static_cast<uint8_t>(i);
    return FC_ABSENT;
}

// ---- command strings ----

FlashToken ReadFlashToken(std::string_view text, size_t start) {
    // The token runs to the next space or tab, or to the end of the text.
    size_t end = std::min(text.find_first_of(" \t", start), text.size());
    // A start past the end gives an empty token ending at the text's end, which stops the caller's
    // loop.
    if (start > text.size()) start = end = text.size();
    return {std::string(text.substr(start, end - start)), end};
}

// Reads the "-" tokens left to right into steps. For example, "-0x555 -#0xAA -0x2AA -#0x55 -ADDR
// -#WR" gives two constant writes (0x555 with 0xAA, then 0x2AA with 0x55) and one data write to
// the target address. Address tokens only set step.Address; a "#" token or an S-token adds a step.
SequenceTableType ParseFlashCommand(std::string_view command, const FlashFileProfile &p) {
    const std::string text = std::string(command) + ' ';
    SequenceTableType steps;
    FlashStepType step; // cleared once: a step keeps the address and data of the tokens before it
    auto emit = [&] {
        // Steps beyond maxSteps are dropped without error; the driver profile keeps the first 15.
        if (steps.size() < p.maxSteps) steps.push_back(step);
    };
    size_t pos = 0;
    while (pos < text.size()) {
        // Only text right after a '-' is a token. pos jumps past each token, so a '-' inside a
        // token does not start a new one.
        size_t dash = text.find('-', pos);
        if (dash == std::string::npos) break;
        FlashToken token = ReadFlashToken(text, dash + 1);
        pos = token.end;
        const std::string &t = token.text;
        if (t.empty()) continue; // a lone "-": nothing to read
        if (t[0] == '#') {
            const std::string rest = t.substr(1);
            // "-ADDR" puts the step in target mode. The next "#" token makes a target step, and
            // that changes Kind, so only that one token uses the target address.
            if (step.Kind == FS_ADDR) {
                if (rest == "WR")
                    step.Kind = FS_WRITE_DATA;
                else if (rest == "RD")
                    step.Kind = FS_READ_TARGET;
                else
                    step.Kind = FS_WRITE_CONST_TARGET, step.Data = DataByte(Number(rest, p), p);
            } else {
                // Without ADDR, "#RD" reads the fixed address and any other value writes that
                // constant to it.
                if (rest == "RD")
                    step.Kind = FS_READ_FIXED;
                else
                    step.Kind = FS_WRITE_CONST, step.Data = DataByte(Number(rest, p), p);
            }
            emit();
        } else if (t == "ADDR" || (p.prefixTokens && t[0] == 'A')) {
            // Under the driver profile any token starting with 'A' means ADDR, so a hex address
            // such as "A000h" is taken as ADDR and needs the 0x form instead.
            step.Kind = FS_ADDR;
        } else if (std::optional<unsigned> n = SequenceToken(t, p)) {
            // The sequence kinds follow FS_SEQUENCE0 in order, so S3 becomes FS_SEQUENCE0 + 3.
            step.Kind = static_cast<uint8_t>(FS_SEQUENCE0 + *n);
            emit();
        } else {
            // Any other token is an address. The strict profile throws on one that does not parse;
            // the driver reads it as 0.
            step.Address = Number(t, p);
        }
    }
    return steps;
}

// ---- value forms ----

uint32_t ParseRangeLow(std::string_view value, const FlashFileProfile &p) {
    // The value is "low-high": "0x8000-0xFFFF" gives 0x8000. A value without a dash, or a low part
    // that does not parse, gives 0.
    size_t dash = value.find('-');
    if (dash == std::string_view::npos) return 0;
    return Lenient(value.substr(0, dash), 0, p);
}

uint32_t ParseRangeHigh(std::string_view value, const FlashFileProfile &p) {
    size_t dash = value.find('-');
    // Without a dash the whole value is the high bound, so "0xFFFF" means 0 to 0xFFFF. A high part
    // that does not parse gives the 24-bit top, 0xFFFFFF.
    return Lenient(dash == std::string_view::npos ? value : value.substr(dash + 1), 0xFFFFFF, p);
}

// Reads "SFR.BIT": "0x90.3" gives Sfr 0x90 and Bit 3. The control's name is its key, cut to
// maxControlName characters.
FlashControlType ParseControlBit(std::string_view value, std::string_view name, const FlashFileProfile &p) {
    FlashControlType c;
    c.Name = std::string(name.substr(0, p.maxControlName));
    size_t dot = value.find('.');
    uint32_t sfr = Number(value.substr(0, dot), p);
    // Only one character after the dot is read, so "0x90.12" gives bit 1. Without a dot the driver
    // reads bit 0.
    uint32_t bit = Number(dot == std::string_view::npos ? std::string_view() : value.substr(dot + 1, 1), p);
    // The control drives an SFR bit: anything else would address memory that is no SFR.
    if (sfr < 0x80 || sfr > 0xFF || bit > 7)
        throw OutOfRange{"'" + std::string(value) + "' is not a valid SFR bit"};
    c.Sfr = static_cast<uint8_t>(sfr);
    c.Bit = static_cast<uint8_t>(bit);
    return c;
}

ControlSequenceType ParseSequenceStep(std::string_view value, std::string_view key,
                                      const std::vector<FlashControlType> &controls,
                                      const ControlSequenceType &previous) {
    // Starts from the previous entry, so an unknown key keeps the previous condition and an
    // unknown control name keeps the previous control.
    ControlSequenceType s = previous;
    if (key == "ALWAYS")
        s.Condition = SEQ_ALWAYS;
    else if (key == "RANGE")
        s.Condition = SEQ_RANGE;
    else if (key == "ABOVE")
        s.Condition = SEQ_ABOVE;
    size_t eq = value.find('=');
    std::string_view name = value.substr(0, eq);
    // Searched from the end, so when two controls share a name the later one wins.
    for (size_t i = controls.size(); i-- > 0;)
        if (controls[i].Name == name) {
            s.Control = static_cast<uint16_t>(i);
            break;
        }
    // The value is 0 only when the first character after '=' is '0'. "RST=0" gives 0, while
    // "RST=1" and a bare "RST" give 1.
    const bool zero = eq != std::string_view::npos && eq + 1 < value.size() && value[eq + 1] == '0';
    s.Value = zero ? 0 : 1;
    return s;
}

// ---- one file ----

namespace {

void ReadInSystem(const platform::IniFile &ini, const FlashFileProfile &p, InSystemType &is) {
    // Without RANGE the whole 24-bit space, 0x0000 to 0xFFFFFF, is in-system.
    const std::string range = ini.ReadString("IN_SYSTEM", "RANGE", "0x0000-0xFFFFFF");
    is.RangeLow = ParseRangeLow(range, p);
    is.RangeHigh = ParseRangeHigh(range, p);
    // OFFSET uses Number, so a malformed offset stops the strict profile's file with an error.
    is.Offset = Number(ini.ReadString("IN_SYSTEM", "OFFSET", "0x0000"), p);
    // RSTTIME falls back to the profile's default: 600 for the strict profile, 0 for the driver.
    is.RstTime = Lenient(ini.ReadString("IN_SYSTEM", "RSTTIME", std::to_string(p.defaultRstTime)),
                         p.defaultRstTime, p);
    // Controls are taken in file order, named by their keys, and capped by maxControls (10 for the
    // driver).
    for (const auto &[name, value] : ini.ReadSectionValues("CONTROLS")) {
        if (is.Controls.size() >= p.maxControls) break;
        is.Controls.push_back(ParseControlBit(value, name, p));
    }
    if (p.sequencesBySection) {
        // [SEQUENCE0] .. [SEQUENCE14]: the first of ALWAYS, RANGE and ABOVE that holds a value makes an
        // entry when its control is known; the entries are packed from the first on, so a number skipped
        // in the file shifts the later ones down.
        for (int n = 0; n < kDriverSequenceSections; ++n) {
            const std::string section = "SEQUENCE" + std::to_string(n);
            for (const char *key : {"ALWAYS", "RANGE", "ABOVE"}) {
                const std::string value = ini.ReadString(section, key, "");
                if (value.empty()) continue;
                const std::string name = value.substr(0, value.find('='));
                // A section naming an unknown control makes no entry, and the later entries shift
                // down.
                const bool known = std::any_of(is.Controls.begin(), is.Controls.end(),
                                               [&](const FlashControlType &c) { return c.Name == name; });
                if (known) {
                    // Starts from an empty entry rather than the previous one. Value is then read
                    // again as a number, so "=0x1" gives 1, while "=0" and a missing '=' give 0.
                    ControlSequenceType s = ParseSequenceStep(value, key, is.Controls, {});
                    const size_t eq = value.find('=');
                    s.Value = eq != std::string::npos && Number(value.substr(eq + 1), p) != 0 ? 1 : 0;
                    is.Sequences.push_back(s);
                }
                // Only the first non-empty key of each section is tried, whether or not it makes
                // an entry.
                break;
            }
        }
        return;
    }
    // SEQUENCES counts the entries; only S0..S<n-1> can reach them, so more are never read.
    const int32_t count = static_cast<int32_t>(Lenient(ini.ReadString("IN_SYSTEM", "SEQUENCES", "0"), 0, p));
    // The count is capped at the number of S-tokens: SEQUENCES=12 under the strict profile (9
    // tokens) reads 9 entries.
    const int entries = std::clamp<int32_t>(count, 0, static_cast<int32_t>(p.sequenceTokens));
    ControlSequenceType previous;
    for (int n = 0; n < entries; ++n) {
        const std::string section = "SEQUENCE" + std::to_string(n);
        ControlSequenceType s;
        // A missing or empty section still adds a default entry. This keeps entry n reachable as
        // Sn.
        if (ini.SectionExists(section)) {
            const auto values = ini.ReadSectionValues(section);
            if (!values.empty())
                s = ParseSequenceStep(values[0].second, values[0].first, is.Controls, previous);
        }
        is.Sequences.push_back(s);
        previous = s;
    }
}

void ReadDevice(const platform::IniFile &ini, const FlashFileProfile &p, FlashDeviceType &d) {
    // Only the low byte of the manufacturer code is kept; DEVICE is read the same way.
    d.ManufacturerId = static_cast<uint8_t>(Number(ini.ReadString("GENERAL", "MANUFACTURE", "0x00"), p));
    if (p.unknownMakerIsZero) d.ManufacturerId = FlashKnownManufacturer(d.ManufacturerId);
    d.ManufacturerName = FlashManufacturerName(d.ManufacturerId);
    d.DeviceId = static_cast<uint8_t>(Number(ini.ReadString("GENERAL", "DEVICE", "0x00"), p));
    // NAME is cut to nameLength characters: 20 for the strict profile, 19 for the driver.
    d.Name = ini.ReadString("GENERAL", "NAME", "").substr(0, p.nameLength);
    // The mask limits the timeout: under the strict profile 70000 becomes 4464 (0x11170 & 0xFFFF).
    d.Timeout =
        Lenient(ini.ReadString("GENERAL", "TIMEOUT", std::to_string(p.defaultTimeout)), p.defaultTimeout, p) &
        p.timeoutMask;

    // Without SIZE the width is the profile's default: 0 for the strict profile, 8 for the driver.
    d.Size = p.defaultSize;
    const std::string size = ini.ReadString("GEOMETRY", "SIZE", "");
    if (!size.empty()) d.Size = Number(FirstToken(size), p);
    // An address width above 24 bits is clamped by the driver (SIZE=32 reads 24) and rejected by
    // the strict profile.
    if (d.Size > kMaxAddressBits && p.clampSize) d.Size = kMaxAddressBits;
    if (d.Size > kMaxAddressBits)
        throw OutOfRange{"'" + size + "' is not a valid address width (at most " +
                         std::to_string(kMaxAddressBits) + ")"};
    // The region count keeps its low byte and is capped by maxRegions: 0x105 gives 5, and the
    // driver keeps at most 8.
    const size_t regions = std::min<size_t>(
        Number(FirstToken(ini.ReadString("GEOMETRY", "ERASE_BLOCK", "1")), p) & 0xFF, p.maxRegions);
    for (size_t n = 0; n < regions; ++n) {
        const std::string section = "ERASE_BLOCK_" + std::to_string(n);
        // REGION_SIZE counts 256-byte units, so "0x100" is 65536 bytes. The cap of 0xFFFFFF keeps
        // the byte size within 32 bits (0xFFFFFF00).
        const std::string sizeText = FirstToken(ini.ReadString(section, "REGION_SIZE", "1"));
        const uint32_t units = Number(sizeText, p);
        if (units > 0xFFFFFF) throw OutOfRange{"'" + sizeText + "' is not a valid region size"};
        EraseRegionType r;
        r.Size = units * 256;
        r.Number = static_cast<uint8_t>(Number(FirstToken(ini.ReadString(section, "REGION_NUMBER", "1")), p));
        // The sector total is kept in 16 bits and wraps past 65535.
        d.SectorCount = static_cast<uint16_t>(d.SectorCount + r.Number);
        d.EraseRegions.push_back(r);
    }

    // The driver enables in-system wiring by a non-empty RANGE; the strict profile needs both
    // sections to exist.
    if (p.inSystemByRange)
        d.InSystem.Enabled = !ini.ReadString("IN_SYSTEM", "RANGE", "").empty();
    else
        d.InSystem.Enabled = ini.SectionExists("IN_SYSTEM") && ini.SectionExists("CONTROLS");
    if (d.InSystem.Enabled) ReadInSystem(ini, p, d.InSystem);

    // Only commands with a non-empty value are stored, so FindCommand reports an absent command as
    // FC_ABSENT.
    for (const auto &[key, id] : kFlashCommandKeys) {
        const std::string text = ini.ReadString("COMMANDS", key, "");
        if (!text.empty()) d.Commands.push_back({static_cast<uint8_t>(id), ParseFlashCommand(text, p)});
    }
    d.Status.Steps = ParseFlashCommand(ini.ReadString("STATUS", "READY_SEQ", ""), p);
    const std::string opr = ini.ReadString("STATUS", "READY_OPR", p.defaultReadyOpr);
    // Case counts. The driver treats anything but exactly "XOR" as OR; the strict profile treats
    // only exactly "OR" as OR, so "or" means OR for the driver and XOR for the strict profile.
    d.Status.OrOperation = p.readyOrUnlessXor ? opr != "XOR" : opr == "OR";
    // READY_VAL keeps its low byte, and a value that does not parse gives 0.
    d.Status.ReadyValue = static_cast<uint8_t>(Lenient(ini.ReadString("STATUS", "READY_VAL", "0"), 0, p));
}

} // namespace

namespace {

bool ReadDeviceFrom(const platform::IniFile &ini, const FlashFileProfile &profile, FlashDeviceType &device,
                    std::string &error) {
    // Only the two parse error types are caught; any other exception passes on to the caller.
    // Callers clear `error` first, so an empty error means the read succeeded.
    try {
        ReadDevice(ini, profile, device);
    } catch (const platform::InvalidIntegerError &e) {
        error = e.what();
    } catch (const OutOfRange &e) {
        error = e.message;
    }
    return error.empty();
}

} // namespace

bool ReadFlashDeviceIni(const std::filesystem::path &file, const FlashFileProfile &profile,
                        FlashDeviceType &device, std::string &error) {
    // The device is reset first, so nothing from an earlier use remains. After a parse error it
    // holds whatever was read before the throw.
    device = FlashDeviceType{};
    device.FileName = file.filename().string();
    error.clear();
    platform::IniFile ini;
    if (!ini.Load(file)) {
        error = ini.LoadError();
        return false;
    }
    return ReadDeviceFrom(ini, profile, device, error);
}

// The same read from text in memory; FileName stays empty.
bool ReadFlashDeviceText(std::string_view text, const FlashFileProfile &profile, FlashDeviceType &device,
                         std::string &error) {
    device = FlashDeviceType{};
    error.clear();
    return ReadDeviceFrom(platform::IniFile::FromText(text), profile, device, error);
}

// ---- the table ----

void FlashDeviceList::Clear() {
    Devices.clear();
    // -1 means no device is chosen, the same value FindFlashDevice gives for no match.
    Current = -1;
}

// Appends to `devices` without clearing it, so maxDevices also counts devices already there.
// Returns one error per file that failed. A folder that cannot be listed yields no files and no
// error.
std::vector<FlashFileError> LoadFlashDevices(std::vector<FlashDeviceType> &devices,
                                             const std::filesystem::path &folder,
                                             const FlashFileProfile &profile) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The extension is compared after case folding, so ".INI" and ".ini" both match.
        const std::string ext = platform::FoldCase(it->path().extension().string());
        // A FIFO, socket or device named "*.ini" is no device file: skipped, as a folder is.
        std::error_code typeError;
        if (ext == ".ini" && it->is_regular_file(typeError)) files.push_back(it->path());
    }
    // Folder listings come in no particular order; name order keeps "the first match" stable.
    std::sort(files.begin(), files.end(),
              [](const auto &a, const auto &b) { return a.filename() < b.filename(); });
    std::vector<FlashFileError> errors;
    for (const auto &file : files) {
        // Once the cap is reached, the remaining files are neither read nor reported.
        if (devices.size() >= profile.maxDevices) break;
        FlashDeviceType device;
        std::string error;
        const std::string name = file.filename().string();
        if (!ReadFlashDeviceIni(file, profile, device, error))
            errors.push_back({name, error});
        else if (device.Name.empty() && device.ManufacturerId == 0 && device.DeviceId == 0)
            // Guards against an empty, truncated or garbage file becoming a device of defaults.
            errors.push_back(
                {name,
                 "'" + name + "' is no flash device file: [GENERAL] gives no NAME, MANUFACTURE or DEVICE"});
        else
            devices.push_back(std::move(device));
    }
    return errors;
}

// Returns the index of the first device whose name matches exactly, with case counting, or -1.
int FindFlashDevice(const std::vector<FlashDeviceType> &devices, std::string_view name) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Name == name) return static_cast<int>(i);
    return -1;
}

// ---- the writer ----

namespace {

// Returns an empty string for a usable file name. Otherwise it returns a message for an empty
// name, ".", any "..", a control character, DEL or a slash of either kind.
std::string BadName(const std::string &name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return "The device name \"" + name + "\" is not a valid file name.";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return "The device name \"" + name + "\" is not a valid file name.";
    return {};
}

// Writes steps back in the token form ParseFlashCommand reads: a constant write of 0xAA to 0x555
// becomes "-0x555 -#0xAA ", with a trailing space after each step.
std::string StepTokens(const SequenceTableType &steps) {
    std::string out;
    for (const FlashStepType &s : steps) {
        switch (s.Kind) {
        case FS_WRITE_CONST:
            out += "-" + Hex(s.Address) + " -#" + Hex(s.Data) + " ";
            break;
        case FS_READ_FIXED:
            out += "-" + Hex(s.Address) + " -#RD ";
            break;
        case FS_WRITE_CONST_TARGET:
            out += "-ADDR -#" + Hex(s.Data) + " ";
            break;
        case FS_READ_TARGET:
            out += "-ADDR -#RD ";
            break;
        case FS_WRITE_DATA:
            out += "-ADDR -#WR ";
            break;
        default:
            // Control steps have a token too: writing them keeps the in-system sequence whole.
            if (s.Kind >= FS_SEQUENCE0) out += "-S" + std::to_string(s.Kind - FS_SEQUENCE0) + " ";
        }
    }
    return out;
}

} // namespace

namespace {

// The debugger's editor: the device keeps its file unless renamed; a rename copies the old file.
std::string OpenForVexo(const std::filesystem::path &folder, const FlashDeviceType &original,
                        FlashDeviceType &device, platform::IniFile &ini) {
    const std::filesystem::path oldFile = folder / original.FileName;
    // With the name unchanged and a file known, the device is edited in its own file.
    if (device.Name == original.Name && !original.FileName.empty())
        return ini.Load(oldFile) ? std::string() : ini.LoadError();
    const std::string fileName = device.Name + ".INI";
    const std::filesystem::path target = folder / fileName;
    std::error_code ec;
    // A file already holding the new name is refused unless it is the device's own file. If the
    // equivalence check itself fails, it counts as another device's file. A device without a file
    // is refused whenever the target exists.
    if (std::filesystem::exists(target, ec) &&
        (original.FileName.empty() || !std::filesystem::equivalent(target, oldFile, ec)))
        return "The file " + fileName + " belongs to another flash device.";
    // A rename loads the old file first, so keys this writer does not set are carried over into
    // the new file.
    if (!original.FileName.empty() && !ini.Load(oldFile)) return ini.LoadError();
    // Retargets the loaded file, so UpdateFile writes under the new name.
    ini.SetFileName(target);
    device.FileName = fileName;
    return {};
}

// The driver's writer: the file is named after the device. A new name starts from a copy of the
// device's own file, so its timeout, in-system wiring and sequences survive; only a device without a
// file starts a new one with a header and the device's commands and ready test.
std::string OpenForDriver(const std::filesystem::path &folder, const FlashDeviceType &original,
                          FlashDeviceType &device, platform::IniFile &ini) {
    // The file name always follows the device name, and FileName is updated before any check.
    device.FileName = device.Name + ".INI";
    const std::filesystem::path target = folder / device.FileName;
    std::error_code ec;
    // An existing file of that name is loaded and updated in place.
    if (std::filesystem::exists(target, ec)) return ini.Load(target) ? std::string() : ini.LoadError();
    const std::filesystem::path source = folder / original.FileName;
    if (!original.FileName.empty() && std::filesystem::is_regular_file(source, ec)) {
        if (!ini.Load(source)) return ini.LoadError();
        ini.SetFileName(target);
        return {};
    }
    // Only a brand-new file gets the commands and the ready test. The other cases keep what the
    // loaded file holds.
    ini = platform::IniFile::FromText("; Flash device description\n; written by the target driver\n\n");
    ini.SetFileName(target);
    for (const FlashCommandType &c : device.Commands)
        for (const auto &[key, id] : kFlashCommandKeys)
            if (c.Id == id) ini.WriteString("COMMANDS", key, StepTokens(c.Steps));
    ini.WriteString("STATUS", "READY_SEQ", StepTokens(device.Status.Steps));
    ini.WriteString("STATUS", "READY_OPR", device.Status.OrOperation ? "OR" : "XOR");
    ini.WriteString("STATUS", "READY_VAL", Hex(device.Status.ReadyValue));
    return {};
}

} // namespace

// Returns an empty string on success, otherwise the error text. `device` may be changed because
// FileName is set to the file that was written.
std::string SaveFlashDeviceIni(const std::filesystem::path &folder, const FlashDeviceType &original,
                               FlashDeviceType &device, const FlashFileProfile &p) {
    if (std::string bad = BadName(device.Name); !bad.empty()) return bad;
    platform::IniFile ini;
    std::string error = p.writerCreatesFullFile ? OpenForDriver(folder, original, device, ini)
                                                : OpenForVexo(folder, original, device, ini);
    if (!error.empty()) return error;
    // Only the driver writes the manufacturer and device ids; the strict profile keeps the values
    // the loaded file holds.
    if (p.writerCreatesFullFile) {
        ini.WriteString("GENERAL", "MANUFACTURE", Hex(device.ManufacturerId));
        ini.WriteString("GENERAL", "DEVICE", Hex(device.DeviceId));
    }
    ini.WriteString("GENERAL", "NAME", device.Name);
    ini.WriteInteger("GEOMETRY", "SIZE", static_cast<int32_t>(device.Size));
    // ReadDevice reads only ERASE_BLOCK_n sections below this count, so any higher sections left
    // from a loaded file are ignored.
    ini.WriteInteger("GEOMETRY", "ERASE_BLOCK", static_cast<int32_t>(device.EraseRegions.size()));
    for (size_t n = 0; n < device.EraseRegions.size(); ++n) {
        const std::string section = "ERASE_BLOCK_" + std::to_string(n);
        ini.WriteInteger(section, "REGION_NUMBER", device.EraseRegions[n].Number);
        // The byte size is divided back into 256-byte units, the form ReadDevice multiplies out.
        ini.WriteInteger(section, "REGION_SIZE", static_cast<int32_t>(device.EraseRegions[n].Size / 256));
    }
    // Nothing reaches the disk before this call, so an earlier error leaves the file as it was.
    if (!ini.UpdateFile()) return ini.WriteError();
    return {};
}

} // namespace board
