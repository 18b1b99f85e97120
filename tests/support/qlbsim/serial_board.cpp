/*
 * Turns a byte-at-a-time serial debug protocol into USB requests on a QlbBoard. Each byte that
 * receive() takes either becomes data on a stack (data_), extends a 0x77-led board query or
 * resync, or runs a command. Commands pop their operands newest first, make one or more pipe
 * requests through usb(), and queue any answer bytes in fifo_. Each SEND byte then hands out one
 * queued byte through send(), which also applies the serial faults. Bytes that make no sense are
 * counted in errors_ rather than answered.
 */
#include "tests/support/qlbsim/serial_board.h"

#include <algorithm>
#include <array>

using namespace board;

namespace qlbsim {

namespace {

// The serial protocol's command bytes (the PC side's are in app/link, which qlbsim does not use).
enum : uint8_t {
    DATA = 0x00,
    SEND = 0x02,
    FETCH = 0x04,
    FETCH_SINGLE = 0x05,
    FETCH4 = 0x06,
    WRITE = 0x07,
    WRITE4 = 0x09,
    ADDRESS = 0x0A,
    READ_PC = 0x10,
    WRITE_PC = 0x11,
    RUN = 0x12,
    HALT = 0x13,
    STATUS = 0x14,
    IP_VERSION = 0x16,
    SET_CLOCK = 0x17,
    SPACE = 0x18,
    STEP = 0x1B,
    RESET = 0x1C,
    SET_BREAK = 0x1D,
    CLEAR_BREAK = 0x1E,
    BREAK_STATUS = 0x1F,
};
// The memory spaces that SPACE selects; ByteSpace treats IDM and SFR as spaces with 8-bit
// addresses.
enum : uint8_t { kIdm = 1, kXdm = 2, kCode = 4, kSfr = 8 };

const Bytes kBoardQuery{0x77, 0x15, 0x78, 0x15};
const Bytes kResync{0x77, 0x15, 0x77, 0x15, 0x5C};
// When the stack is full, the oldest byte is dropped, so pop() still sees the newest 64.
constexpr size_t kDataLimit = 64; // data bytes kept for the next command

// An empty `part` matches any `whole`.
bool Prefix(const Bytes &part, const Bytes &whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool ByteSpace(uint8_t space) {
    return space == kIdm || space == kSfr;
}

// The condition nibble of a record and back (1 read, 2 write, 4 read with data, 8 write with data).
uint8_t Condition(const HardBreakpoint &bp) {
    // A write condition wins over a read one; a breakpoint with neither condition gives 0. For
    // example, write with dataWrite gives 8.
    if (bp.write) return bp.dataWrite ? 8 : 2;
    if (bp.read) return bp.dataRead ? 4 : 1;
    return 0;
}

// Nibble 0, or any value other than 1, 2, 4 or 8, clears all four flags; CLEAR_BREAK relies on
// this.
void SetCondition(HardBreakpoint &bp, uint8_t nibble) {
    bp.read = nibble == 1 || nibble == 4;
    bp.write = nibble == 2 || nibble == 8;
    bp.dataRead = nibble == 4;
    bp.dataWrite = nibble == 8;
}

} // namespace

// Any width other than 3 becomes 2. This is the number of PC bytes that READ_PC and BREAK_STATUS
// queue.
SerialBoard::SerialBoard(QlbBoard &board, SerialFaults faults, unsigned pcWidth)
    : board_(board), faults_(std::move(faults)), pcWidth_(pcWidth == 3 ? 3 : 2) {}

std::vector<uint8_t> SerialBoard::start() {
    // A stray byte "after 0" replies comes before any reply. strayed_ keeps send() from adding a
    // second one.
    if (faults_.strayAfter && *faults_.strayAfter == 0 && !strayed_) {
        strayed_ = true;
        return {kSerialStray};
    }
    return {};
}

std::vector<uint8_t> SerialBoard::receive(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out;
    if (keep_) received_.insert(received_.end(), bytes.begin(), bytes.end());
    for (uint8_t b : bytes)
        byte(b, out);
    return out;
}

void SerialBoard::byte(uint8_t b, std::vector<uint8_t> &out) {
    // The byte after DATA is data whatever its value, even 0x77 or a command code.
    if (dataNext_) {
        dataNext_ = false;
        if (data_.size() >= kDataLimit) data_.erase(data_.begin());
        data_.push_back(b);
        return;
    }
    // Once a 0x77 starts a sequence, each later byte joins pending_ until the sequence matches or
    // diverges.
    if (!pending_.empty() || b == 0x77) {
        pending_.push_back(b);
        if (pending_ == kBoardQuery) {
            pending_.clear();
            // Identify reply bytes 4..7 are the firmware's four characters, and a missing byte
            // becomes 0.
            const Bytes id = usb(IdentifyRequest({}));
            // Two bytes of no meaning, then the firmware's four characters.
            const Bytes reply{'Q',
                              'L',
                              id.size() > 4 ? id[4] : uint8_t(0),
                              id.size() > 5 ? id[5] : uint8_t(0),
                              id.size() > 6 ? id[6] : uint8_t(0),
                              id.size() > 7 ? id[7] : uint8_t(0)};
            // Each byte is queued and sent at once, so the query is answered without SEND bytes,
            // and send()'s faults apply to each of the six.
            for (uint8_t r : reply) {
                fifo_.push_back(r);
                send(out);
            }
            return;
        }
        // A resync drops the stacked data and every queued byte not yet sent.
        if (pending_ == kResync) {
            pending_.clear();
            data_.clear();
            fifo_.clear();
            fifoHead_ = 0;
            return;
        }
        // A sequence that still matches the start of either one waits for more bytes; both share
        // the prefix 77 15.
        if (Prefix(pending_, kBoardQuery) || Prefix(pending_, kResync)) return;
        ++errors_;
        pending_.clear();
        // On a mismatch the diverging byte is lost unless it is 0x77, which starts a new sequence.
        // It is never run as a command.
        if (b == 0x77) pending_.push_back(b);
        return;
    }
    if (b == DATA) {
        dataNext_ = true;
    } else if (b >= 0x80) { // a bare SFR address
        if (data_.size() >= kDataLimit) data_.erase(data_.begin());
        data_.push_back(b);
    } else if (b == SEND) {
        send(out);
    } else {
        command(b);
    }
}

uint8_t SerialBoard::pop() {
    // On underflow the command goes on with operand 0 and an error is counted.
    if (data_.empty()) {
        ++errors_;
        return 0;
    }
    const uint8_t b = data_.back();
    data_.pop_back();
    return b;
}

// Each request is followed by exactly one PIPE00 read. Callers use only the bytes they need and
// pad a short reply with zeros.
Bytes SerialBoard::usb(const Bytes &request) {
    board_.onPipe1(request);
    std::array<uint8_t, kMaxTransfer> buffer;
    const size_t n = board_.readPipe0(buffer);
    return Bytes(buffer.begin(), buffer.begin() + n);
}

void SerialBoard::fetch(size_t count, bool advance) {
    const uint32_t mask = ByteSpace(space_) ? 0xFF : 0xFFFFFF;
    const Command cmd = space_ == kIdm   ? CMD_READ_DATA
                        : space_ == kSfr ? CMD_READ_SFR
                        : space_ == kXdm ? CMD_READ_XDATA
                                         : CMD_READ_CODE;
    // One board request for the run of bytes, unless it wraps at the end of a space.
    const bool whole = (address_ & mask) + count - 1 <= mask;
    for (size_t i = 0; i < count;) {
        const uint32_t a = (address_ + (advance ? uint32_t(i) : 0)) & mask;
        const size_t n = whole ? count : 1;
        const Bytes r = usb(ReadRequest(cmd, a, uint8_t(n)));
        for (size_t j = 0; j < n; ++j)
            fifo_.push_back(j < r.size() ? r[j] : 0);
        i += n;
    }
    // FETCH and FETCH4 move the address on, wrapping within the space; FETCH_SINGLE leaves it
    // where it was.
    if (advance) address_ = (address_ + uint32_t(count)) & mask;
}

void SerialBoard::send(std::vector<uint8_t> &out) {
    if (fifoHead_ >= fifo_.size()) { // nothing fetched: a frame the board did not understand
        ++errors_;
        return;
    }
    const uint8_t b = fifo_[fifoHead_++];
    // The queue is emptied once fully consumed, so it does not grow across commands.
    if (fifoHead_ == fifo_.size()) fifo_.clear(), fifoHead_ = 0;
    // sent_ counts every byte handed out, including silenced and dropped ones, so the fault
    // numbers count from 1 over all of them. A silenced or dropped byte also skips the stray
    // check.
    const unsigned n = ++sent_;
    if (faults_.silentAfter && n > *faults_.silentAfter) return;
    if (faults_.dropByte && !dropped_ && n == *faults_.dropByte) {
        dropped_ = true;
        return;
    }
    out.push_back(b);
    if (faults_.strayAfter && !strayed_ && n == *faults_.strayAfter) {
        strayed_ = true;
        out.push_back(kSerialStray);
    }
}

void SerialBoard::command(uint8_t c) {
    switch (c) {
    case FETCH:
        fetch(1, true);
        break;
    case FETCH_SINGLE:
        fetch(1, false);
        break;
    case FETCH4:
        fetch(4, true);
        break;
    case WRITE:
    case WRITE4: {
        // WRITE4's data came as image[a + 3], [a + 2], [a + 1], [a]: the newest is the lowest address.
        const size_t n = c == WRITE ? 1 : 4;
        Bytes bytes;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(pop());
        const Command cmd = space_ == kIdm   ? CMD_WRITE_DATA
                            : space_ == kSfr ? CMD_WRITE_SFR
                            : space_ == kXdm ? CMD_WRITE_XDATA
                                             : CMD_WRITE_CODE;
        usb(WriteRequest(cmd, address_, bytes));
        // WRITE leaves the address as it is, while WRITE4 moves it on by 4 within 24 bits.
        if (c == WRITE4) address_ = (address_ + 4) & 0xFFFFFF;
        break;
    }
    case ADDRESS:
        // A byte space takes one address byte. Other spaces take three, stacked hi, mid, lo; for
        // example, 01 23 45 gives 0x012345.
        if (ByteSpace(space_)) {
            address_ = pop();
        } else {
            const uint32_t lo = pop(), mid = pop(), hi = pop();
            address_ = hi << 16 | mid << 8 | lo;
        }
        break;
    case READ_PC: {
        const Bytes pc = usb(CommandRequest(CMD_READ_PC));
        for (unsigned i = 0; i < pcWidth_; ++i)
            fifo_.push_back(i < pc.size() ? pc[i] : 0);
        break;
    }
    case WRITE_PC: {
        // The new PC always takes three operand bytes, whatever pcWidth_ is.
        const uint32_t lo = pop(), mid = pop(), hi = pop();
        usb(WritePcRequest(hi << 16 | mid << 8 | lo));
        break;
    }
    case RUN:
        usb(CommandRequest(CMD_GO));
        break;
    case HALT:
        usb(CommandRequest(CMD_STOP));
        break;
    case STEP:
        usb(CommandRequest(CMD_STEP));
        break;
    case RESET:
        usb(CommandRequest(CMD_RESET_DEBUG));
        break;
    case STATUS: {
        const Bytes st = usb(CommandRequest(CMD_POLL));
        // Only the poll's first byte, the run state, is queued.
        fifo_.push_back(st.empty() ? 0 : st[0]);
        break;
    }
    case IP_VERSION:
        // With noIp nothing is queued, so a following SEND counts an error.
        if (!faults_.noIp) {
            const Bytes v = usb(CommandRequest(CMD_IP_VERSION));
            fifo_.push_back(v.empty() ? 0 : v[0]);
        }
        break;
    case SET_CLOCK:
        // The divider is only stored; no board request is made.
        divider_ = pop();
        break;
    case SPACE:
        space_ = pop();
        break;
    case SET_BREAK:
        setBreak();
        break;
    case CLEAR_BREAK: {
        // The board's current set is read, one kind is cleared, and the whole block is written
        // back, so the other kinds keep their settings. An unknown kind rewrites the set
        // unchanged.
        HardBreakpointSet set = board_.breakpoints();
        const uint8_t kind = pop(); // the breakpoint kinds: 1 code, 2 IDM, 4 XDM, 8 SFR
        if (kind == 1) set.pcEnabled = false;
        if (kind == 2) SetCondition(set.idm, 0);
        if (kind == 4) SetCondition(set.xdm, 0);
        if (kind == 8) SetCondition(set.sfr, 0);
        const auto block = HardBreakpointBlock(set);
        usb(Bytes(block.begin(), block.end()));
        break;
    }
    case BREAK_STATUS:
        breakStatus(pop());
        break;
    default:
        ++errors_;
    }
}

void SerialBoard::setBreak() {
    HardBreakpointSet set = board_.breakpoints();
    // The low nibble is the kind and the high nibble the condition. For IDM or SFR the data byte
    // pops before the address, so the client stacks the address first.
    const uint8_t m = pop(), kind = m & 0x0F, nibble = m >> 4;
    if (kind == 1) {
        const uint32_t lo = pop(), mid = pop(), hi = pop();
        set.pcEnabled = true;
        set.pcAddress = hi << 16 | mid << 8 | lo;
    } else if (kind == 2 || kind == 8) {
        HardBreakpoint &bp = kind == 2 ? set.idm : set.sfr;
        bp.data = pop();
        bp.address = pop();
        SetCondition(bp, nibble);
    } else if (kind == 4) {
        set.xdm.data = pop();
        const uint32_t lo = pop(), mid = pop(), hi = pop();
        set.xdm.address = hi << 16 | mid << 8 | lo;
        SetCondition(set.xdm, nibble);
    } else {
        ++errors_;
        return;
    }
    const auto block = HardBreakpointBlock(set);
    usb(Bytes(block.begin(), block.end()));
}

void SerialBoard::breakStatus(uint8_t kind) {
    // Queued layouts: the code kind gives an enable byte and then pcWidth_ address bytes, low
    // first. IDM and SFR give condition, data and address. XDM gives condition, data and a 24-bit
    // address, low first. An unknown kind queues nothing.
    const HardBreakpointSet set = board_.breakpoints();
    if (kind == 1) {
        fifo_.push_back(set.pcEnabled ? 1 : 0);
        for (unsigned i = 0; i < pcWidth_; ++i)
            fifo_.push_back(uint8_t(set.pcAddress >> (8 * i)));
    } else if (kind == 2 || kind == 8) {
        const HardBreakpoint &bp = kind == 2 ? set.idm : set.sfr;
        fifo_.insert(fifo_.end(), {Condition(bp), bp.data, uint8_t(bp.address)});
    } else if (kind == 4) {
        const HardBreakpoint &bp = set.xdm;
        fifo_.insert(fifo_.end(), {Condition(bp), bp.data, uint8_t(bp.address), uint8_t(bp.address >> 8),
                                   uint8_t(bp.address >> 16)});
    } else {
        ++errors_;
    }
}

} // namespace qlbsim
