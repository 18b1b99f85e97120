#pragma once
// The simulated QLB's serial side: the byte protocol of the RS-232 link over a QlbBoard, whose USB
// requests do the work (memories, run control, breakpoints), so both sides behave as one board.
// Byte in, bytes out: the pty server and the in-process tests feed it alike.

#include "tests/support/qlbsim/qlb_board.h"

#include <optional>
#include <vector>

namespace qlbsim {

// Faults of the serial side, counted in reply bytes.
struct SerialFaults {
    std::optional<unsigned> dropByte;    // reply byte N (1-based) is not sent, once
    std::optional<unsigned> silentAfter; // nothing is sent after N reply bytes
    std::optional<unsigned> strayAfter;  // after N reply bytes one stray byte follows (0: at the start)
    bool noIp = false;                   // no byte for the IP version query
};

inline constexpr uint8_t kSerialStray = 0x5A;

class SerialBoard {
  public:
    explicit SerialBoard(QlbBoard &board, SerialFaults faults = {}, unsigned pcWidth = 2);

    // What the board sends before any request (the stray byte of --stray-after 0).
    std::vector<uint8_t> start();
    // Takes bytes from the PC; returns the bytes the board sends back.
    std::vector<uint8_t> receive(std::span<const uint8_t> bytes);

    void setFaults(const SerialFaults &faults) { faults_ = faults; }
    unsigned replyBytes() const { return sent_; }
    unsigned protocolErrors() const { return errors_; }
    // Fetched bytes no SER_SEND has asked for yet.
    size_t unsent() const { return fifo_.size() - fifoHead_; }
    uint8_t clockDivider() const { return divider_; }
    const std::vector<uint8_t> &received() const { return received_; }
    void keepReceived(bool on) { keep_ = on; }

  private:
    void byte(uint8_t b, std::vector<uint8_t> &out);
    void command(uint8_t c);
    void fetch(size_t count, bool advance);
    void send(std::vector<uint8_t> &out);
    board::Bytes usb(const board::Bytes &request);
    uint8_t pop(); // the last data byte (0 when none)
    void setBreak();
    void breakStatus(uint8_t kind);

    QlbBoard &board_;
    SerialFaults faults_;
    unsigned pcWidth_;

    std::vector<uint8_t> data_; // data bytes, newest last
    std::vector<uint8_t> fifo_; // fetched bytes waiting for SER_SEND
    size_t fifoHead_ = 0;
    std::vector<uint8_t> pending_; // a board sequence being matched
    bool dataNext_ = false;
    uint8_t space_ = 1;
    uint32_t address_ = 0;
    uint8_t divider_ = 0;

    unsigned sent_ = 0, errors_ = 0;
    bool dropped_ = false, strayed_ = false;
    bool keep_ = false;
    std::vector<uint8_t> received_;
};

} // namespace qlbsim
