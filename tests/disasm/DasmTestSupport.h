#pragma once
// Helpers shared by the disassembler tests: code memory and core names set up directly.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/VexoTypes.h"

// Code memory of exactly these bytes.
void LoadCode(const std::vector<uint8_t> &bytes);
void NameSfr(uint8_t address, const std::string &name);
void NameBit(uint8_t sfrAddress, int bit, const std::string &name);
// Sets the project's architecture (0 Garret ... 3 Fenwick).
void UseArchitecture(uint8_t architecture);

// A fresh temporary folder that the test runs in; removed, with the old folder restored, at the end.
class ScopedWorkFolder {
  public:
    ScopedWorkFolder();
    ~ScopedWorkFolder();
    const std::string &Path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};
