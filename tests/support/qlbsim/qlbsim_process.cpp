/*
 * Starts the qlbsim executable as a child process whose socket path lies in a fresh temporary
 * directory, and reads the child's first stdout line to learn whether it came up listening. The
 * child is ended with SIGTERM and reaped with waitpid. Both stop() and exited() set pid_ to -1, so
 * the child is reaped only once. The destructor stops the child before it removes the directory.
 */
#include "tests/support/qlbsim/qlbsim_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlbsim {

std::string QlbsimExecutable() {
    return QLBSIM_EXECUTABLE;
}

QlbsimProcess::QlbsimProcess(const std::vector<std::string> &args) {
    char pattern[] = "/tmp/qlbsim-XXXXXX";
    // If mkdtemp fails, pid_ stays -1, so started() reports false and no child is forked.
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    socketPath_ = dir_ + "/qlb.sock";
    std::vector<std::string> all{QlbsimExecutable(), "--usb-socket", socketPath_};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return;
    // argv points into `all`, which must still exist when execv runs in the child.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line says it listens; end of file means it failed to start.
    char line[256];
    FILE *f = ::fdopen(out[0], "r");
    // Only the first line is read, up to 255 characters; anything the child prints later is not
    // read.
    bool listening = f && std::fgets(line, sizeof line, f) && std::strstr(line, "listening");
    if (f) std::fclose(f);
    if (!listening) stop();
}

void QlbsimProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

bool QlbsimProcess::exited(int &code) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so a live child gives false and
    // pid_ is kept.
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

QlbsimProcess::~QlbsimProcess() {
    stop();
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

} // namespace qlbsim
