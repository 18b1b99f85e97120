#pragma once
// Shared pieces of the debug-information tests: a clean model per test, a scratch folder, the
// SDCC fixtures and a plain Intel HEX reader to compare code images with.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/debuginfo/WatchMemory.h"
#include "platform/messages.h"

std::string FixturePath(const std::string &relative);

// The image an Intel HEX file describes, grown like code memory: to the last byte's 256-byte page.
std::vector<std::uint8_t> ReadIhxImage(const std::string &path);

std::vector<std::uint8_t> CodeBytes();

// One expected row of DebugSymbols.
struct SymbolRow {
    std::string name;
    std::uint32_t address;
    int code, space, module, scope, depth;
};
// DebugSymbols holds exactly these rows, in order.
void ExpectDebugSymbols(const std::vector<SymbolRow> &expected);

// Runs simrun with these arguments (shell text); its exit status, and its output keys when it exited.
struct SimrunResult {
    int Status = -1;
    std::string Output;
    std::map<std::string, std::string> Keys;
};
SimrunResult RunSimrun(const std::string &arguments);

// The line of `source` that holds the text "STOP:" + tag + " " (1-based); 0 when none does.
std::uint32_t StopLine(const std::string &source, const std::string &tag);

// Empties what the readers fill (cheaper than a whole model reset, for loops over many files).
void ClearReaderTables();

class DebugInfoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A path in this test's scratch folder.
    std::string Scratch(const std::string &name) const;
    std::string WriteFile(const std::string &name, const std::vector<std::uint8_t> &bytes) const;
    std::string WriteText(const std::string &name, const std::string &text) const;
    std::vector<std::string> Captions() const;

    std::filesystem::path dir_;
    platform::MessageRecorder messages_;
};

// A target link that records its block reads as "sfr|idm|xdm START+LENGTH".
class RecordingLink : public WatchFetchLink {
  public:
    void ReadSfrBlock(std::uint8_t s, std::uint32_t n) override { calls.push_back("sfr " + Range(s, n)); }
    void ReadIdmBlock(std::uint8_t s, std::uint32_t n) override { calls.push_back("idm " + Range(s, n)); }
    void ReadXdmBlock(std::uint32_t s, std::uint32_t n) override { calls.push_back("xdm " + Range(s, n)); }
    static std::string Range(std::uint32_t s, std::uint32_t n) {
        return std::to_string(s) + "+" + std::to_string(n);
    }
    std::vector<std::string> calls;
};
