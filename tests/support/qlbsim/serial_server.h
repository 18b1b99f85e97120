#pragma once
// qlbsim's --serial: a pseudo-terminal pair whose slave side the PC opens through a symbolic link,
// answered by the board's serial side.

#include "tests/support/qlbsim/serial_board.h"
#include "tests/support/qlbsim/transfer_log.h"

#include <atomic>
#include <string>

namespace qlbsim {

class SerialServer {
  public:
    SerialServer(SerialBoard &serial, QlbBoard &board, TransferLog *log)
        : serial_(serial), board_(board), log_(log) {}
    ~SerialServer();
    // Opens the pair and makes `link` point at its slave side (an earlier link is replaced, any other
    // file stays). False with the reason on standard error.
    bool open(const std::string &link);
    // Answers the PC until stop() (a running target goes on between requests when `freeRun`).
    void serve(bool freeRun);
    void stop() { stop_ = true; }

  private:
    SerialBoard &serial_;
    QlbBoard &board_;
    TransferLog *log_;
    int master_ = -1, slave_ = -1;
    std::string link_;
    std::atomic<bool> stop_{false};
};

// Removes the link of the running server when a signal ends the process.
void RemoveSerialLinkOnSignal(const std::string &link);

} // namespace qlbsim
