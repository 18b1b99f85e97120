// The INI reader on files whose names share one slot under the unkeyed FNV-1a hash it once indexed names
// with, beside files of random names of the same size: as extra sections of a project and as keys of one
// section. Each reads the file and then every name, as the readers of projects and devices do. Under a
// keyed hash both kinds cost the same; under the old one the colliding file took seconds per 16,384 names.
#include "platform/ini_file.h"
#include "tests/platform/colliding_names.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> RandomNames(std::size_t count) {
    std::mt19937_64 random(2026);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = "n";
        for (int c = 0; c < 16; ++c)
            name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Names(bool colliding, std::size_t count) {
    return colliding ? testing_support::FnvCollidingNames(count) : RandomNames(count);
}

void ExtraSections(benchmark::State &state, bool colliding) {
    const std::vector<std::string> names = Names(colliding, static_cast<std::size_t>(state.range(0)));
    std::string text = "[GENERAL]\r\nTYPE=SIMULATOR\r\n";
    for (const std::string &name : names)
        text += "[" + name + "]\r\nK=1\r\n";
    for (auto _ : state) {
        const platform::IniFile ini = platform::IniFile::FromText(text);
        int found = 0;
        for (const std::string &name : names)
            found += ini.ReadInteger(name, "K", 0);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void KeysOfOneSection(benchmark::State &state, bool colliding) {
    const std::vector<std::string> names = Names(colliding, static_cast<std::size_t>(state.range(0)));
    std::string text = "[GENERAL]\r\n";
    for (const std::string &name : names)
        text += name + "=1\r\n";
    for (auto _ : state) {
        const platform::IniFile ini = platform::IniFile::FromText(text);
        int found = 0;
        for (const std::string &name : names)
            found += ini.ReadInteger("GENERAL", name, 0);
        found += static_cast<int>(ini.ReadSection("GENERAL").size());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK_CAPTURE(ExtraSections, fnv_colliding, true)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtraSections, random, false)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeysOfOneSection, fnv_colliding, true)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeysOfOneSection, random, false)->Arg(16384)->Unit(benchmark::kMillisecond);
