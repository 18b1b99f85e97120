/*
 * Turns source file bytes into display lines of UTF-8 text. LoadSourceText reads a whole file
 * through the bounded platform reader and passes the bytes to DecodeSourceLines. DecodeSourceLines
 * first checks whether the entire buffer is valid UTF-8. It then either copies UTF-8 sequences as
 * they are or maps each high byte through the Windows-1250 table. ModuleSourcePath resolves a
 * module's stored file name on this machine, SourceMenuEntries keeps only the modules whose
 * resolved file exists, and SourceKeywords supplies the highlighter's fixed word list.
 */
#include "app/debuginfo/SourceText.h"

#include <filesystem>
#include <system_error>

#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"

namespace {

// 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr std::size_t MaxSourceSize = std::size_t(16) << 20;

// Windows-1250 bytes 0x80..0xFF as code points (0xFFFD where the code page has none).
constexpr char16_t Cp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Writes at most three bytes, which covers every value below 0x10000. Example: 0x00E9 is at least
// 0x80 and below 0x800, so it gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string &out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence at , 0 when it is not a valid one.
std::size_t Utf8Length(const std::vector<std::uint8_t> &b, std::size_t i) {
    const std::uint8_t c = b[i];
    std::size_t n = 0;
    std::uint32_t min = 0;
    // An ASCII byte is a whole sequence.
    if (c < 0x80) return 1;
    // The lead byte's pattern sets the length and the smallest value that length may encode, which
    // is what rejects overlong forms.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid.
    if (i + n > b.size()) return 0;
    // 0x7F >> n keeps the lead byte's payload bits: 0x1F for n=2, 0x0F for n=3 and 0x07 for n=4.
    std::uint32_t value = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        // Each following byte must have the form 10xxxxxx.
        if ((b[i + k] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b[i + k] & 0x3F);
    }
    // Rejects overlong forms, values beyond Unicode, and surrogates. Example: C0 80 decodes to 0,
    // which is below 0x80, so it is invalid.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return n;
}

// One bad sequence anywhere makes the whole file read as Windows-1250.
bool ValidUtf8(const std::vector<std::uint8_t> &b) {
    for (std::size_t i = 0; i < b.size();) {
        const std::size_t n = Utf8Length(b, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace

std::vector<std::string> DecodeSourceLines(const std::vector<std::uint8_t> &bytes) {
    // Decided once per file, so a file never mixes the two readings.
    const bool utf8 = ValidUtf8(bytes);
    // Starts with one empty line, so empty input gives one empty line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        std::string &line = lines.back();
        if (c == '\n') {
            // A CR right before LF is dropped; a lone CR elsewhere stays in the line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.emplace_back();
        } else if (c < 0x20 && c != '\t' && c != '\r') {
            line += ' ';
        } else if (c < 0x80) {
            line += char(c);
        } else if (utf8) {
            // The buffer was validated, so n is at least 1 here; advancing by n - 1 skips the
            // continuation bytes.
            const std::size_t n = Utf8Length(bytes, i);
            line.append(reinterpret_cast<const char *>(&bytes[i]), n);
            i += n - 1;
        } else {
            // Bytes 0x80..0xFF index the table at 0..127.
            AppendUtf8(line, Cp1250High[c - 0x80]);
        }
    }
    // A CR at the very end of the file, with no LF after it, is dropped too.
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    // A final line end ends the last line; it does not open another.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

SourceText LoadSourceText(const std::string &path) {
    SourceText text;
    // An empty path reads as not found without touching the file system.
    if (path.empty()) return text;
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxSourceSize);
    // Any read failure, an over-size file included, leaves Found false and no lines.
    if (file.Status != platform::ReadStatus::Ok) return text;
    text.Found = true;
    text.Lines = DecodeSourceLines(file.Bytes);
    return text;
}

std::string ModuleSourcePath(int module) {
    // A negative index, or one past the table, gives "".
    if (module < 0 || std::size_t(module) >= ModuleTable.size()) return {};
    const std::string &stored = ModuleTable[module].SourceFile;
    if (stored.empty()) return {};
    // Resolved on this machine: a path written on another (a Windows path, say) would name no file,
    // and a relative one would be read from wherever vexo was started.
    return FindSourceFile(stored, ProjectFolder(), {});
}

std::vector<SourceMenuEntry> SourceMenuEntries() {
    std::vector<SourceMenuEntry> entries;
    for (std::size_t module = 0; module < ModuleTable.size(); ++module) {
        if (ModuleTable[module].SourceFile.empty()) continue;
        // A module that resolves to "" fails is_regular_file, and the error_code overload reports
        // failures as false instead of throwing.
        const std::string path = ModuleSourcePath(int(module));
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) entries.push_back({path, int(module)});
    }
    return entries;
}

const std::vector<std::string> &SourceKeywords() {
    // "sfr" stands beside the list's "srf", which no program spells, so SFR declarations are bold.
    static const std::vector<std::string> words = {
        "_at_", "alien", "bdata", "bit", "code", "compact", "data", "idata", "interrupt", "large", "pdata",
        "_priority_", "reentrant", "sbit", "srf", "sfr", "sfr16", "small", "_task_", "using", "xdata", "auto",
        "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
        "float", "for", "goto", "if", "int", "long", "register", "return", "short", "signed", "sizeof",
        "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "#include",
        "#define", "#ifdef", "#endif", "#else", "#ifndef", "#undef", "_data", "_xdat", "_pdat", "_rom",
        "#pragma",
        // SDCC's spellings of the memory and function keywords.
        "__xdata", "__data", "__idata", "__pdata", "__code", "__bit", "__sbit", "__sfr", "__sfr16", "__sfr32",
        "__at", "__interrupt", "__using", "__reentrant", "__critical", "__naked", "__banked", "__near",
        "__far", "__sdcc", "__asm", "__endasm"};
    // A function-local static, built on the first call; the returned reference stays valid for the
    // whole program.
    return words;
}
