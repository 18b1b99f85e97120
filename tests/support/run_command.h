#pragma once
// Runs a test-support program through the shell, as a user would from a terminal, and reads what it
// printed: its exit status, its output, and the output's key=value lines.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace testing_support {

struct CommandRun {
    int Status = -1; // the exit status; -1 when it could not be started or did not exit
    std::string Output;
};

// `command` is shell text; add " 2>&1" to it to read the standard error too.
inline CommandRun RunCommand(const std::string &command) {
    CommandRun run;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        run.Output += buffer.data();
    const int raw = ::pclose(pipe);
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The key=value lines of an output; a later line of the same key wins.
inline std::map<std::string, std::string> OutputKeys(const std::string &output) {
    std::map<std::string, std::string> keys;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (const auto eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return keys;
}

} // namespace testing_support
