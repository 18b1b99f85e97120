#pragma once
// Runs the qlbsim executable for a test: starts it on a fresh socket path, waits until it listens, and
// stops it when the object goes.

#include <string>
#include <vector>

namespace qlbsim {

class QlbsimProcess {
  public:
    // `args` are qlbsim's options besides --usb-socket.
    explicit QlbsimProcess(const std::vector<std::string> &args = {});
    ~QlbsimProcess();
    QlbsimProcess(const QlbsimProcess &) = delete;
    QlbsimProcess &operator=(const QlbsimProcess &) = delete;

    bool started() const { return pid_ > 0; }
    const std::string &socketPath() const { return socketPath_; }
    // Stops the process now (the board vanishes with its socket).
    void stop();
    // Whether the process has ended by itself, and then its exit code (-1 when a signal ended it).
    bool exited(int &code);

  private:
    int pid_ = -1;
    std::string dir_, socketPath_;
};

// The qlbsim executable of this build.
std::string QlbsimExecutable();

} // namespace qlbsim
