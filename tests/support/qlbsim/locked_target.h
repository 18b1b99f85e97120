/*
 * Forwards every BoardTarget call to a wrapped target while holding one mutex, so calls from
 * different threads run one at a time. The lock covers each call alone. A sequence such as pc()
 * followed by readCode(pc) can interleave with the other thread's calls between the two.
 */
#pragma once
// One board target shared by the USB and the serial side of qlbsim, each served by its own thread:
// every access takes one lock.

#include "tests/support/qlbsim/board_target.h"

#include <mutex>

namespace qlbsim {

class LockedTarget : public BoardTarget {
    using Guard = std::lock_guard<std::mutex>;

  public:
    // Only a reference is kept, so the wrapped target must outlive this wrapper and must be
    // reached only through it while both threads run.
    explicit LockedTarget(BoardTarget &inner) : inner_(inner) {}
    void reset() override {
        Guard g(mutex_);
        inner_.reset();
    }
    uint8_t readCode(uint32_t a) override {
        Guard g(mutex_);
        return inner_.readCode(a);
    }
    void writeCode(uint32_t a, uint8_t v) override {
        Guard g(mutex_);
        inner_.writeCode(a, v);
    }
    uint8_t readIdm(uint8_t a) override {
        Guard g(mutex_);
        return inner_.readIdm(a);
    }
    void writeIdm(uint8_t a, uint8_t v) override {
        Guard g(mutex_);
        inner_.writeIdm(a, v);
    }
    uint8_t readSfr(uint8_t a) override {
        Guard g(mutex_);
        return inner_.readSfr(a);
    }
    void writeSfr(uint8_t a, uint8_t v) override {
        Guard g(mutex_);
        inner_.writeSfr(a, v);
    }
    uint8_t readXdm(uint32_t a) override {
        Guard g(mutex_);
        return inner_.readXdm(a);
    }
    void writeXdm(uint32_t a, uint8_t v) override {
        Guard g(mutex_);
        inner_.writeXdm(a, v);
    }
    uint32_t pc() override {
        Guard g(mutex_);
        return inner_.pc();
    }
    void setPc(uint32_t pc) override {
        Guard g(mutex_);
        inner_.setPc(pc);
    }
    void step() override {
        Guard g(mutex_);
        inner_.step();
    }
    bool accessed(Space s, uint32_t a, bool w) override {
        Guard g(mutex_);
        return inner_.accessed(s, a, w);
    }
    uint8_t readBankCode(unsigned bank, uint32_t a) override {
        Guard g(mutex_);
        return inner_.readBankCode(bank, a);
    }

  private:
    BoardTarget &inner_;
    // One mutex for all the methods, so a read on one side also waits for a step on the other.
    std::mutex mutex_;
};

} // namespace qlbsim
