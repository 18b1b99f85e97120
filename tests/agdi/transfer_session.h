#pragma once
// A session whose program waits in the driver's code image: the code transfer, with its progress served
// on the window thread (the thread that makes the session), comes with the first code read, step or go.

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/window_thread.h"
#include "tests/support/qlbsim/core_target.h"

namespace agditest {

// 9000 bytes: NOPs, then SJMP $ at the end. Transferred in pieces, read back in chunks: many progress calls.
inline std::vector<uint8_t> LongProgram() {
    std::vector<uint8_t> code(9000, 0x00);
    code[8998] = 0x80, code[8999] = 0xFE;
    return code;
}

struct TransferSession {
    // `beforeTheProgram`: what the host does once connected, before it writes the program.
    explicit TransferSession(void (*beforeTheProgram)(agdihost::AgdiHost &host) = nullptr)
        : server({}, std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", "-U1 -L1")) {
        EXPECT_EQ(host->connect(), 0u);
        if (beforeTheProgram) beforeTheProgram(*host);
        EXPECT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
        window.serveProgress(*host);
    }
    ~TransferSession() { host->end(); }
    bool targetHoldsTheProgram() {
        for (uint32_t a = 0; a < program.size(); ++a)
            if (server.target().readCode(a) != program[a]) return false;
        return true;
    }

    const std::vector<uint8_t> program = LongProgram();
    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
    WindowThread window;
};

// A go on a thread of its own; its transfer's `k`-th call to the window thread waits there.
inline std::future<uint32_t> GoHeldInItsTransfer(TransferSession &s, uint64_t k) {
    s.window.holdFrom(k);
    std::future<uint32_t> go = std::async(std::launch::async, [&s] { return s.host->GoStep(4, 0, nullptr); });
    EXPECT_TRUE(AwaitHeldCall(s.window, go)) << "the transfer made no call to the window thread";
    return go;
}

} // namespace agditest
