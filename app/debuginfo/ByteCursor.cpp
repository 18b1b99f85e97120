/*
 * Each read first asks need() for its bytes. A short span turns the read into a zero result and
 * moves the position to the end, so every later read fails as well until seek moves back.
 */
#include "app/debuginfo/ByteCursor.h"

bool ByteCursor::need(std::size_t n) {
    if (n <= remaining()) return true;
    pos_ = bytes_.size();
    truncated_ = true;
    return false;
}

std::uint8_t ByteCursor::u8() {
    if (!need(1)) return 0;
    return bytes_[pos_++];
}

std::uint16_t ByteCursor::le16() {
    if (!need(2)) return 0;
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    std::uint16_t v = bytes_[pos_] | (bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::uint32_t ByteCursor::le24() {
    if (!need(3)) return 0;
    std::uint32_t v = bytes_[pos_] | (bytes_[pos_ + 1] << 8) | (std::uint32_t(bytes_[pos_ + 2]) << 16);
    pos_ += 3;
    return v;
}

std::uint32_t ByteCursor::le32() {
    if (!need(4)) return 0;
    std::uint32_t v = bytes_[pos_] | (bytes_[pos_ + 1] << 8) | (std::uint32_t(bytes_[pos_ + 2]) << 16) |
                      (std::uint32_t(bytes_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

std::string ByteCursor::name() {
    std::size_t n = u8();
    // A length byte that runs past the end gives an empty text and leaves the cursor at the end.
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char *>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
}

void ByteCursor::skip(std::size_t n) {
    if (need(n)) pos_ += n;
}

void ByteCursor::seek(std::size_t position) {
    if (position > bytes_.size()) {
        pos_ = bytes_.size();
        truncated_ = true;
    } else {
        pos_ = position;
    }
}

ByteCursor ByteCursor::take(std::size_t n) {
    // With 5 bytes left, take(8) gives a 5-byte cursor and moves this one to its end.
    std::size_t avail = n <= remaining() ? n : remaining();
    ByteCursor sub(bytes_.subspan(pos_, avail));
    pos_ += avail;
    if (avail < n) truncated_ = true;
    return sub;
}
