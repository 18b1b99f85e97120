#include "tests/disasm/DasmTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/model/vars.h"

namespace fs = std::filesystem;

void LoadCode(const std::vector<uint8_t> &bytes) {
    CodeMemory = PrgMemType();
    CodeMemory.vec() = bytes;
}

void NameSfr(uint8_t address, const std::string &name) {
    CpuState.Sfr[address - 0x80].Name = name;
}

void NameBit(uint8_t sfrAddress, int bit, const std::string &name) {
    CpuState.Sfr[sfrAddress - 0x80].Bits[bit].Name = name;
}

void UseArchitecture(uint8_t architecture) {
    ProjectSettings.Architecture = architecture;
}

ScopedWorkFolder::ScopedWorkFolder() : previous_(fs::current_path().string()) {
    std::string pattern = (fs::temp_directory_path() / "vexo-disasm-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        fs::current_path(path_);
    }
}

ScopedWorkFolder::~ScopedWorkFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<uint8_t>> ReadIntelHexImage(const std::string &path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<uint8_t> image;
    uint32_t base = 0;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return std::nullopt;
        std::vector<uint8_t> rec;
        for (size_t k = 1; k + 1 < line.size(); k += 2)
            rec.push_back(uint8_t(std::stoul(line.substr(k, 2), nullptr, 16)));
        if (rec.size() != size_t(rec[0]) + 5) return std::nullopt;
        const uint32_t offset = uint32_t(rec[1]) << 8 | rec[2];
        switch (rec[3]) {
        case 0x00:
            if (base + offset + rec[0] > image.size()) image.resize(base + offset + rec[0]);
            std::copy_n(rec.begin() + 4, rec[0], image.begin() + base + offset);
            break;
        case 0x01:
            return image;
        case 0x02:
            base = (uint32_t(rec[4]) << 8 | rec[5]) << 4;
            break;
        case 0x04:
            base = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
            break;
        default:
            break;
        }
    }
    return image;
}
