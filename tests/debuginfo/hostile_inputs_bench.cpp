// Peak memory of loading hostile inputs: a project whose code size is far too large, a rejected OMF2
// file with a line at the end of the 24-bit space, a banked HEX project with a byte at 0xFFFFFF in a
// 16-bit core, and a symbol file of many arrays with thousands of dimensions. Each load runs in a child
// process; the counter peak_rss_MB is that child's peak resident memory (getrusage), which includes
// the few megabytes the benchmark itself holds at the fork. Symbol files of globals whose names share one
// value of the standard string hash, beside random names, SDCC symbol files of many symbols, functions,
// locals or modules (with shared names, missing sources, sources in another case or one large source),
// and a program path of 8 MB (a banked project's opening, the settings dialog's
// change test) give the real time too.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
#include "app/main/SettingsModel.h"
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

// A project whose FILE_PATH is 8 MB of folders, opened with 255 banks or without banking, and the
// settings dialog's change test of that path: peak memory and real time. The path names no file, so
// the project is refused either way; banked, each bank's file name once copied the whole path.
std::string LongFilePath() {
    std::string path;
    while (path.size() < (std::size_t(8) << 20))
        path += "folder\\";
    return path + "prog.hex";
}

void LongFilePathProject(benchmark::State &state, bool banked) {
    std::string text = "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n";
    if (banked) {
        text += "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=255\n";
        for (int b = 0; b < 255; ++b) {
            char key[24];
            std::snprintf(key, sizeof key, "BANK%02X=%d\n", b, b);
            text += key;
        }
    }
    text += "[PROGRAM]\nFILE_TYPE=OMF\nFILE_PATH=" + LongFilePath() + "\n";
    const std::string path = Write("long.vexo", text);
    std::string().swap(text);
    MeasurePeak(state, [&path] {
        ProjectSettings.ProjectFile = path;
        if (!ReadProjectFile()) return;
        ProjectSettings.ProjectOpen = 1;
        if (ProjectSettings.Banking == 1)
            LoadBankedProgram();
        else
            LoadProgram();
    });
}
BENCHMARK_CAPTURE(LongFilePathProject, banked, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongFilePathProject, unbanked, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void LongFilePathSettingsChange(benchmark::State &state) {
    MeasurePeak(state, [] {
        ProjectSettings.FilePath = LongFilePath();
        SettingsModel model;
        model.FileField = ProjectSettings.FilePath + "x";
        benchmark::DoNotOptimize(model.SettingsChanged());
    });
}
BENCHMARK(LongFilePathSettingsChange)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// SDCC symbol files whose records each name a symbol, function, block or source file to look up:
// `count` globals with their address records ("L:G"), `count` functions with their start and end
// records (in ascending or descending address order, or all of one address), `count` locals of one function
// in one block or each in a block of its own, with their address records, or `count` modules of one global,
// one function and a few lines each (every module has its source). Programs of many modules: `count` modules
// each with static functions f0..f7 of four locals; `count` modules whose sources are missing from a folder
// of `count` other files; `count` modules whose files are named in another case than their records; `count`
// module records naming one source file of 16 MB. The load's real time and peak memory; two counts of a shape
// show how it grows. Each shape has a folder of its own, so that what one leaves does not change the listing
// another reads.
enum class CdbShape {
    Globals,
    Functions,
    FunctionsDescending,
    FunctionsAtOneAddress,
    Modules,
    Locals,
    Blocks,
    StaticFunctionLocals,
    MissingSources,
    SourcesInAnotherCase,
    OneLargeSource,
};

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

void WriteIn(const fs::path &folder, const std::string &name, const std::string &text) {
    std::ofstream(folder / name, std::ios::binary) << text;
}

// Writes the shape's sources into `folder` and returns its symbol file's text.
std::string CdbOfShape(CdbShape shape, unsigned count, const fs::path &folder) {
    std::string text;
    switch (shape) {
    case CdbShape::Globals:
        WriteIn(folder, "m.c", "x\n");
        text = "M:m\n";
        for (unsigned i = 0; i < count; ++i)
            text += "S:G$g" + std::to_string(i) + "$0_0$0({1}SC:U),F,0,0\n";
        for (unsigned i = 0; i < count; ++i)
            text += "L:G$g" + std::to_string(i) + "$0_0$0:" + Hex(i) + "\n";
        break;
    case CdbShape::Functions:
    case CdbShape::FunctionsDescending:
    case CdbShape::FunctionsAtOneAddress:
        WriteIn(folder, "m.c", "x\n");
        text = "M:m\n";
        for (unsigned i = 0; i < count; ++i)
            text += "F:G$f" + std::to_string(i) + "$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
        for (unsigned i = 0; i < count; ++i) {
            const unsigned at = shape == CdbShape::Functions ? i : count - 1 - i;
            const bool one = shape == CdbShape::FunctionsAtOneAddress;
            text += "L:G$f" + std::to_string(i) + "$0_0$0:" + Hex(one ? 0x10 : 2 * at) + "\n";
            text += "L:XG$f" + std::to_string(i) + "$0_0$0:" + Hex(one ? 0x10 : 2 * at + 1) + "\n";
        }
        break;
    case CdbShape::Locals:
    case CdbShape::Blocks:
        WriteIn(folder, "m.c", "x\n");
        text = "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
        for (unsigned i = 0; i < count; ++i) {
            const std::string block = shape == CdbShape::Blocks ? std::to_string(i + 1) : "1";
            text += "S:Lf$x" + std::to_string(i) + "$1$" + block + "({1}SC:U),E,0,0\n";
        }
        for (unsigned i = 0; i < count; ++i) {
            const std::string block = shape == CdbShape::Blocks ? std::to_string(i + 1) : "1";
            text += "L:Lf$x" + std::to_string(i) + "$1$" + block + ":" + Hex(i) + "\n";
        }
        break;
    case CdbShape::Modules:
    case CdbShape::SourcesInAnotherCase:
        for (unsigned m = 0; m < count; ++m) {
            const std::string name = "mod" + std::to_string(m);
            WriteIn(folder, (shape == CdbShape::Modules ? name : "MOD" + std::to_string(m)) + ".c",
                    "a\nb\nc\nd\n");
            text += "M:" + name + "\nF:G$f" + std::to_string(m) + "$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
            text += "S:G$v" + std::to_string(m) + "$0_0$0({1}SC:U),E,0,0\n";
        }
        for (unsigned m = 0; m < count; ++m) {
            text += "L:G$v" + std::to_string(m) + "$0_0$0:" + Hex(m & 0x7F) + "\n";
            text += "L:G$f" + std::to_string(m) + "$0_0$0:" + Hex(4 * m) + "\n";
            for (unsigned line = 1; line <= 4; ++line)
                text += "L:C$mod" + std::to_string(m) + ".c$" + std::to_string(line) +
                        "$0$0:" + Hex(4 * m + line - 1) + "\n";
            text += "L:XG$f" + std::to_string(m) + "$0_0$0:" + Hex(4 * m + 3) + "\n";
        }
        break;
    case CdbShape::StaticFunctionLocals:
        for (unsigned m = 0; m < count; ++m) {
            const std::string module = "mod" + std::to_string(m);
            WriteIn(folder, module + ".c", "a\nb\nc\nd\n");
            text += "M:" + module + "\n";
            for (unsigned f = 0; f < 8; ++f) {
                const std::string function = "f" + std::to_string(f);
                text += "F:F" + module + "$" + function + "$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
                for (unsigned l = 0; l < 4; ++l)
                    text += "S:L" + module + "." + function + "$x" + std::to_string(l) + "$1_0$" +
                            std::to_string(f + 1) + "({1}SC:U),E,0,0\n";
            }
        }
        for (unsigned m = 0; m < count; ++m)
            for (unsigned f = 0; f < 8; ++f)
                for (unsigned l = 0; l < 4; ++l)
                    text += "L:Lmod" + std::to_string(m) + ".f" + std::to_string(f) + "$x" +
                            std::to_string(l) + "$1_0$" + std::to_string(f + 1) + ":" +
                            Hex((m * 32 + f * 4 + l) & 0x7F) + "\n";
        break;
    case CdbShape::MissingSources:
        for (unsigned i = 0; i < count; ++i)
            WriteIn(folder, "other" + std::to_string(i) + ".c", "x\n");
        for (unsigned m = 0; m < count; ++m)
            text +=
                "M:mod" + std::to_string(m) + "\nL:C$mod" + std::to_string(m) + ".c$1$0$0:" + Hex(m) + "\n";
        break;
    case CdbShape::OneLargeSource: {
        // Short lines: counting them is the cost of a reading.
        std::string source;
        for (std::size_t n = 0; n < ((std::size_t(16) << 20) - 4096) / 2; ++n)
            source += "x\n";
        WriteIn(folder, "big.c", source);
        for (unsigned m = 0; m < count; ++m)
            text += "M:big\nL:C$big.c$" + std::to_string(m + 1) + "$0$0:" + Hex(m) + "\n";
        break;
    }
    }
    return text;
}

void ManyCdbRecords(benchmark::State &state, CdbShape shape) {
    const fs::path folder =
        kFolder / ("shape" + std::to_string(int(shape)) + "_" + std::to_string(state.range(0)));
    fs::create_directories(folder);
    const std::string path = (folder / "shape.cdb").string();
    WriteIn(folder, "shape.cdb", CdbOfShape(shape, unsigned(state.range(0)), folder));
    MeasurePeak(state, [&path] {
        LegacySymbolMode = true;
        ReadCdbFile(path);
    });
}
BENCHMARK_CAPTURE(ManyCdbRecords, globals, CdbShape::Globals)
    ->Arg(8192)
    ->Arg(65536)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, functions, CdbShape::Functions)
    ->Arg(4096)
    ->Arg(32768)
    ->Arg(524288)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, functions_descending, CdbShape::FunctionsDescending)
    ->Arg(65536)
    ->Arg(524288)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, functions_at_one_address, CdbShape::FunctionsAtOneAddress)
    ->Arg(65536)
    ->Arg(524288)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, locals, CdbShape::Locals)
    ->Arg(4096)
    ->Arg(32768)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, blocks, CdbShape::Blocks)
    ->Arg(4096)
    ->Arg(32768)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, modules, CdbShape::Modules)
    ->Arg(512)
    ->Arg(4096)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, static_function_locals, CdbShape::StaticFunctionLocals)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, missing_sources, CdbShape::MissingSources)
    ->Arg(1024)
    ->Arg(4096)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, sources_in_another_case, CdbShape::SourcesInAnotherCase)
    ->Arg(1024)
    ->Arg(4096)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ManyCdbRecords, one_large_source, CdbShape::OneLargeSource)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
