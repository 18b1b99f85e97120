#pragma once
// The record framing shared by OMF-51 and OMF2: a type byte, a little-endian 16-bit length L and L
// bytes, the last of which is a checksum (never tested).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/debuginfo/ByteCursor.h"

struct OmfRecord {
    std::uint8_t Type = 0;
    std::size_t Start = 0;    // position of the type byte in the file
    std::uint16_t Length = 0; // L
    ByteCursor Content;       // the L - 1 bytes between the length and the checksum

    // The content byte at an offset counted from the record's type byte (content starts at offset 3);
    // 0 outside the content.
    std::uint8_t at(std::size_t offset) const { return offset < 3 ? 0 : Content.peek(offset - 3); }

    // A cursor over the content from an offset counted from the record's type byte (at least 3).
    ByteCursor from(std::size_t offset) const {
        ByteCursor c = Content;
        c.seek(offset - 3);
        return c;
    }
};

// Memory space of an OMF-51 pointer kind byte.
std::uint8_t Omf51PointerSpace(std::uint8_t kind);

// The source path of a translator record's content (the C51 or A51 source it was made from), or "".
std::string TranslatorPath(std::span<const std::uint8_t> content);

// Walks the records of a file. A record whose stated end lies past the end of the file is not
// handed out: the walk stops there and truncated() tells the reader.
class OmfRecordWalker {
  public:
    explicit OmfRecordWalker(std::span<const std::uint8_t> file) : file_(file) {}
    bool next(OmfRecord &record);
    bool truncated() const { return truncated_; }
    std::size_t pos() const { return file_.pos(); }

  private:
    ByteCursor file_;
    bool truncated_ = false;
};
