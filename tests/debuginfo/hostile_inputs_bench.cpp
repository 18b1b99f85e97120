// Peak memory of loading hostile inputs: a project whose code size is far too large, a rejected OMF2
// file with a line at the end of the 24-bit space, a banked HEX project with a byte at 0xFFFFFF in a
// 16-bit core, and a symbol file of many arrays with thousands of dimensions. Each load runs in a child
// process; the counter peak_rss_MB is that child's peak resident memory (getrusage), which includes
// the few megabytes the benchmark itself holds at the fork. Symbol files of globals whose names share one
// value of the standard string hash, beside random names, give the load's real time too.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "GlobalsFiles.h"
#include "OmfWriter.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/main/BankLoader.h"
#include "app/main/loader.h"
#include "app/model/GlobalReset.h"
#include "app/model/ProjectFile.h"
#include "app/model/vars.h"
#include "board/flash_device.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "tests/platform/colliding_names.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::temp_directory_path() / ("vexo_hostile_bench_" + std::to_string(::getpid()));

// The scratch folder goes when the benchmark ends (the children leave with _exit).
struct RemoveFolder {
    ~RemoveFolder() {
        std::error_code ec;
        fs::remove_all(kFolder, ec);
    }
} removeFolder;

std::string Write(const std::string &name, const std::string &text) {
    fs::create_directories(kFolder);
    std::ofstream(kFolder / name, std::ios::binary) << text;
    return (kFolder / name).string();
}

// Runs load in a child process and reports the child's peak resident memory.
void MeasurePeak(benchmark::State &state, const std::function<void()> &load) {
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            platform::MessageRecorder silent;
            ResetGlobalState();
            load();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
            state.SkipWithError("the load did not finish");
            return;
        }
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
}

void OpenProject(const std::string &text) {
    ProjectSettings.ProjectFile = Write("p.vexo", text);
    if (!ReadProjectFile()) return;
    ProjectSettings.ProjectOpen = 1;
    if (ProjectSettings.Banking == 1)
        LoadBankedProgram();
    else
        LoadProgram();
}

void CodeSize(benchmark::State &state, const char *size) {
    MeasurePeak(state, [size] {
        OpenProject(
            std::string("[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n[PROGRAM]\nFILE_TYPE=HEX\nSIZE=") +
            size + "\nUSE_CODE_FILE=FALSE\n");
    });
}
BENCHMARK_CAPTURE(CodeSize, minus_one, "-1")->Iterations(1);
BENCHMARK_CAPTURE(CodeSize, all_ones, "4294967295")->Iterations(1);
BENCHMARK_CAPTURE(CodeSize, bare_hex_prefix, "0x")->Iterations(1);

void RejectedOmf2(benchmark::State &state) {
    OmfWriter w;
    w.translator("OMF2").module2("M").lines2({{0x10, 1}, {0xFFFFFF, 2}});
    const std::string path = Write("far.abs", std::string(w.bytes().begin(), w.bytes().end()));
    MeasurePeak(state, [&path] { ReadOmf2File(path); });
}
BENCHMARK(RejectedOmf2)->Iterations(1);

void BankedHexFarByte(benchmark::State &state) {
    const char *far = ":0200000400FFFB\n:01FFFF00778A\n:00000001FF\n";
    std::string banking = "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=8\n";
    Write("prog.hex", "");
    for (int b = 0; b < 8; ++b) {
        banking += "BANK0" + std::to_string(b) + "=" + std::to_string(b) + "\n";
        Write("prog.H0" + std::to_string(b), far);
    }
    MeasurePeak(state, [&banking] {
        OpenProject("[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n" + banking +
                    "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=prog.hex\n");
    });
}
BENCHMARK(BankedHexFarByte)->Iterations(1);

void CdbManyDimensions(benchmark::State &state) {
    std::string type = "{2}";
    for (int i = 0; i < 10000; ++i)
        type += "DA1d,";
    std::string text = "M:m\n";
    for (int i = 0; i < 500; ++i)
        text += "S:G$a" + std::to_string(i) + "$0_0$0(" + type + "SC:U),E,0,0\n";
    Write("m.c", "x\n");
    const std::string path = Write("m.cdb", text);
    state.counters["file_MB"] = double(text.size()) / (1 << 20);
    // The child inherits this process's pages: the text must not count as the reader's.
    std::string().swap(text);
    MeasurePeak(state, [&path] { ReadCdbFile(path); });
}
BENCHMARK(CdbManyDimensions)->Iterations(1)->Unit(benchmark::kMillisecond);

