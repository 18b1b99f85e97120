// Every test binary builds the programs it runs: building one test target alone, as a developer does
// after a change, must not leave a program that its tests start unbuilt or stale. The configuration
// writes what each test binary is built from and what building it builds first
// (cmake/VexoTestBinaries.cmake). A binary runs a program when its compile definitions name the
// program's file, or when one of its sources, or a header of tests/ that one includes, starts the
// program by its path in the build tree or through qlbsim's process runner.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_programs_test {

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

struct Binary {
    std::vector<fs::path> sources;
    std::set<std::string> builds;
    std::map<std::string, std::string> runs; // program -> where the binary runs it
};

struct Build {
    std::map<std::string, Binary> binaries;
    std::set<std::string> programs;
};

Build ReadBinaries(const fs::path &file) {
    Build build;
    std::ifstream in(file);
    Binary *binary = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
        if (key == "binary") binary = &build.binaries[value];
        if (key == "program") build.programs.insert(value);
        if (binary == nullptr) continue;
        if (key == "source") binary->sources.push_back(value);
        if (key == "builds") binary->builds.insert(value);
        if (key == "names") binary->runs.emplace(value, "its compile definitions");
    }
    return build;
}

std::string ReadText(const fs::path &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ways a test starts a program other than by a compile definition: the program's path in the
// build tree, and qlbsim's process runner.
void FindRuns(const std::string &text, const std::string &where, std::map<std::string, std::string> &runs) {
    static const std::regex buildPath(R"(tests/support/[A-Za-z0-9_-]+/([A-Za-z0-9_-]+)["' ])");
    for (std::sregex_iterator m(text.begin(), text.end(), buildPath), end; m != end; ++m)
        runs.emplace((*m)[1].str(), where);
    // Written in two pieces: this file names them without running them.
    static const std::string vexoPath = std::string("\"app\" / ") + "\"vexo\"";
    static const std::string qlbsimRunner = std::string("Qlbsim") + "Process";
    if (text.find(vexoPath) != std::string::npos) runs.emplace("vexo", where);
    if (text.find(qlbsimRunner) != std::string::npos) runs.emplace("qlbsim", where);
}

// The file and the headers of tests/ it includes, at any depth.
void Scan(const fs::path &file, std::set<fs::path> &seen, std::map<std::string, std::string> &runs) {
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(file, ec);
    if (!seen.insert(path).second || !fs::is_regular_file(path, ec)) return;
    const std::string text = ReadText(path);
    FindRuns(text, fs::relative(path, SourceDir()).generic_string(), runs);
    static const std::regex include(R"(#\s*include\s*"([^"]+)\")");
    const fs::path tests = fs::weakly_canonical(SourceDir() / "tests");
    for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m) {
        for (const fs::path &header : {SourceDir() / (*m)[1].str(), path.parent_path() / (*m)[1].str()}) {
            const fs::path found = fs::weakly_canonical(header, ec);
            const std::string relative = fs::relative(found, tests, ec).generic_string();
            if (!ec && !relative.starts_with("..") && fs::is_regular_file(found, ec)) Scan(found, seen, runs);
        }
    }
}

Build ScannedBuild() {
    Build build = ReadBinaries(TEST_BINARIES_FILE);
    for (auto &[name, binary] : build.binaries) {
        std::set<fs::path> seen;
        for (const fs::path &source : binary.sources)
            Scan(source, seen, binary.runs);
    }
    return build;
}

TEST(TestPrograms, EveryTestBinaryBuildsTheProgramsItRuns) {
    const Build build = ScannedBuild();
    // The scan sees the runs it is written for.
    ASSERT_TRUE(build.binaries.count("tree_tests")) << TEST_BINARIES_FILE;
    ASSERT_TRUE(build.programs.count("simrun"));
    for (const auto &[name, program] : {std::pair{"wizardrun_tests", "wizardrun"},
                                        {"simrun_tests", "simrun"},
                                        {"board_tests", "qlbsim"},
                                        {"sim_diff_tests", "simrun"}}) {
        ASSERT_TRUE(build.binaries.count(name)) << name;
        EXPECT_TRUE(build.binaries.at(name).runs.count(program)) << name << " " << program;
        EXPECT_TRUE(build.binaries.at(name).builds.count(program)) << name << " " << program;
    }

    for (const auto &[name, binary] : build.binaries)
        for (const auto &[program, where] : binary.runs)
            if (build.programs.count(program) && !binary.builds.count(program))
                ADD_FAILURE() << name << " runs " << program << " (" << where
                              << ") but does not build it first: add_dependencies(" << name << " " << program
                              << ")";
}

} // namespace

} // namespace test_programs_test
