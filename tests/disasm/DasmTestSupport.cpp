/*
 * Sets the global state the disassembler reads: code memory, SFR and bit names, and the project
 * architecture. ScopedWorkFolder gives a test its own temporary working directory, which its
 * destructor leaves and deletes.
 */
#include "tests/disasm/DasmTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "app/model/vars.h"

namespace fs = std::filesystem;

void LoadCode(const std::vector<uint8_t> &bytes) {
    // The whole memory object is replaced before the bytes are assigned, so nothing from earlier
    // setup survives and the size is exactly bytes.size().
    CodeMemory = PrgMemType();
    CodeMemory.vec() = bytes;
}

void NameSfr(uint8_t address, const std::string &name) {
    SfrAt(address).Name = name;
}

void NameBit(uint8_t sfrAddress, int bit, const std::string &name) {
    SfrAt(sfrAddress).Bits[bit].Name = name;
}

void UseArchitecture(uint8_t architecture) {
    ProjectSettings.Architecture = architecture;
}

ScopedWorkFolder::ScopedWorkFolder() : previous_(fs::current_path().string()) {
    std::string pattern = (fs::temp_directory_path() / "vexo-disasm-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place. If it fails, path_ stays empty and the test
    // keeps running in the previous folder.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        fs::current_path(path_);
    }
}

ScopedWorkFolder::~ScopedWorkFolder() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing. Removal is skipped when no
    // folder was created.
    fs::current_path(previous_, ec);
    if (!path_.empty()) fs::remove_all(path_, ec);
}