// A banked HEX project of a 24-bit core with `banks` bank files, each one byte at 0xFFFFFF: every
// bank holds 16 MB of tables. Peak memory against the bank memory limit (1024 MB).
void BankedHexFullBanks(benchmark::State &state, int banks) {
    std::string banking = "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=" + std::to_string(banks) + "\n";
    Write("big.hex", "");
    for (int b = 0; b < banks; ++b) {
        char name[24];
        std::snprintf(name, sizeof name, "BANK%02X=%d\n", b, b);
        banking += name;
        std::snprintf(name, sizeof name, "big.H%02d", b);
        Write(name, ":0200000400FFFB\n:01FFFF00AA57\n:00000001FF\n");
    }
    MeasurePeak(state, [&banking] {
        OpenProject("[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Hollin\n" + banking +
                    "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=big.hex\n");
    });
}
BENCHMARK_CAPTURE(BankedHexFullBanks, sixteen, 16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BankedHexFullBanks, twenty_one, 21)->Iterations(1)->Unit(benchmark::kMillisecond);

// An INI file of the largest size read (16 MB), all short sections, opened as a project and read as
// one flash-device file: the INI layer's time (real time, the child's load) and peak memory.
void IniShortSections(benchmark::State &state, bool project) {
    std::string text = "[GENERAL]\nTYPE=SIMULATOR\n";
    for (unsigned n = 0; text.size() < platform::IniFile::kMaxFileSize - 64; ++n)
        text += "[S" + std::to_string(n) + "]\nK=1\n";
    const std::string path = Write("short.ini", text);
    state.counters["file_MB"] = double(text.size()) / (1 << 20);
    std::string().swap(text);
    MeasurePeak(state, [&path, project] {
        if (project) {
            ProjectSettings.ProjectFile = path;
            ReadProjectFile();
        } else {
            board::FlashDeviceType device;
            std::string error;
            board::ReadFlashDeviceIni(path, board::kVexoFlashProfile, device, error);
        }
    });
}
BENCHMARK_CAPTURE(IniShortSections, project, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IniShortSections, flash_device, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 16,384 globals whose names share one value of std::hash, with which the readers once kept their name
// sets, or random names of the same length: the load's real time and peak memory. Under the keyed hash
// both kinds cost the same; under std::hash the colliding files took seconds.
enum class SymbolFile { Cdb, Omf51, Omf2 };

void CollidingNames(benchmark::State &state, SymbolFile kind, bool colliding) {
    std::vector<std::string> names = testing_support::StdHashCollidingNames(16384);
    if (!colliding) {
        std::mt19937_64 random(2026);
        for (std::string &name : names)
            for (std::size_t i = 8; i < name.size(); ++i)
                name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    }
    fs::create_directories(kFolder);
    std::string path;
    switch (kind) {
    case SymbolFile::Cdb:
        Write("m.c", "x\n"); // the module's source: without it the module and its symbols are not read
        path = Write("names.cdb", CdbGlobals(names));
        break;
    case SymbolFile::Omf51:
        path = Omf51Globals(names).save((kFolder / "names51.abs").string());
        break;
    case SymbolFile::Omf2:
        path = Omf2Globals(names).save((kFolder / "names2.abs").string());
        break;
    }
    MeasurePeak(state, [&path, kind] {
        switch (kind) {
        case SymbolFile::Cdb:
            LegacySymbolMode = true;
            ReadCdbFile(path);
            break;
        case SymbolFile::Omf51:
            LoadOmf51File(path);
            break;
        case SymbolFile::Omf2:
            LoadOmf251File(path);
            break;
        }
    });
}
BENCHMARK_CAPTURE(CollidingNames, cdb_colliding, SymbolFile::Cdb, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CollidingNames, cdb_random, SymbolFile::Cdb, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CollidingNames, omf51_colliding, SymbolFile::Omf51, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CollidingNames, omf51_random, SymbolFile::Omf51, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CollidingNames, omf2_colliding, SymbolFile::Omf2, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CollidingNames, omf2_random, SymbolFile::Omf2, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
