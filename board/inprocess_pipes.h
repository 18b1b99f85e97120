#pragma once
// Pipes to a board living in the same process (the simulated board of the tests): every pipe operation
// is a direct call into the device side, serialised by a mutex.

#include "board/pipes.h"

#include <mutex>

namespace board {

// The board's end of the three pipes.
class DeviceSide {
  public:
    virtual ~DeviceSide() = default;
    virtual void onPipe1(std::span<const uint8_t> data) = 0;
    virtual void onPipe2(std::span<const uint8_t> data) = 0;
    // The next pending transfer (at most buffer.size() bytes), 0 when none is pending.
    virtual size_t readPipe0(std::span<uint8_t> buffer) = 0;
    // False once the board has dropped off the bus: opens fail, writes and reads move nothing.
    virtual bool attached() const { return true; }
    virtual bool hasPipe2() const { return true; }
};

class InProcessPipes : public BoardPipes {
  public:
    explicit InProcessPipes(DeviceSide &device) : device_(device) {}

    bool open() override;
    bool isOpen() const override;
    bool hasPipe2() const override;
    size_t writePipe1(std::span<const uint8_t> data) override;
    size_t writePipe2(std::span<const uint8_t> data) override;
    size_t readPipe0(std::span<uint8_t> buffer) override;
    void close() override;

  private:
    DeviceSide &device_;
    mutable std::mutex mutex_;
    bool open_ = false;
};

} // namespace board
