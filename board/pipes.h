#pragma once
// The three byte pipes of the QLB board: PIPE00 (replies, board to PC), PIPE01 (requests, and block data of
// older firmware) and PIPE02 (block data of firmware 3.05 and later). One write is one transfer; one read
// returns the bytes of one transfer. The pipes know nothing of commands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace board {

class BoardPipes {
  public:
    virtual ~BoardPipes() = default;

    // Finds the board and opens its pipes; false when there is no board. On an open object: true,
    // nothing changes.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // PIPE02 may be missing while the other two work; block writes of current firmware then fail.
    virtual bool hasPipe2() const = 0;

    // One transfer each; the number of bytes written (fewer, or 0, on failure).
    virtual size_t writePipe1(std::span<const uint8_t> data) = 0;
    virtual size_t writePipe2(std::span<const uint8_t> data) = 0;
    // One transfer of at most buffer.size() bytes; 0 when nothing came. Returns promptly: the link
    // polls it in a loop.
    virtual size_t readPipe0(std::span<uint8_t> buffer) = 0;

    // Closes every pipe; harmless when closed. The object can be opened again.
    virtual void close() = 0;

    // Why the last open failed (empty when it did not): for logs and message details.
    const std::string &openError() const { return openError_; }

  protected:
    std::string openError_;
};

// How the USB transport recognises the board.
struct UsbMatch {
    std::string product;              // the product string, compared exactly (case-sensitive)
    std::optional<uint16_t> vendor{}; // with productId: take that device whatever its product string
    std::optional<uint16_t> productId{};
};

// "vvvv:pppp" (hexadecimal) as vendor and product id; false when the text is not of that form.
bool ParseUsbId(const std::string &text, UsbMatch &match);

} // namespace board
