#pragma once
// The byte protocol of the QLB's serial side: the command bytes, the board sequences and the request
// frames of every operation, byte for byte. Pure functions: the link sends what they build.

#include <cstdint>
#include <span>
#include <vector>

namespace rs232 {

using Bytes = std::vector<uint8_t>;

enum : uint8_t {
    SER_DATA = 0x00,
    SER_SEND = 0x02,
    SER_FETCH = 0x04,
    SER_FETCH_SINGLE = 0x05,
    SER_FETCH4 = 0x06,
    SER_WRITE = 0x07,
    SER_WRITE4 = 0x09,
    SER_ADDRESS = 0x0A,
    SER_READ_PC = 0x10,
    SER_WRITE_PC = 0x11,
    SER_RUN = 0x12,
    SER_HALT = 0x13,
    SER_STATUS = 0x14,
    SER_IP_VERSION = 0x16,
    SER_SET_CLOCK = 0x17,
    SER_SPACE = 0x18,
    SER_STEP = 0x1B,
    SER_RESET = 0x1C,
    SER_SET_BREAK = 0x1D,
    SER_CLEAR_BREAK = 0x1E,
    SER_BREAK_STATUS = 0x1F,
};

// Memory spaces, which are also the breakpoint kinds.
enum Space : uint8_t { SPACE_IDM = 1, SPACE_XDM = 2, SPACE_CODE = 4, SPACE_SFR = 8 };
enum BreakKind : uint8_t { BREAK_CODE = 1, BREAK_IDM = 2, BREAK_XDM = 4, BREAK_SFR = 8 };

inline const Bytes SER_BOARD_QUERY{0x77, 0x15, 0x78, 0x15};
inline const Bytes SER_RESYNC{0x77, 0x15, 0x77, 0x15, 0x5C};
inline constexpr size_t kBoardQueryReply = 6;

// Code moves in frames of this many bytes (128 in per-byte mode).
inline constexpr uint32_t kCodeFrameBytes = 512;
inline constexpr uint32_t kCodeFrameBytesPerByte = 128;
// Bytes a write frame takes from beyond the image.
inline constexpr uint8_t kCodeFiller = 0xFF;

// The link clock divider sent after a resynchronisation: ClkFreq - 1 in eight bits, 1 for 0, and the
// slowest setting 255 for 0 MHz and for 256 MHz or more.
uint8_t ClockDivider(uint16_t clkFreq);

// A frame under construction.
class Frame {
  public:
    Frame &cmd(uint8_t c) {
        bytes.push_back(c);
        return *this;
    }
    Frame &data(uint8_t d) {
        bytes.push_back(SER_DATA);
        bytes.push_back(d);
        return *this;
    }
    // Three data bytes, bits 23..16 first.
    Frame &data24(uint32_t a) { return data(uint8_t(a >> 16)).data(uint8_t(a >> 8)).data(uint8_t(a)); }
    Frame &space(uint8_t s) { return data(s).cmd(SER_SPACE); }
    Frame &address8(uint8_t a) { return data(a).cmd(SER_ADDRESS); }
    Frame &address24(uint32_t a) { return data24(a).cmd(SER_ADDRESS); }
    // `n` times a fetch command followed by `sends` SER_SEND.
    Frame &fetches(size_t n, uint8_t fetch, size_t sends);
    Bytes bytes;
};

// The write frame of `groups` 4-byte words of `image` from a (bytes past the image are the filler),
// ending with the status request; one reply byte.
Bytes CodeWriteFrame(std::span<const uint8_t> image, uint32_t a, size_t groups);
// The read frame of code from a: `count` bytes (per-byte mode) or `count` / 4 words rounded up.
Bytes CodeReadFrame(uint32_t a, size_t count, bool perByte);
// The head of a block read: space and address (one address byte for IDM and SFR).
Frame BlockHead(uint8_t space, uint32_t a);

} // namespace rs232
