#include "agdi/board_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "board/channel.h"
#include "board/create_pipes.h"

namespace agdi {

using board::ByteView;
using board::Reply;

namespace {

struct Link {
    std::unique_ptr<board::BoardPipes> pipes;
    std::optional<board::BoardChannel> channel;
    board::Firmware firmware = board::Firmware::Older;
    // A stopped poll's reply may still be on its way: until this time (steady ms) the next exchange
    // waits for it and drops it, so that no exchange takes it for its own.
    std::optional<int64_t> owedUntil;
};

Link &TheLink() {
    static Link link;
    return link;
}

board::ReplyWait Wait(board::ReplyWait wait) {
    return {ScaledMs(wait.timeoutMs), wait.pollMs};
}

board::ReplyWait ReplyWaitScaled() {
    return Wait(board::kDriverLinkProfile.reply);
}

// The link is gone: one message, the device closed, TargetLost. Called with the lock held: the message is
// owed, and shown once this thread holds no lock of the driver (a stop may be waiting for this one on the
// thread that shows the host's boxes).
bool Fail(const char *text) {
    if (State().connected && !State().targetLost) {
        State().targetLost = true;
        OweConnectionBox(text);
    }
    if (TheLink().pipes) TheLink().pipes->close();
    return false;
}

int64_t NowMs() {
    return board::SteadyLinkClock().nowMs();
}

// Called with the lock held: the board may be used by this frame now.
bool LinkUsable() {
    return !LinkDown() && TheLink().channel && !BoardKept();
}

// Called with the lock held before anything is sent.
void SettleOwedReply() {
    Link &link = TheLink();
    if (!link.owedUntil) return;
    const int64_t left = *link.owedUntil - NowMs();
    link.owedUntil.reset();
    if (left <= 0 || !link.channel) return;
    Reply late;
    link.channel->waitReply(late, {static_cast<int>(left), 1});
}

} // namespace

bool BoardConnect(std::array<uint8_t, 3> &ipVersion) {
    std::lock_guard lock(ExchangeLock());
    Link &link = TheLink();
    link.channel.reset();
    link.owedUntil.reset();
    if (link.pipes) link.pipes->close();
    link.pipes = board::CreateBoardPipes(board::UsbMatch{std::string(board::BoardDescription), {}, {}});
    if (!link.pipes->open()) return false;
    link.channel.emplace(*link.pipes);
    board::BoardChannel &channel = *link.channel;
    board::SteadyLinkClock().sleepMs(ScaledMs(100));
    channel.discardReads(2);

    const DriverOptions &o = State().options;
    board::IdentifyFields fields;
    fields.link = o.interface == 1 ? board::LinkType::Jtag : board::LinkType::Wyrl;
    fields.irPrefix = o.irPrefix, fields.irPostfix = o.irPostfix;
    fields.drPrefix = o.drPrefix, fields.drPostfix = o.drPostfix;
    fields.divider = board::LinkClockDivider(o.clock, board::kDriverLinkProfile.capClockAt635);
    fields.extendedCore = State().extendedCore;
    const board::ReplyWait connectWait = Wait(board::kDriverLinkProfile.connect);
    Reply reply;
    std::optional<std::string> version;
    if (channel.exchange(board::IdentifyRequest(fields), reply, connectWait) == board::ReplyStatus::Ok)
        version = board::DecodeIdentifyReply(reply.view());
    bool ok = version.has_value();
    if (ok) {
        link.firmware = board::ClassifyFirmware(*version, board::kDriverLinkProfile.versionRule);
        channel.exchange(board::CommandRequest(board::CMD_RESET_DEBUG), reply, connectWait);
        const board::Bytes close{board::CMD_FLASH_CONTROL, 0};
        ok = channel.send(close) &&
             channel.exchange(board::CommandRequest(board::CMD_IP_VERSION), reply, connectWait) ==
                 board::ReplyStatus::Ok &&
             reply.length == 3;
    }
    if (!ok) {
        link.pipes->close();
        return false;
    }
    ipVersion = {reply.bytes[0], reply.bytes[1], reply.bytes[2]};
    return true;
}

void BoardClose() {
    std::lock_guard lock(ExchangeLock());
    TheLink().owedUntil.reset();
    if (TheLink().pipes) TheLink().pipes->close();
}

void BoardAwaitAnyReply(int timeoutMs) {
    std::lock_guard lock(ExchangeLock());
    if (!LinkUsable()) return;
    Reply reply;
    TheLink().channel->waitReply(reply, {ScaledMs(timeoutMs), 10});
}

board::Firmware BoardFirmware() {
    return TheLink().firmware;
}

uint32_t CodeChunkSize() {
    return BoardFirmware() == board::Firmware::Current ? 4096 : 64;
}

namespace {

// `stopped` set: the wait's stop flag ended the exchange; the board got no verdict.
bool Transact(ByteView request, Reply &reply, board::ReplyWait wait, bool &stopped) {
    std::lock_guard lock(ExchangeLock());
    reply.clear();
    stopped = false;
    if (request.empty() || !LinkUsable()) return false;
    SettleOwedReply();
    const int64_t sentAt = NowMs();
    // A lone 0xAA answered by a confirming poll that is not 0xAA again is the reply itself (a data
    // byte 0xAA, a write's echo): the channel hands it over as Ok.
    switch (TheLink().channel->transact(request, reply, wait)) {
    case board::ReplyStatus::Ok:
        return true;
    case board::ReplyStatus::IpSilent:
        return Fail(kJtagText);
    case board::ReplyStatus::Stopped:
        stopped = true;
        TheLink().owedUntil = sentAt + wait.timeoutMs;
        return false;
    default:
        // No reply, to the request or to a lone 0xAA's confirming poll: a lost board, as in the debugger.
        return Fail(kCableText);
    }
}

} // namespace

bool BoardTransact(ByteView request, Reply &reply) {
    bool stopped = false;
    return Transact(request, reply, ReplyWaitScaled(), stopped);
}

bool BoardSend(ByteView request) {
    std::lock_guard lock(ExchangeLock());
    if (!LinkUsable()) return false;
    SettleOwedReply();
    return TheLink().channel->send(request) || Fail(kCableText);
}

bool BoardPollCheck(bool &skipped, const std::atomic<bool> &stop) {
    std::unique_lock lock(ExchangeLock(), std::try_to_lock);
    skipped = !lock.owns_lock();
    if (skipped) return true;
    Reply reply;
    board::ReplyWait wait = ReplyWaitScaled();
    wait.stop = &stop;
    bool stopped = false;
    const bool ok = Transact(board::CommandRequest(board::CMD_POLL), reply, wait, stopped);
    skipped = stopped;
    return ok || stopped;
}

bool ReadDataBytes(uint8_t *out, uint8_t address, uint8_t count) {
    Reply reply;
    if (!BoardTransact(board::ReadRequest(board::CMD_READ_DATA, address, count), reply)) return false;
    std::copy_n(reply.bytes.begin(), count, out);
    return true;
}

bool ReadSfrBytes(uint8_t *out, uint8_t address, uint8_t count) {
    for (const board::TransferPiece &p :
         board::SplitTransfer(address, count, 64, board::PieceOrder::FullFirst, 0)) {
        Reply reply;
        if (!BoardTransact(board::ReadRequest(board::CMD_READ_SFR, p.address, uint8_t(p.count)), reply))
            return false;
        std::copy_n(reply.bytes.begin(), p.count, out + (p.address - address));
    }
    return true;
}

bool ReadXdataBytes(uint8_t *out, uint32_t address, uint32_t count) {
    for (const board::TransferPiece &p :
         board::SplitTransfer(address, count, 64, board::PieceOrder::RemainderFirst, 0x10000)) {
        Reply reply;
        if (!BoardTransact(board::ReadRequest(board::CMD_READ_XDATA, p.address, uint8_t(p.count)), reply))
            return false;
        std::copy_n(reply.bytes.begin(), p.count, out + (p.address - address));
    }
    return true;
}

namespace {

bool WritePieces(board::Command command, const uint8_t *data, uint32_t address, uint32_t count,
                 uint32_t pieceSize, board::PieceOrder order) {
    for (const board::TransferPiece &p : board::SplitTransfer(address, count, pieceSize, order, 0)) {
        Reply reply;
        if (!BoardTransact(
                board::WriteRequest(command, p.address, ByteView(data + (p.address - address), p.count)),
                reply))
            return false;
    }
    return true;
}

} // namespace

bool WriteDataBytes(const uint8_t *data, uint8_t address, uint32_t count) {
    return WritePieces(board::CMD_WRITE_DATA, data, address, count, board::kMaxWriteDataShortAddr,
                       board::PieceOrder::RemainderFirst);
}

bool WriteXdataBytes(const uint8_t *data, uint32_t address, uint32_t count) {
    return WritePieces(board::CMD_WRITE_XDATA, data, address, count, board::kMaxWriteDataLongAddr,
                       board::PieceOrder::RemainderFirst);
}

bool WriteSfrBytes(const uint8_t *data, uint8_t address, uint32_t count, bool remainderFirst) {
    return WritePieces(board::CMD_WRITE_SFR, data, address, count, board::kMaxWriteDataShortAddr,
                       remainderFirst ? board::PieceOrder::RemainderFirst : board::PieceOrder::FullFirst);
}

bool ReadPc(uint32_t &pc) {
    Reply reply;
    if (!BoardTransact(board::CommandRequest(board::CMD_READ_PC), reply)) return false;
    pc = board::DecodePc(reply.view(), 0, 3);
    return true;
}

bool BoardWritePc(uint32_t pc) {
    Reply reply;
    return BoardTransact(board::WritePcRequest(pc & 0xFFFFFF), reply);
}

bool ResetDebug() {
    Reply reply;
    return BoardTransact(board::CommandRequest(board::CMD_RESET_DEBUG), reply);
}

bool SendBreakpointBlock(const std::array<uint8_t, 16> &block) {
    Reply reply;
    return BoardTransact(ByteView(block.data(), block.size()), reply);
}

bool RunCommand(board::Command command, Reply &reply) {
    return BoardTransact(board::CommandRequest(command), reply);
}

bool ReadCodeMemory(uint8_t *out, uint32_t address, uint32_t count, bool progress) {
    std::lock_guard lock(ExchangeLock());
    if (!LinkUsable()) return false;
    SettleOwedReply();
    if (BoardFirmware() == board::Firmware::Current) {
        // Each chunk is taken as every reply: a lone 0xAA that the poll confirms is the silent debug IP,
        // never code. A session ended during a progress call ends the stream there: its end is still
        // sent, or the board would go on streaming into the next connection's replies.
        const auto result = TheLink().channel->streamCode(
            address, count, ReplyWaitScaled(), board::kDriverLinkProfile.drainMs,
            [&](size_t offset, ByteView chunk) {
                std::copy(chunk.begin(), chunk.end(), out + offset);
                return !progress || ProgressPercent(offset + chunk.size(), count);
            });
        if (result.status == board::ReplyStatus::Stopped) return false;
        if (result.received == count) return true;
        return Fail(result.status == board::ReplyStatus::IpSilent ? kJtagText : kCableText);
    }
    for (const board::TransferPiece &p :
         board::SplitTransfer(address, count, 64, board::PieceOrder::FullFirst, 0)) {
        Reply reply;
        if (!BoardTransact(board::ReadRequest(board::CMD_READ_CODE, p.address, uint8_t(p.count)), reply))
            return false;
        std::copy_n(reply.bytes.begin(), p.count, out + (p.address - address));
        if (progress && !ProgressPercent(p.address + p.count - address, count)) return false;
    }
    return true;
}

bool WriteCodeMemory(const uint8_t *data, uint32_t address, uint32_t count, bool progress) {
    std::lock_guard lock(ExchangeLock());
    if (!LinkUsable()) return false;
    SettleOwedReply();
    if (progress && !ProgressPercent(0, count)) return false;
    // A session ended during a progress call gives the block up: the board gets no more of it but what
    // its framing needs (writeCodeBlock).
    bool goesOn = true;
    const bool ok =
        TheLink().channel->writeCodeBlock(BoardFirmware(), address, ByteView(data, count), [&](size_t sent) {
            return goesOn = !progress || ProgressPercent(sent, count);
        });
    if (!goesOn) return false;
    return ok || Fail(kCableText);
}

void CloseFastProgram() {
    for (const board::Bytes &request : board::CloseFastProgramRequests(BoardFirmware()))
        BoardSend(request);
}

WaitStateGuard::WaitStateGuard() : lock_(ExchangeLock()) {
    valid_ = ReadSfrBytes(&saved_, 0x92, 1);
    const uint8_t seven = 7;
    if (valid_) WriteSfrBytes(&seven, 0x92, 1, false);
}

WaitStateGuard::~WaitStateGuard() {
    if (valid_) WriteSfrBytes(&saved_, 0x92, 1, false);
}

} // namespace agdi
