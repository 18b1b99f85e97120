#pragma once
// A bounds-checked reader over a span of bytes, shared by every object-file reader.
//
// A read past the end never touches memory outside the span: it yields 0 (or an empty text), moves the
// position to the end and sets the truncated flag, so a reader can finish its loop and report once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ByteCursor {
  public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool truncated() const { return truncated_; }

    std::uint8_t u8();
    std::uint16_t le16();
    std::uint32_t le24();
    std::uint32_t le32();
    // A length byte followed by that many characters.
    std::string name();
    void skip(std::size_t n);
    // Moves to an absolute position; a position past the end ends at the end (and counts as truncated).
    void seek(std::size_t position);
    // The byte at an absolute position, 0 outside the span (no flag: used for look-ahead).
    std::uint8_t peek(std::size_t position) const { return position < bytes_.size() ? bytes_[position] : 0; }
    // A cursor over the next n bytes (fewer when the span ends first, which sets the flag here); this
    // cursor moves past them.
    ByteCursor take(std::size_t n);
    std::span<const std::uint8_t> bytes() const { return bytes_; }

  private:
    bool need(std::size_t n);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool truncated_ = false;
};
