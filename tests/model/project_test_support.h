#pragma once
// Scratch folders and files for the tests of core descriptions, project files and program loading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/model/GlobalReset.h"
#include "app/model/vars.h"

namespace project_test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards; the model starts from its program-start values.
class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        std::string pattern = (fs::temp_directory_path() / "vexo-project-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        ResetGlobalState();
    }

    // Writes `text` byte for byte (so CRLF stays CRLF) and returns the path.
    fs::path Write(const std::string &name, const std::string &text) const {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

    static std::string Read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const fs::path &dir() const { return dir_; }

  private:
    fs::path dir_;
};

// The source tree (the installation's data/ folder holds the core descriptions).
inline fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

} // namespace project_test
