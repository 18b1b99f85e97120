#pragma once
// The record framing shared by OMF-51 and OMF2: a type byte, a little-endian 16-bit length L and L
// bytes, the last of which is a checksum (never tested).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/debuginfo/ByteCursor.h"
#include "platform/bounded_read.h"

enum class OmfFormat { Omf51, Omf2 };

// Largest object file read: the 16 MB image of a 24-bit core with its records, line numbers and symbols.
inline constexpr std::size_t MaxObjectFileSize = std::size_t(64) << 20;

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

// Memory space of a symbol's space byte; the reentrant-stack spaces only for a reader that keeps them.
// Bytes of no space read as CODE.
std::uint8_t OmfSymbolSpace(std::uint8_t b, OmfFormat format, bool withStacks);

// The type code of the base types both formats number alike (1 to 7 and 12); `other` for any other number.
std::uint8_t OmfBaseCode(std::uint32_t n, std::uint8_t other);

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

// The message of a file that is not an object file of the format or that is cut short.
platform::ReadReport OmfCorrupt(OmfFormat format);

// Reads an object file within the bound and hands its records to `handle` in file order. With
// `translatorFirst` a file that does not begin with a translator record is not walked. The report: the
// read error, or the format's message for a file over the bound, one that does not begin as required, or
// one whose last record is cut short.
platform::ReadReport WalkOmfFile(const std::string &path, OmfFormat format, bool translatorFirst,
                                 const std::function<void(OmfRecord &)> &handle);

// 0: not an object file (first byte not 0x70, empty, or not readable); 2: a leading translator record
// names OMF2; 1: OMF-51. Reads the first bytes of the file only.
std::uint8_t DetectOmfKind(const std::string &path);
