#pragma once
// simrun run through the shell as its tests run it: its exit status and everything it printed,
// standard error included; and the paths it is given.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_command.h"

namespace simrun_test {

struct SimrunResult {
    int status = -1;
    std::string output;
};

inline SimrunResult Simrun(const std::string &arguments) {
    const testing_support::CommandRun run =
        testing_support::RunCommand(std::string(SIMRUN_EXE) + " " + arguments + " 2>&1");
    return {run.Status, run.Output};
}

// The source tree: VEXO_SOURCE_DIR, else the one this file stands in.
inline std::filesystem::path SourceDir() {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    return source ? std::filesystem::path(source)
                  : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// A path as one shell word.
inline std::string Quoted(const std::filesystem::path &path) {
    return "'" + path.string() + "'";
}

} // namespace simrun_test
