/*
 * Plays the board's side of the USB protocol over a BoardTarget. Requests arrive on pipe 1, and
 * block-write data arrive on pipe 2 or, after a 7-byte header, on pipe 1. Replies are queued and
 * handed out one per pipe-0 read. Each public method takes mutex_, and the private helpers expect
 * it held. The program runs only when polled: while running, each request or pipe-0 read steps up
 * to stepsPerPoll instructions. Code-bus accesses may hit a flash chip mapped at flashBase,
 * subject to the ROM range and an optional gate SFR bit. Faults inject silence, disconnection,
 * short and stray replies.
 */
#include "tests/support/qlbsim/qlb_board.h"

#include <algorithm>
#include <cstdio>

using namespace board;

namespace qlbsim {

namespace {

// Big-endian 3-byte address starting at r[at]: bytes 01 20 00 give 0x012000. Callers check the
// length first, through need() or an exact header size.
uint32_t A3(std::span<const uint8_t> r, size_t at) {
    return uint32_t(r[at]) << 16 | uint32_t(r[at + 1]) << 8 | r[at + 2];
}

// The four commands that never answer. The no-IP path uses this so it replies only where a reply
// is expected.
bool HasReply(uint8_t cmd) {
    return cmd != CMD_WRITE_CODE && cmd != CMD_WRITE_CODE_BLOCK && cmd != CMD_FLASH_CONTROL &&
           cmd != CMD_STREAM_END;
}

} // namespace

QlbBoard::QlbBoard(BoardTarget &target, BoardConfig config, Faults faults)
    : target_(target), config_(std::move(config)), faults_(std::move(faults)) {
    // The chip is built from the config here and again in setConfig, so replacing the config
    // starts a fresh chip.
    if (config_.flash) flash_.emplace(*config_.flash);
}

// ---- test access ----

void QlbBoard::setFaults(const Faults &faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

// With reads = 2, a held reply stays back for two more pipe-0 reads that return 0 bytes, and the
// third read delivers.
void QlbBoard::releaseHeld(unsigned reads) {
    std::lock_guard lock(mutex_);
    releaseAfter_ = reads;
}

bool QlbBoard::holdingReply() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

void QlbBoard::setConfig(const BoardConfig &config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    if (config_.flash)
        flash_.emplace(*config_.flash);
    else
        flash_.reset();
}

unsigned QlbBoard::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

unsigned QlbBoard::protocolErrors() const {
    std::lock_guard lock(mutex_);
    return protocolErrors_;
}

std::vector<Bytes> QlbBoard::requests() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

bool QlbBoard::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// advance() does nothing unless the program is running, so idling a halted board leaves it as it
// is.
void QlbBoard::idle(unsigned instructions) {
    std::lock_guard lock(mutex_);
    if (!detached_ && !silent_) advance(instructions);
}

HardBreakpointSet QlbBoard::breakpoints() const {
    std::lock_guard lock(mutex_);
    return breakpoints_;
}

uint8_t QlbBoard::codeRead(uint32_t address) {
    std::lock_guard lock(mutex_);
    return busRead(address);
}

void QlbBoard::codeWrite(uint32_t address, uint8_t value) {
    std::lock_guard lock(mutex_);
    busWrite(address, value);
}

bool QlbBoard::attached() const {
    std::lock_guard lock(mutex_);
    return !detached_;
}

// ---- the pipes ----

void QlbBoard::onPipe1(std::span<const uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (detached_) return;
    // A 7-byte block header leaves legacyRemaining_ bytes to come. Pipe-1 transfers are taken as
    // data until the count runs out.
    if (legacyRemaining_ > 0) { // data of an older block write, not requests
        size_t take = std::min<size_t>(legacyRemaining_, data.size());
        blockData(data.first(take));
        legacyRemaining_ -= static_cast<uint32_t>(take);
        // Bytes past the announced length in the same transfer are dropped, not parsed as a
        // request.
        if (take < data.size()) ++protocolErrors_;
        return;
    }
    request(data);
}

void QlbBoard::onPipe2(std::span<const uint8_t> data) {
    std::lock_guard lock(mutex_);
    // Pipe-2 data outside a 4-byte block header are only counted as an error.
    if (detached_ || silent_) return;
    if (!pipe2Block_) {
        ++protocolErrors_;
        return;
    }
    blockData(data);
}

// Works in this order: held reply, then running steps, then streamed code, then queued replies.
// Streaming yields only when no reply is queued.
size_t QlbBoard::readPipe0(std::span<uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (detached_ || silent_) return 0;
    if (holding_) {
        // Without releaseAfter_ the hold never ends. The post-decrement counts the empty reads
        // down.
        if (!releaseAfter_ || (*releaseAfter_)-- > 0) return 0;
        holding_ = false;
        releaseAfter_.reset();
    }
    // Each poll moves a running program on, which is how halts at breakpoints show up in later
    // POLL replies.
    if (running_) advance(config_.stepsPerPoll);
    if (pending_.empty() && streaming_) {
        // Each read makes streamChunk fresh bytes through busRead, so stream data can come from
        // the flash chip. The address wraps at 24 bits.
        size_t n = std::min(config_.streamChunk, buffer.size());
        for (size_t i = 0; i < n; ++i)
            buffer[i] = busRead(streamAddress_++ & 0xFFFFFF);
        return n;
    }
    if (pending_.empty()) return 0;
    Bytes next = std::move(pending_.front());
    pending_.pop_front();
    // A reply longer than the buffer is cut to the buffer's size, and the rest is discarded, not
    // kept for the next read.
    size_t n = std::min(next.size(), buffer.size());
    std::copy_n(next.begin(), n, buffer.begin()); // an empty reply has no storage at all
    return n;
}

// The shortBy fault cuts that many bytes off the end. A 4-byte reply with shortBy 1 goes out as 3
// bytes, and shortBy 4 or more queues an empty reply.
void QlbBoard::reply(Bytes bytes) {
    // Cut by erasing the tail: a resize would compile a growing path, which GCC 12 warns about.
    bytes.erase(bytes.end() - std::ptrdiff_t(std::min<std::size_t>(bytes.size(), faults_.shortBy)),
                bytes.end());
    queue(std::move(bytes));
}

void QlbBoard::queue(Bytes bytes) {
    // At kMaxPending the oldest reply is dropped. The first message appears when dropped_ is 1,
    // the next at 1001.
    if (pending_.size() >= kMaxPending) {
        pending_.pop_front();
        // Said once and then every thousandth time: a client that never reads must not flood the log.
        if (dropped_++ % 1000 == 0)
            std::fprintf(stderr, "qlbsim: %u unread replies dropped (the oldest first)\n", dropped_);
    }
    pending_.push_back(std::move(bytes));
}

// State byte first, then the PC low byte first: PC 0x012345 gives state, 45, 23, 01.
void QlbBoard::replyState() {
    uint32_t pc = target_.pc();
    reply({running_ ? uint8_t(RS_RUNNING) : haltState_, uint8_t(pc), uint8_t(pc >> 8), uint8_t(pc >> 16)});
}

// ---- requests ----

void QlbBoard::request(std::span<const uint8_t> r) {
    // An empty transfer is not counted as a request. Every other transfer is counted, even when
    // silent, so the fault thresholds keep counting.
    if (r.empty()) {
        ++protocolErrors_;
        return;
    }
    ++requests_;
    if (silent_) return;
    // The disconnect check comes first, so once both thresholds are passed the board detaches.
    // After that, all pipes ignore it.
    if (faults_.disconnectAfter && requests_ > *faults_.disconnectAfter) {
        detached_ = true;
        return;
    }
    if (faults_.silentAfter && requests_ > *faults_.silentAfter) {
        silent_ = true;
        return;
    }
    // Only kLogLimit requests are kept, with the oldest dropped first.
    if (log_.size() >= kLogLimit) log_.pop_front();
    log_.emplace_back(r.begin(), r.end());
    pipe2Block_ = false; // any request ends the PIPE02 data of a block write
    if (running_) advance(config_.stepsPerPoll);

    const uint8_t cmd = r[0];
    const size_t len = r.size();
    // Only request number ipSilentAt gets the no-IP answer. It takes the place of its normal
    // reply, and a command without a reply is skipped.
    if (faults_.ipSilentAt && requests_ == *faults_.ipSilentAt && HasReply(cmd)) {
        reply({kIpSilent});
    } else if ((!config_.ipPresent || (faults_.ipSilentFrom && requests_ >= *faults_.ipSilentFrom)) &&
               cmd != CMD_IDENTIFY) {
        // The board still frames what follows a block write's header: its data are taken as data (and
        // dropped, nothing writes them), never read as requests.
        if (cmd == CMD_WRITE_CODE_BLOCK) startBlock(r, false);
        if (HasReply(cmd)) reply({kIpSilent});
    } else {
        auto need = [&](size_t n) {
            if (len >= n) return true;
            ++protocolErrors_;
            return false;
        };
        switch (cmd) {
        // "TVN", a zero, then the first four version characters padded with zeros. "3.05" gives
        // '3','.','0','5', and longer versions are cut.
        case CMD_IDENTIFY: {
            Bytes out{'T', 'V', 'N', 0};
            for (size_t i = 0; i < 4; ++i)
                out.push_back(i < config_.version.size() ? config_.version[i] : 0);
            reply(out);
            break;
        }
        case CMD_RESET_DEBUG:
            resetDebug();
            reply({0x01, 0, 0, 0});
            break;
        case CMD_IP_VERSION:
            reply({config_.ipVersion.begin(), config_.ipVersion.end()});
            break;
        case CMD_GO:
            // Only a halted board sets skipPcBreak_, so GO can step off a breakpoint it stopped
            // at. GO while running changes nothing.
            if (!running_) running_ = true, skipPcBreak_ = true;
            reply({running_ ? uint8_t(RS_RUNNING) : haltState_});
            break;
        case CMD_STOP:
            halt(RS_HALTED);
            replyState();
            break;
        case CMD_STEP:
            // If the one step hit no break, the board is still running and is halted with the
            // plain halted state.
            running_ = true, skipPcBreak_ = true;
            stepOnce(); // halts with state 2 at a 0xA5 or a data breakpoint
            if (running_) halt(RS_HALTED);
            replyState();
            break;
        case CMD_POLL:
            // The hold is used once: the fault flag is cleared so later polls answer normally.
            if (faults_.holdPollReply) holding_ = true, faults_.holdPollReply = false;
            replyState();
            break;
        // The reply comes at once. The halt comes later, when a step finds the PC at runTo_.
        case CMD_RUN_TO:
            if (!need(4)) break;
            runTo_ = A3(r, 1);
            running_ = true, skipPcBreak_ = true;
            replyState();
            break;
        case CMD_WRITE_CODE:
            if (!need(5)) break;
            // r[4] bytes from r[5] on, stopping early if the transfer is shorter. No reply is
            // sent.
            for (size_t i = 0; i < r[4] && 5 + i < len; ++i)
                busWrite((A3(r, 1) + i) & 0xFFFFFF, r[5 + i]);
            break;
        case CMD_WRITE_DATA: {
            if (!need(3)) break;
            uint32_t last = r[1];
            // Writes stop at address 0xFF. With r[1] = 0xFE and count 4, it writes FE and FF and
            // replies with the byte read back at FF.
            for (size_t i = 0; i < r[2] && 3 + i < len && r[1] + i <= 0xFF; ++i)
                target_.writeIdm(uint8_t(last = r[1] + i), r[3 + i]);
            reply({target_.readIdm(uint8_t(last))});
            break;
        }
        case CMD_WRITE_SFR: {
            if (!need(3)) break;
            uint32_t last = r[1];
            bool systemReset = false;
            for (size_t i = 0; i < r[2] && 3 + i < len && r[1] + i <= 0xFF; ++i) {
                // Addresses below 0x80 are not SFRs and are skipped. They still take part in the
                // reset check below.
                if (r[1] + i >= 0x80) target_.writeSfr(uint8_t(last = r[1] + i), r[3 + i]);
                const auto &reset = config_.resetControl;
                // The reset fires when any byte written to the reset SFR has the reset bit set,
                // judged after the whole write.
                systemReset =
                    systemReset || (reset && r[1] + i == reset->first && (r[3 + i] >> reset->second & 1));
            }
            // A system reset resets the target and halts, and it sends no reply.
            if (systemReset) {
                target_.reset();
                halt(RS_HALTED);
                break;
            }
            // If no SFR address was written, the reply is 0.
            reply({last >= 0x80 ? target_.readSfr(uint8_t(last)) : uint8_t(0)});
            break;
        }
        case CMD_WRITE_XDATA: {
            if (!need(5)) break;
            uint32_t last = A3(r, 1);
            for (size_t i = 0; i < r[4] && 5 + i < len; ++i)
                target_.writeXdm(last = (A3(r, 1) + i) & 0xFFFFFF, r[5 + i]);
            reply({target_.readXdm(last)});
            break;
        }
        case CMD_READ_CODE:
        case CMD_READ_XDATA: {
            if (!need(5)) break;
            // Up to 255 bytes, with addresses wrapping at 24 bits. Code reads go through busRead,
            // so they see the flash chip.
            Bytes out(r[4]);
            for (size_t i = 0; i < out.size(); ++i) {
                uint32_t a = (A3(r, 1) + i) & 0xFFFFFF;
                out[i] = cmd == CMD_READ_CODE ? busRead(a) : target_.readXdm(a);
            }
            reply(out);
            break;
        }
        case CMD_READ_DATA:
        case CMD_READ_SFR: {
            if (!need(3)) break;
            Bytes out(r[2]);
            for (size_t i = 0; i < out.size(); ++i) {
                uint32_t a = r[1] + i;
                // Bytes past address 0xFF, and SFR reads below 0x80, stay 0 in the reply.
                if (a > 0xFF) continue; // past the end of the space: 0
                if (cmd == CMD_READ_DATA)
                    out[i] = target_.readIdm(uint8_t(a));
                else if (a >= 0x80)
                    out[i] = target_.readSfr(uint8_t(a));
            }
            reply(out);
            break;
        }
        // Both commands reply with the resulting PC, low byte first.
        case CMD_READ_PC:
        case CMD_WRITE_PC: {
            if (cmd == CMD_WRITE_PC) {
                if (!need(4)) break;
                target_.setPc(A3(r, 1));
            }
            uint32_t pc = target_.pc();
            reply({uint8_t(pc), uint8_t(pc >> 8), uint8_t(pc >> 16)});
            break;
        }
        // An undecodable block keeps the old breakpoints and still replies 0.
        case CMD_SET_BREAKPOINTS:
            if (auto set = DecodeHardBreakpointBlock(r))
                breakpoints_ = *set;
            else
                ++protocolErrors_;
            reply({0});
            break;
        case CMD_WRITE_CODE_BLOCK:
            startBlock(r, true);
            break;
        case CMD_FLASH_CONTROL:
            flashControl(r);
            break;
        case CMD_STREAM_CODE:
            if (!need(4)) break;
            // Starts a stream, so later pipe-0 reads return code bytes from this address on.
            streaming_ = true, streamAddress_ = A3(r, 1);
            break;
        case CMD_STREAM_END:
            streaming_ = false; // nothing undelivered is kept: chunks are made when read
            break;
        default:
            ++protocolErrors_;
        }
    }
    // The stray replies are queued after this request's own reply, strayCount copies in all. This
    // also happens on the no-IP path.
    if (faults_.strayAfter && requests_ == *faults_.strayAfter)
        for (unsigned i = 0; i < faults_.strayCount; ++i)
            queue(faults_.stray);
}

// The header size picks the framing. With 4 bytes the data follow on pipe 2 until the next
// request. With 7 bytes a 3-byte length at offset 4 counts data on pipe 1. written = false keeps
// the framing but drops the data.
void QlbBoard::startBlock(std::span<const uint8_t> header, bool written) {
    blockWritten_ = written;
    if (header.size() == 4) {
        blockAddress_ = A3(header, 1), pipe2Block_ = true;
    } else if (header.size() == 7) {
        blockAddress_ = A3(header, 1), legacyRemaining_ = A3(header, 4);
    } else {
        ++protocolErrors_;
    }
}

// Clears the run, breakpoint, stream and block-framing state. The fast-programming mode, flash
// contents and queued replies stay as they are.
void QlbBoard::resetDebug() {
    target_.reset();
    running_ = false;
    haltState_ = RS_HALTED;
    runTo_.reset();
    breakpoints_ = {};
    streaming_ = false;
    pipe2Block_ = false;
    legacyRemaining_ = 0;
}

// ---- code bus and fast programming ----

bool QlbBoard::chipAt(uint32_t address) {
    // The check comes before the subtraction, so the offset cannot wrap. With flashBase 0x8000 and
    // a 0x8000-byte chip, 0x7FFF goes to the target and 0x8000 is chip offset 0.
    if (!flash_ || address < config_.flashBase || address - config_.flashBase >= flash_->size()) return false;
    return !config_.flashGate || (target_.readSfr(config_.flashGate->first) >> config_.flashGate->second & 1);
}

uint8_t QlbBoard::busRead(uint32_t address) {
    if (chipAt(address)) return flash_->read(address - config_.flashBase);
    return target_.readCode(address);
}

void QlbBoard::busWrite(uint32_t address, uint8_t value) {
    // The ROM range is checked before the chip, so it also keeps writes off a flash chip that lies
    // inside it.
    if (config_.rom && address >= config_.rom->first && address < config_.rom->second) return;
    if (!chipAt(address)) {
        target_.writeCode(address, value);
        return;
    }
    flash_->write(address - config_.flashBase, value);
    // Once the chip has erased anything, the board goes silent to all further requests.
    if (faults_.silentAtErase && flash_->eraseCount() > 0) silent_ = true;
}

void QlbBoard::blockData(std::span<const uint8_t> data) {
    // The data of a block announced on the no-IP path are consumed here and dropped.
    if (!blockWritten_) return;
    for (uint8_t d : data)
        programByte(blockAddress_++ & 0xFFFFFF, d);
}

// Each mode wraps the data write in its own sequence. Intel writes the program command 0x40 to the
// same address first.
void QlbBoard::programByte(uint32_t address, uint8_t value) {
    switch (fastMode_) {
    // Off returns before finish(), so only the fast modes wait for the device.
    case FastMode::Off:
        busWrite(address, value);
        return;
    case FastMode::Intel:
        busWrite(address, 0x40);
        busWrite(address, value);
        break;
    case FastMode::Legacy:
        for (const LegacySetupEntry &e : legacySetup_)
            busWrite(e.address, e.data);
        busWrite(address, value);
        break;
    case FastMode::Script:
        runScript(head_);
        busWrite(address, value);
        runScript(tail_);
        break;
    }
    if (flash_) flash_->finish(); // the board waits for the device before the next byte
}

void QlbBoard::runScript(const std::vector<ScriptEntry> &entries) {
    // SFR entries with an address below 0x80 are skipped.
    for (const ScriptEntry &e : entries) {
        if (e.kind == ScriptEntry::BusWrite)
            busWrite(e.address, e.data);
        else if (e.address >= 0x80)
            target_.writeSfr(uint8_t(e.address), e.data);
    }
}

// The layouts are [cmd,0] for off, and [cmd,9] or [cmd,1,0x80] for Intel. [cmd,1|2,n] plus n
// 5-byte entries sets the head or tail script. [cmd,n] plus n entries of a 3-byte address and a
// data byte sets the legacy setup. The lengths must match exactly.
void QlbBoard::flashControl(std::span<const uint8_t> r) {
    const size_t len = r.size();
    if (len == 2 && r[1] == 0) {
        fastMode_ = FastMode::Off;
    } else if (len == 2 && r[1] == 9) {
        fastMode_ = FastMode::Intel;
    } else if (len == 3 && r[1] == 1 && r[2] == 0x80) {
        fastMode_ = FastMode::Intel;
    } else if (len >= 3 && (r[1] == 1 || r[1] == 2) && len == 3 + 5 * size_t(r[2])) {
        std::vector<ScriptEntry> entries;
        for (size_t i = 3; i < len; i += 5) {
            ScriptEntry e;
            e.kind = r[i] == ScriptEntry::SfrChange ? ScriptEntry::SfrChange : ScriptEntry::BusWrite;
            // An SFR entry takes its register from the last address byte. Entries of an unknown
            // kind count as errors but still run as bus writes.
            e.address = e.kind == ScriptEntry::BusWrite ? A3(r, i + 1) : r[i + 3];
            e.data = r[i + 4];
            if (r[i] != ScriptEntry::BusWrite && r[i] != ScriptEntry::SfrChange) ++protocolErrors_;
            entries.push_back(e);
        }
        (r[1] == 1 ? head_ : tail_) = std::move(entries);
        // An empty list clears that half of the script. When both halves are empty, fast
        // programming turns off.
        fastMode_ = head_.empty() && tail_.empty() ? FastMode::Off : FastMode::Script;
    } else if (len >= 2 && r[1] > 0 && len == 2 + 4 * size_t(r[1])) {
        // A new legacy setup replaces the old one as a whole.
        legacySetup_.clear();
        for (size_t i = 2; i < len; i += 4)
            legacySetup_.push_back({A3(r, i), r[i + 3]});
        fastMode_ = FastMode::Legacy;
    } else {
        ++protocolErrors_;
    }
}

// ---- execution ----

void QlbBoard::halt(uint8_t state) {
    running_ = false;
    haltState_ = state;
    runTo_.reset();
}

void QlbBoard::advance(unsigned instructions) {
    for (unsigned i = 0; i < instructions && running_; ++i)
        stepOnce();
}

// Returns false when it halts. A 0xA5 opcode halts even right after GO or STEP. The PC breakpoint
// and run-to are skipped once by skipPcBreak_. Data breakpoints are checked after the instruction
// runs.
bool QlbBoard::stepOnce() {
    const uint32_t pc = target_.pc();
    if (target_.readCode(pc) == kBreakOpcode) { // never executed: the PC stays on it
        halt(RS_BREAK);
        return false;
    }
    if (!skipPcBreak_ &&
        ((breakpoints_.pcEnabled && pc == breakpoints_.pcAddress) || (runTo_ && pc == *runTo_))) {
        halt(RS_BREAK);
        return false;
    }
    skipPcBreak_ = false;
    target_.step();
    if (dataBreak()) {
        halt(RS_BREAK);
        return false;
    }
    return true;
}

// Checks the IDM, SFR and XDM breakpoints in that order and stops at the first match.
bool QlbBoard::dataBreak() {
    struct Armed {
        Space space;
        const HardBreakpoint &bp;
    };
    const Armed armed[] = {
        {Space::Idm, breakpoints_.idm}, {Space::Sfr, breakpoints_.sfr}, {Space::Xdm, breakpoints_.xdm}};
    for (const Armed &a : armed) {
        const HardBreakpoint &bp = a.bp;
        // The XDM address is masked to 24 bits and the others to 8 bits, so a wide stored address
        // still selects a byte.
        const uint32_t address = a.space == Space::Xdm ? bp.address & 0xFFFFFF : bp.address & 0xFF;
        auto value = [&] {
            return a.space == Space::Idm   ? target_.readIdm(uint8_t(address))
                   : a.space == Space::Sfr ? target_.readSfr(uint8_t(address))
                                           : target_.readXdm(address);
        };
        // The data condition compares the value present after the step, not the value moved by the
        // access.
        if (bp.read && target_.accessed(a.space, address, false) && (!bp.dataRead || value() == bp.data))
            return true;
        if (bp.write && target_.accessed(a.space, address, true) && (!bp.dataWrite || value() == bp.data))
            return true;
    }
    return false;
}

} // namespace qlbsim
