/*
 * Builds the serial request frames; each data byte goes out as SER_DATA followed by the byte
 * itself.
 */
#include "app/link/Rs232Frames.h"

namespace rs232 {

uint8_t ClockDivider(uint16_t clkFreq) {
    if (clkFreq >= 256) return 255; // the eight-bit wrap would give the fastest setting
    // A clkFreq of 0 wraps to 255 here. 1 gives 0, which is turned into 1, and 24 gives 23.
    const uint8_t d = uint8_t(clkFreq - 1);
    return d == 0 ? 1 : d;
}

Frame &Frame::fetches(size_t n, uint8_t fetch, size_t sends) {
    for (size_t i = 0; i < n; ++i) {
        bytes.push_back(fetch);
        bytes.insert(bytes.end(), sends, SER_SEND);
    }
    return *this;
}

Bytes CodeWriteFrame(std::span<const uint8_t> image, uint32_t a, size_t groups) {
    const auto at = [&](uint64_t address) { return address < image.size() ? image[address] : kCodeFiller; };
    Frame f;
    f.space(SPACE_CODE).address24(a);
    for (size_t k = 0; k < groups; ++k) {
        const uint64_t w = uint64_t(a) + 4 * k;
        // Each word goes out highest address first and is followed by SER_WRITE4. For a = 0x100,
        // the first group sends the bytes at 0x103, 0x102, 0x101 and 0x100.
        f.data(at(w + 3)).data(at(w + 2)).data(at(w + 1)).data(at(w)).cmd(SER_WRITE4);
    }
    f.cmd(SER_STATUS).cmd(SER_SEND);
    return f.bytes;
}

Bytes CodeReadFrame(uint32_t a, size_t count, bool perByte) {
    Frame f = BlockHead(SPACE_CODE, a);
    if (perByte)
        f.fetches(count, SER_FETCH, 1);
    else
        f.fetches((count + 3) / 4, SER_FETCH4, 4);
    return f.bytes;
}

Frame BlockHead(uint8_t space, uint32_t a) {
    Frame f;
    f.space(space);
    if (space == SPACE_IDM || space == SPACE_SFR)
        f.address8(uint8_t(a));
    else
        f.address24(a & 0xFFFFFF);
    return f;
}

} // namespace rs232
