#include "tests/agdi/board_server.h"

#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/qlbsim/locked_target.h"
#include "tests/support/qlbsim/socket_server.h"
#include "tests/support/qlbsim/transfer_log.h"
#include "tests/support/wait_for.h"

namespace agditest {

namespace {

// What the serving threads use stays reachable until the process ends: a thread may outlive its test.
struct KeptAlive {
    std::vector<std::unique_ptr<qlbsim::BoardTarget>> targets;
    std::vector<std::unique_ptr<qlbsim::QlbBoard>> boards;
    std::vector<std::unique_ptr<qlbsim::TransferLog>> logs;
    std::vector<std::unique_ptr<qlbsim::ServeState>> states;
};

KeptAlive &Kept() {
    static KeptAlive *kept = new KeptAlive;
    return *kept;
}

} // namespace

BoardServer::BoardServer(qlbsim::BoardConfig config, std::unique_ptr<qlbsim::BoardTarget> target) {
    socket_ = (dir_ / "qlb.sock").string();
    logPath_ = (dir_ / "transfers.log").string();
    if (!target) target = std::make_unique<qlbsim::MemoryTarget>();
    qlbsim::BoardTarget *inner = Kept().targets.emplace_back(std::move(target)).get();
    target_ = Kept().targets.emplace_back(std::make_unique<qlbsim::LockedTarget>(*inner)).get();
    board_ = Kept().boards.emplace_back(std::make_unique<qlbsim::QlbBoard>(*target_, config)).get();
    qlbsim::TransferLog *log = Kept().logs.emplace_back(std::make_unique<qlbsim::TransferLog>()).get();
    log->open(logPath_);
    state_ = Kept().states.emplace_back(std::make_unique<qlbsim::ServeState>()).get();
    std::thread([board = board_, path = socket_, log, state = state_] {
        qlbsim::ServeSocket(*board, path, false, false, log, state);
    }).detach();
    // The serving thread may start late on a loaded machine; the socket file appears once it listens.
    testing_support::WaitFor([this] { return ::access(socket_.c_str(), F_OK) == 0; }, testing_support::Nap);
    ::setenv("VEXO_QLB_SOCKET", socket_.c_str(), 1);
    agdihost::AgdiHost::setTimeScale(0.1);
}

BoardServer::~BoardServer() {
    // The serving thread unlinks the socket itself once its board leaves the bus; gone first, it cannot
    // vanish under the folder's removal, which would then stop and leave the folder behind.
    ::unlink(socket_.c_str());
}

std::vector<std::string> BoardServer::log() const {
    testing_support::WaitFor([this] { return state_->settled(); }, testing_support::Nap);
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> BoardServer::requests() const {
    std::vector<std::string> out;
    for (const std::string &line : log())
        if (line.rfind("P1 ", 0) == 0) out.push_back(line.substr(3));
    return out;
}

std::vector<std::string> BoardServer::requestsWithoutPolls(size_t from) const {
    const std::vector<std::string> all = requests();
    std::vector<std::string> sent;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i] != "06") sent.push_back(all[i]);
    return sent;
}

std::unique_ptr<agdihost::AgdiHost> LoadedHost(const std::string &device, const std::string &options) {
    auto host = std::make_unique<agdihost::AgdiHost>();
    std::string error;
    EXPECT_TRUE(host->load(AGDI_DRIVER_LIBRARY, error)) << error;
    // The library stays loaded from test to test, and its parser keeps the values of these keys when an
    // option string leaves them out: they start as a newly loaded driver has them.
    host->setTarget(device, "-EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0");
    EXPECT_EQ(host->enumerate(), 8051);
    host->setTarget(device, options);
    EXPECT_EQ(host->enumerate(), 8051);
    host->handOver();
    // A driver that an earlier test left lost answers each hand-over with a post, which a newly loaded
    // driver does not give.
    host->forgetPosts();
    return host;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

} // namespace agditest
