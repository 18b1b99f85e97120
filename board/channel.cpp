/*
 * Talks to the board over pipes. Requests go to pipe 1, code pieces for Current firmware go to
 * pipe 2, and replies are read from pipe 0 by polling against clock_. exchange sends a request and
 * waits for one reply. transact and streamCode also pass through confirmedReply, which checks any
 * reply that IsLoneIpSilent matches by sending CMD_POLL. streamCode always ends with
 * CMD_STREAM_END and drains whatever is still arriving.
 */
#include "board/channel.h"

#include <algorithm>
#include <cstring>

namespace board {

bool BoardChannel::send(ByteView request) {
    // An empty request is refused without writing, and a short write counts as a failure.
    return !request.empty() && pipes_.writePipe1(request) == request.size();
}

bool BoardChannel::waitReply(Reply &reply, ReplyWait wait) {
    reply.clear();
    // For example, timeoutMs 500 at time 1000 gives a deadline of 1500. The pipe is read at least
    // once, even with a zero timeout.
    const int64_t deadline = clock_.nowMs() + wait.timeoutMs;
    for (;;) {
        reply.length = pipes_.readPipe0(reply.bytes);
        if (reply.length > 0) return true;
        if (clock_.nowMs() >= deadline || (wait.stop && *wait.stop)) return false;
        // A pollMs below 1 is raised to 1, so the loop never spins without sleeping.
        clock_.sleepMs(std::max(wait.pollMs, 1));
    }
}

ReplyStatus BoardChannel::exchange(ByteView request, Reply &reply, ReplyWait wait) {
    reply.clear();
    if (!send(request)) return ReplyStatus::SendFailed;
    if (waitReply(reply, wait)) return ReplyStatus::Ok;
    // A stop flag set while waiting gives Stopped instead of NoReply; a null stop pointer never
    // stops.
    return wait.stop && *wait.stop ? ReplyStatus::Stopped : ReplyStatus::NoReply;
}

ReplyStatus BoardChannel::transact(ByteView request, Reply &reply, ReplyWait wait) {
    reply.clear();
    if (!send(request)) return ReplyStatus::SendFailed;
    return confirmedReply(reply, wait);
}

ReplyStatus BoardChannel::confirmedReply(Reply &reply, ReplyWait wait) {
    if (!waitReply(reply, wait)) return wait.stop && *wait.stop ? ReplyStatus::Stopped : ReplyStatus::NoReply;
    // IpSilent is returned only when the reply to the poll is also lone-IpSilent. For any other
    // poll reply the result is Ok, and reply still holds the first reply.
    if (!IsLoneIpSilent(reply.view())) return ReplyStatus::Ok;
    Reply confirm;
    const uint8_t poll = CMD_POLL;
    const ReplyStatus status = exchange({&poll, 1}, confirm, wait);
    if (status != ReplyStatus::Ok) return status;
    return IsLoneIpSilent(confirm.view()) ? ReplyStatus::IpSilent : ReplyStatus::Ok;
}

void BoardChannel::drain(int ms) {
    // Bounded by reads as well: a board that never stops sending must not hold the link.
    constexpr int kMaxDrainReads = 256;
    const int64_t deadline = clock_.nowMs() + ms;
    Reply scratch;
    // Stops at the first empty read, at the deadline, or after 256 reads, whichever comes first.
    for (int i = 0; i < kMaxDrainReads && clock_.nowMs() < deadline; ++i)
        if (pipes_.readPipe0(scratch.bytes) == 0) break;
}

void BoardChannel::discardReads(int count) {
    Reply scratch;
    // Does not wait or check results; it simply reads count times.
    for (int i = 0; i < count; ++i)
        pipes_.readPipe0(scratch.bytes);
}

bool BoardChannel::writeCodeBlock(Firmware fw, uint32_t address, ByteView data,
                                  const std::function<bool(size_t)> &progress) {
    if (data.empty()) return true;
    if (!send(BlockWriteHeader(fw, address, static_cast<uint32_t>(data.size())))) return false;
    const size_t piece = BlockPieceSize(fw);
    bool reporting = static_cast<bool>(progress);
    // For example, 100 bytes with a piece size of 64 are written as 64 and then 36, and progress
    // receives 64 and then 100.
    for (size_t done = 0; done < data.size(); done += piece) {
        ByteView part = data.subspan(done, std::min(piece, data.size() - done));
        size_t written = fw == Firmware::Current ? pipes_.writePipe2(part) : pipes_.writePipe1(part);
        if (written != part.size()) return false;
        // When progress returns false, Current firmware ends the write early and still reports
        // success. Other firmware writes all pieces but stops reporting progress.
        if (reporting && !progress(done + part.size())) {
            if (fw == Firmware::Current) return true;
            reporting = false;
        }
    }
    return true;
}

BoardChannel::StreamResult BoardChannel::streamCode(uint32_t address, size_t count, ReplyWait wait,
                                                    int drainMs,
                                                    const std::function<bool(size_t, ByteView)> &sink) {
    StreamResult result;
    // If the send fails, the loop is skipped, but the end byte is still sent and the drain still
    // runs.
    if (!send(StreamCodeRequest(address))) result.status = ReplyStatus::SendFailed;
    Reply chunk;
    while (result.status == ReplyStatus::Ok && result.received < count) {
        result.status = confirmedReply(chunk, wait);
        if (result.status != ReplyStatus::Ok) break;
        // Clamps the last chunk: with count 100, 96 received and a 16-byte chunk, take is 4 and
        // the other 12 bytes are dropped.
        const size_t take = std::min(chunk.length, count - result.received);
        const bool more = sink(result.received, ByteView(chunk.bytes.data(), take));
        result.received += take;
        // The bytes the sink took are counted before the stream is marked Stopped.
        if (!more) result.status = ReplyStatus::Stopped;
    }
    const uint8_t end = CMD_STREAM_END;
    send({&end, 1});
    drain(drainMs);
    return result;
}

BoardChannel::StreamResult BoardChannel::streamCode(uint32_t address, std::span<uint8_t> out, ReplyWait wait,
                                                    int drainMs) {
    // The offsets stay within out because take never goes past out.size().
    return streamCode(address, out.size(), wait, drainMs, [&](size_t offset, ByteView chunk) {
        std::memcpy(out.data() + offset, chunk.data(), chunk.size());
        return true;
    });
}

} // namespace board
