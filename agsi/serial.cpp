#include "agsi/serial.h"

#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/resetwrites.h"
#include "agsi/sfr.h"
#include "agsi/vtr.h"

namespace agsi {

using namespace sfr;

namespace {

constexpr int QueueSize = 100;

struct Channel {
    // Which registers, pulse lines and doubling bit the channel has.
    uint32_t scon, sbuf;
    Vtr in, out, pulses;
    uint8_t smod; // its PCON bit
    HostTimer timer;
    bool firstChannel;

    bool txBusy = false;
    uint8_t txByte = 0;
    uint32_t txTicks = 0;
    uint32_t queue[QueueSize] = {};
    int queued = 0;
    uint32_t rxTicks = 0;
    bool half = false; // every second timer 1 pulse counts (one flag serves both directions)
    // Mode 2: its clock, and the control register and doubling bit as its last step left them: the time up
    // to the next step counts under these (under the ones read now, a channel just switched to mode 2
    // would count the time before the switch as frame ticks).
    ModelClock clock{};
    uint8_t lastScon = 0, lastPcon = 0;
    bool busy = false;
    bool watchesOn = true; // the channel's own writes of its buffer and byte-in registers pass unseen
};

Channel Uart0{SCON0, SBUF0, Vtr::S0IN, Vtr::S0OUT, Vtr::UART0_OV, 0x80, HostTimer::Uart0, true};
Channel Uart1{SCON1, SBUF1, Vtr::S1IN, Vtr::S1OUT, Vtr::UART1_OV, 0x40, HostTimer::Uart1, false};

uint32_t FrameTicks(uint8_t scon) {
    return (scon >> 6) == 1 ? 160 : 176; // 16 ticks for each of 10 or 11 bits
}

void TransmitTick(Channel &ch, uint8_t &scon) {
    if (++ch.txTicks < FrameTicks(scon)) return;
    ch.txTicks = 0;
    scon |= 0x02;
    ch.txBusy = false;
    WriteVtr(ch.out, ch.txByte);
}

// An overrun overwrites the buffer: RI set does not hold the byte back.
void ReceiveTick(Channel &ch, uint8_t &scon) {
    if (++ch.rxTicks < FrameTicks(scon)) return;
    ch.rxTicks = 0;
    {
        ScopedClear own(ch.watchesOn);
        WriteSfr(ch.sbuf, ch.queue[0]);
    }
    --ch.queued;
    for (int i = 0; i < ch.queued; ++i)
        ch.queue[i] = ch.queue[i + 1];
    scon |= 0x01;
}

bool ReceivePending(const Channel &ch, uint8_t scon) {
    return (scon & 0x10) && ch.queued > 0;
}

// A pulse is a tick for both directions: on channel 0 every timer 2 pulse (value 2), on either channel
// every pulse with the doubling bit, else every second one.
void OverflowWatch(Channel &ch) {
    if (OptionH) return;
    const uint8_t scon = ReadSfr(ch.scon), pcon = ReadSfr(PCON);
    bool counts = (ch.firstChannel && (ReadVtr(ch.pulses) & 2)) || (pcon & ch.smod);
    if (!counts) {
        counts = ch.half;
        ch.half = !ch.half;
    }
    const int mode = scon >> 6;
    if (mode != 1 && mode != 3) return;
    uint8_t updated = scon;
    if (ch.txBusy && counts) TransmitTick(ch, updated);
    if (ReceivePending(ch, updated) && counts) ReceiveTick(ch, updated);
    WriteSfrIfChanged(ch.scon, updated, scon);
}

// Whether a pulse can still tick the channel: in mode 1 or 3 with a frame to send or a value to receive.
bool PulseCanTick(const Channel &ch) {
    if (OptionH) return false;
    const uint8_t scon = ReadSfr(ch.scon);
    const int mode = scon >> 6;
    return (mode == 1 || mode == 3) && (ch.txBusy || ReceivePending(ch, scon));
}

// `count` pulses of `value` that tick nothing: as many runs of the overflow watch, which turn only the
// halving flag.
void PassPulses(Channel &ch, uint32_t value, uint64_t count) {
    if (OptionH || count == 0) return;
    const bool counts = (ch.firstChannel && (value & 2)) || (ReadSfr(PCON) & ch.smod);
    if (!counts && (count & 1)) ch.half = !ch.half;
}

// Mode 2: ticks of 4 clock periods (2 with the doubling bit), counted under the mode and doubling bit of
// the last step. A frame is 176 ticks.
void ModeTwoStep(Channel &ch) {
    if (OptionH || ch.busy || ResetInProgress) return;
    ScopedSet busy(ch.busy);
    const uint8_t scon = ReadSfr(ch.scon), pcon = ReadSfr(PCON);
    uint64_t ticks = ch.clock.Take(ch.lastPcon & ch.smod ? 2 : 4);
    uint8_t updated = scon;
    if ((ch.lastScon >> 6) == 2)
        // Ticks with nothing to send or receive change nothing, so a long gap costs at most a frame per
        // value.
        for (; ticks > 0 && (ch.txBusy || ReceivePending(ch, ch.lastScon)); --ticks) {
            if (ch.txBusy) TransmitTick(ch, updated);
            if (ReceivePending(ch, ch.lastScon)) ReceiveTick(ch, updated);
        }
    WriteSfrIfChanged(ch.scon, updated, scon);
    ch.lastScon = updated;
    ch.lastPcon = pcon;
    // The host timer counts the frame in host states: 11 bits of 64 (32) periods.
    if ((updated >> 6) == 2)
        ArmPeriods(ch.timer, pcon & ch.smod ? 11 * 32 : 11 * 64);
    else
        ArmIdle(ch.timer);
}

// Mode 0 is not simulated: the byte stays pending and TI is never set.
void BufferWriteWatch(Channel &ch) {
    if (!ch.watchesOn || OptionH) return;
    const bool modeTwo = (ReadSfr(ch.scon) >> 6) == 2;
    if (modeTwo) ModeTwoStep(ch); // the time before the write is no part of the frame
    ch.txByte = ReadSfr(ch.sbuf);
    if (modeTwo && !ch.txBusy) {
        ch.txTicks = 0;
        ch.clock.remainder = 0;
    }
    ch.txBusy = true;
}

// A value that finds the queue full is dropped.
void ByteInWatch(Channel &ch) {
    if (!ch.watchesOn) return;
    ScopedClear own(ch.watchesOn);
    const uint32_t value = ReadVtr(ch.in);
    if (ch.queued < QueueSize) ch.queue[ch.queued++] = value;
    WriteVtr(ch.in, 0xFFFF);
}

void StateReset(Channel &ch) {
    ch.queued = 0;
    ch.txTicks = ch.rxTicks = 0;
    ch.half = false;
    ch.txByte = 0;
    ch.txBusy = false;
    ch.clock.Reset();
    ch.lastScon = ch.lastPcon = 0;
    ArmIdle(ch.timer);
}

} // namespace

void SendOverflowPulses(uint64_t count, uint32_t value, void (*pulse)()) {
    constexpr uint64_t written = 65536;
    const bool toBoth = !(value & 2);
    const auto canTick = [&] { return PulseCanTick(Uart0) || (toBoth && PulseCanTick(Uart1)); };
    for (uint64_t sent = 0; count > 0 && (sent < written || canTick()); ++sent, --count)
        pulse();
    PassPulses(Uart0, value, count);
    if (toBoth) PassPulses(Uart1, value, count);
}

void Sbuf0WriteWatch() {
    BufferWriteWatch(Uart0);
}
void S0InWatch() {
    ByteInWatch(Uart0);
}
void Uart0OverflowWatch() {
    OverflowWatch(Uart0);
}
void Uart0TimerCallback() {
    ModeTwoStep(Uart0);
}
void Sbuf1WriteWatch() {
    BufferWriteWatch(Uart1);
}
void S1InWatch() {
    ByteInWatch(Uart1);
}
void Uart1OverflowWatch() {
    OverflowWatch(Uart1);
}
void Uart1TimerCallback() {
    ModeTwoStep(Uart1);
}
void Uart0WatchesOff() {
    Uart0.watchesOn = false;
}
void Uart0WatchesOn() {
    Uart0.watchesOn = true;
}
void Uart0StateReset() {
    StateReset(Uart0);
}
void Uart1WatchesOff() {
    Uart1.watchesOn = false;
}
void Uart1WatchesOn() {
    Uart1.watchesOn = true;
}
void Uart1StateReset() {
    StateReset(Uart1);
}

} // namespace agsi
