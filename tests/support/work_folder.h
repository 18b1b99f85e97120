#pragma once
// The process's working folder set for one test and put back after it: tests share the process, and
// the folder vexo was started in is process-wide.
#include <filesystem>

namespace testing_support {

class ScopedWorkFolder {
  public:
    explicit ScopedWorkFolder(const std::filesystem::path &folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    ScopedWorkFolder(const ScopedWorkFolder &) = delete;
    ScopedWorkFolder &operator=(const ScopedWorkFolder &) = delete;

  private:
    std::filesystem::path previous_;
};

} // namespace testing_support
