#include "app/model/hexfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/hex_digit.h"

namespace {

// No valid record line is longer than this (255 data bytes, with room for trailing blanks).
constexpr std::size_t kMaxLineLength = 1024;

ImageReadResult Failure(const std::string &caption, const std::string &text) {
    return {false, caption, text};
}

ImageReadResult OpenFailure(const std::string &path, const char *caption) {
    return Failure(caption, "Cannot open file \"" + path + "\". " + std::strerror(errno));
}

// Reads one line (without its line end) of at most kMaxLineLength characters; false at the end of
// the file. An over-long line comes back marked too long.
bool ReadLine(std::istream &in, std::string &line, bool &tooLong) {
    line.clear();
    tooLong = false;
    char c;
    bool any = false;
    while (in.get(c)) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLineLength)
            line.push_back(c);
        else
            tooLong = true;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return any;
}

} // namespace

ImageReadResult ReadHexImage(const std::string &path, PrgMemType &image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return OpenFailure(path, HexErrorCaption);

    uint32_t upper = 0;
    bool endRecordSeen = false;
    std::string line;
    bool tooLong = false;
    while (ReadLine(in, line, tooLong)) {
        if (line.empty() || line[0] != ':' || tooLong) return Failure(HexErrorCaption, HexCorruptText);

        // Field i: the two hex digits at characters 2 + 2i and 3 + 2i (1-based); the caller has
        // checked that the line holds them.
        std::string badField;
        const auto field = [&](std::size_t index) -> int {
            const std::size_t at = 1 + 2 * index;
            const int high = platform::HexDigit(line[at]);
            const int low = platform::HexDigit(line[at + 1]);
            if (high < 0 || low < 0) {
                badField = line.substr(at, 2);
                return -1;
            }
            return high * 16 + low;
        };

        if (line.size() < 11) return Failure(HexErrorCaption, HexCorruptText);
        const int header[4] = {field(0), field(1), field(2), field(3)};
        if (!badField.empty())
            return Failure(HexErrorCaption, "'" + badField + "' is not a valid integer value");
        const int count = header[0];
        const uint32_t address = static_cast<uint32_t>(header[1] << 8 | header[2]);
        const int type = header[3];
        if (line.size() < 11 + 2 * static_cast<std::size_t>(count))
            return Failure(HexErrorCaption, HexCorruptText);

        uint8_t data[255];
        unsigned sum = header[0] + header[1] + header[2] + header[3];
        for (int i = 0; i < count; ++i) {
            const int value = field(4 + i);
            if (value < 0) return Failure(HexErrorCaption, "'" + badField + "' is not a valid integer value");
            data[i] = static_cast<uint8_t>(value);
            sum += value;
        }
        const int checksum = field(4 + count);
        if (checksum < 0) return Failure(HexErrorCaption, "'" + badField + "' is not a valid integer value");
        if (((sum + checksum) & 0xFF) != 0) return Failure(HexErrorCaption, HexCorruptText);

        if (type == 0x04 && count != 2) return Failure(HexErrorCaption, HexCorruptText);
        if (type == 0x04) {
            upper = data[1];
        } else if (type == 0x00) {
            // A record may run on past a 64 KB boundary, but never past the 24-bit code space.
            if (upper * 0x10000 + address + count > MaxCodeImageSize)
                return Failure(HexErrorCaption, HexCorruptText);
            for (int i = 0; i < count; ++i) {
                const uint32_t at = upper * 0x10000 + address + i;
                if (at >= image.size()) image.resize((at & ~0xFFu) + 0x100);
                image[at] = data[i];
            }
        } else if (type == 0x01) {
            // The end record ends the reading: whatever follows (blank lines, a signature) is not read.
            endRecordSeen = true;
            break;
        }
    }
    // An image without its end record was cut short.
    if (!endRecordSeen) return Failure(HexErrorCaption, HexCorruptText);
    return {};
}

ImageReadResult ReadBinImage(const std::string &path, PrgMemType &image) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return OpenFailure(path, ProgramErrorCaption);
    const std::streamoff length = in.tellg();
    if (length < 0) return OpenFailure(path, ProgramErrorCaption);
    if (static_cast<std::size_t>(length) > MaxCodeImageSize)
        return Failure(ProgramErrorCaption,
                       "The program file \"" + path + "\" is larger than the code memory.");

    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    in.seekg(0);
    if (length > 0 && !in.read(reinterpret_cast<char *>(bytes.data()), length))
        return Failure(ProgramErrorCaption, "Cannot read file \"" + path + "\".");

    image.clear();
    if (!bytes.empty()) {
        image.resize((bytes.size() + 1023) / 1024 * 1024);
        std::copy(bytes.begin(), bytes.end(), image.begin());
    }
    return {};
}
