#pragma once
// Watch files read back through simrun's "Load from file" and "Save to file", over simulator projects of
// SDCC and OMF-51 programs copied into the test's scratch folder.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

class WatchReadBack : public DebugInfoTest {
  public:
    using Keys = std::map<std::string, std::string>;

  protected:
    // One build of fixtures/watch/memlocal.c as the project's program (its files under the build's name,
    // copied over those of an earlier build), run to the line marked STOP:<stop> with these arguments.
    Keys RunBuild(const std::string &build, const char *stop, const std::string &arguments) {
        return RunBuildOf("memlocal", build, stop, arguments);
    }
    // The same for a build of fixtures/watch/<program>.c; a stop of nullptr runs to main.
    Keys RunBuildOf(const std::string &program, const std::string &build, const char *stop,
                    const std::string &arguments) {
        namespace fs = std::filesystem;
        const std::string source = program + ".c";
        if (!fs::exists(dir_ / source)) fs::copy_file(FixturePath("watch/" + source), dir_ / source);
        for (const char *ext : {".cdb", ".ihx", ".map"})
            fs::copy_file(FixturePath("watch/" + build + ext), dir_ / (program + ext),
                          fs::copy_options::overwrite_existing);
        if (stop == nullptr)
            return RunProject("CDB", "./" + program + ".cdb", "--commands main " + arguments);
        return RunProject("CDB", "./" + program + ".cdb",
                          "--break-line " + source + ":" + std::to_string(StopLine(Scratch(source), stop)) +
                              " --commands run " + arguments);
    }
    // simrun over a simulator project of this program, ending with `status`; the keys it printed.
    Keys RunProject(const std::string &type, const std::string &program, const std::string &arguments,
                    int status = 0) {
        WriteText("p.vexo",
                  "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\nFILE_TYPE=" +
                      type + "\nFILE_PATH=" + program + "\nUSE_CODE_FILE=TRUE\n");
        const SimrunResult result = RunSimrun("--project '" + Scratch("p.vexo") + "' " + arguments);
        EXPECT_EQ(result.Status, status) << result.Output;
        return result.Keys;
    }
    // The rows simrun printed for a watch file (row.1, row.2 ...).
    static std::vector<std::string> Rows(const Keys &keys) {
        std::vector<std::string> rows;
        for (std::size_t n = 1; keys.count("row." + std::to_string(n)) != 0; ++n)
            rows.push_back(keys.at("row." + std::to_string(n)));
        return rows;
    }
    std::string WatchFile(const std::string &name) const { return "'" + Scratch(name) + "'"; }
};
