#pragma once
// Pipes to a simulated board process (qlbsim) over a Unix SOCK_SEQPACKET socket, which keeps the
// one-write-one-transfer boundaries of USB.
//
// Messages, PC to board: [1, data] a PIPE01 write; [2, data] a PIPE02 write; [0] a PIPE00 read;
// [3] hello. Board to PC: [0, data] the read's transfer (data may be empty); [3, flags] the hello's
// answer (bit 0: PIPE02 present). Reads are answered at once, so a read returns promptly.

#include "board/pipes.h"

namespace board {

inline constexpr uint8_t kSockRead = 0, kSockPipe1 = 1, kSockPipe2 = 2, kSockHello = 3;

class SocketPipes : public BoardPipes {
  public:
    explicit SocketPipes(std::string path, int replyWaitMs = 2000)
        : path_(std::move(path)), replyWaitMs_(replyWaitMs) {}
    ~SocketPipes() override { close(); }

    bool open() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool hasPipe2() const override { return fd_ >= 0 && pipe2_; }
    size_t writePipe1(std::span<const uint8_t> data) override { return write(kSockPipe1, data); }
    size_t writePipe2(std::span<const uint8_t> data) override;
    size_t readPipe0(std::span<uint8_t> buffer) override;
    void close() override;

  private:
    size_t write(uint8_t op, std::span<const uint8_t> data);
    // One message from the board within the wait; its length, or -1 when the board is gone or silent.
    long receive(std::span<uint8_t> buffer);

    std::string path_;
    int replyWaitMs_;
    int fd_ = -1;
    bool pipe2_ = false;
};

} // namespace board
