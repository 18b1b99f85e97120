#include "app/model/hexfile.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/model/vars.h"
#include "platform/hex_digit.h"

namespace {

// Windows' "copy a+b" ends a joined file with this end-of-file mark.
constexpr char kEndOfFileMark = '\x1A';

platform::ReadReport Failure(const std::string &caption, const std::string &text) {
    return {false, caption, text};
}

std::string TooBigText() {
    return std::string(HexCorruptText) + "\nThe file is larger than " + std::to_string(MaxHexFileSize >> 20) +
           " MB, the most this reader takes.";
}

// Takes the next line (without its line end and trailing blanks) off text; false at the end of the text.
bool ReadLine(std::string_view &text, std::string_view &line) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return true;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A field as the message shows it: a NUL or control byte would cut or garble the text, so every byte
// outside printable ASCII is shown as \xNN.
std::string Printable(std::string_view field) {
    std::string text;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

platform::ReadReport NotAnInteger(std::string_view field) {
    return Failure(HexErrorCaption, "'" + Printable(field) + "' is not a valid integer value");
}

} // namespace

platform::ReadReport ReadHexRecords(const std::string &path, const HexRecordSink &sink,
                                    std::size_t codeSpace) {
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxHexFileSize);
    if (file.Status == platform::ReadStatus::TooBig) return Failure(HexErrorCaption, TooBigText());
    if (file.Status != platform::ReadStatus::Ok)
        return Failure(HexErrorCaption, platform::ReadErrorText(file, path));
    std::string_view in(reinterpret_cast<const char *>(file.Bytes.data()), file.Bytes.size());

    uint32_t upper = 0;
    bool lastWasEnd = false;
    std::string_view line;
    std::string_view joined; // a record that followed the last one's checksum on its line
    std::size_t lineNumber = 0;
    while (!joined.empty() || ReadLine(in, line)) {
        if (!joined.empty()) {
            line = joined;
            joined = {};
        } else {
            ++lineNumber;
            // Empty lines after the last record are no damaged file: many tools end their files with
            // one; so is an end-of-file mark with nothing but blank lines after it.
            const bool endMark = line.size() == 1 && line[0] == kEndOfFileMark;
            if ((line.empty() || endMark) && IsBlank(in)) break;
        }
        if (line.empty() || line[0] != ':') return Failure(HexErrorCaption, HexCorruptText);

        // Field i: the two hex digits at characters 2 + 2i and 3 + 2i (1-based); the caller has
        // checked that the line holds them.
        std::string badField;
        const auto field = [&](std::size_t index) -> int {
            const std::size_t at = 1 + 2 * index;
            const int high = platform::HexDigit(line[at]);
            const int low = platform::HexDigit(line[at + 1]);
            if (high < 0 || low < 0) {
                badField = std::string(line.substr(at, 2));
                return -1;
            }
            return high * 16 + low;
        };

        if (line.size() < 11) return Failure(HexErrorCaption, HexCorruptText);
        const int header[4] = {field(0), field(1), field(2), field(3)};
        if (!badField.empty()) return NotAnInteger(badField);
        const int count = header[0];
        const uint32_t address = static_cast<uint32_t>(header[1] << 8 | header[2]);
        const int type = header[3];
        // A record ends at its checksum, and text after it is passed over; a line too short for its
        // byte count holds no whole record.
        if (line.size() < 11 + 2 * static_cast<std::size_t>(count))
            return Failure(HexErrorCaption, HexCorruptText);

        uint8_t data[255];
        unsigned sum = header[0] + header[1] + header[2] + header[3];
        for (int i = 0; i < count; ++i) {
            const int value = field(4 + i);
            if (value < 0) return NotAnInteger(badField);
            data[i] = static_cast<uint8_t>(value);
            sum += value;
        }
        const int checksum = field(4 + count);
        if (checksum < 0) return NotAnInteger(badField);
        // A record whose checksum fails is damaged: its bytes would load wrong code.
        if (((sum + checksum) & 0xFF) != 0) return Failure(HexErrorCaption, HexCorruptText);

        // An extended address above 0xFF lies past the 24-bit code space.
        if (type == 0x04 && (count != 2 || data[0] != 0)) return Failure(HexErrorCaption, HexCorruptText);
        if (type == 0x04) {
            upper = data[1];
        } else if (type == 0x00) {
            // A record may run on past a 64 KB boundary, but never past the code space.
            if (upper * 0x10000 + address + count > codeSpace) {
                char where[160];
                std::snprintf(where, sizeof where,
                              "\nLine %zu puts code at 0x%06X, beyond the core's code space (0x%zX bytes).",
                              lineNumber, static_cast<unsigned>(upper * 0x10000 + address), codeSpace);
                return Failure(HexErrorCaption, std::string(HexCorruptText) + where);
            }
            sink(upper * 0x10000 + address, data, static_cast<std::size_t>(count));
        } // every other type (01 end, 02, 03, 05 and above) carries no code and is passed over: files
          // joined into one (a boot loader and its application) load whole
        lastWasEnd = type == 0x01;
        // Text after the checksum is passed over, but a record in it is read: two files joined where
        // the first lacks its last line end (":00000001FF:03003000...") lose no code.
        const std::string_view after = line.substr(11 + 2 * static_cast<std::size_t>(count));
        if (const std::size_t colon = after.find(':'); colon != std::string_view::npos)
            joined = after.substr(colon);
    }
    // An image whose last record is no end record was cut short: loading it would run part of a
    // program without a word.
    if (!lastWasEnd) return Failure(HexErrorCaption, HexCorruptText);
    return {};
}

bool StoppedAtADamagedRecord(const platform::ReadReport &report) {
    return !report.Ok && report.Text.starts_with(HexCorruptText) && report.Text != TooBigText();
}

platform::ReadReport ReadHexImage(const std::string &path, PrgMemType &image, std::size_t codeSpace) {
    return ReadHexRecords(
        path,
        [&image](uint32_t address, const uint8_t *data, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const uint32_t at = address + static_cast<uint32_t>(i);
                if (at >= image.size()) image.resize((at & ~0xFFu) + 0x100);
                image[at] = data[i];
            }
            NoteProgramCode(address, count);
        },
        codeSpace);
}

platform::ReadReport ReadBinImage(const std::string &path, PrgMemType &image) {
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxCodeImageSize);
    if (file.Status == platform::ReadStatus::TooBig)
        return Failure(ProgramErrorCaption,
                       "The program file \"" + path + "\" is larger than the code memory.");
    if (file.Status != platform::ReadStatus::Ok)
        return Failure(ProgramErrorCaption, platform::ReadErrorText(file, path));

    image.clear();
    if (!file.Bytes.empty()) {
        image.resize((file.Bytes.size() + 1023) / 1024 * 1024);
        std::copy(file.Bytes.begin(), file.Bytes.end(), image.begin());
        NoteProgramCode(0, file.Bytes.size());
    }
    return {};
}
