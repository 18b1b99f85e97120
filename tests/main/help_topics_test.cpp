// The help pages: every mapped page is in data/help and links only inside it; a page is shown
// through the desktop's browser, a missing one is reported; `vexo --help-page N` names the page.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/main/HelpTopics.h"
#include "platform/settings.h"
#include "tests/main/main_fixture.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// The help folder of the source tree. Tests that delete pages work on a copy, so this folder is
// only ever read.
fs::path SourceHelp() {
    return main_test::SourceDir() / "data" / "help";
}

// The targets of href and src attributes, fragments included.
std::vector<std::string> Links(const std::string &html) {
    // Captures the double-quoted value after href or src, in any case and with spaces around the
    // equals sign. For example, `<a HREF = "x.html#top">` yields "x.html#top". Single-quoted and
    // unquoted values are not matched. The regex is static, so it is built once.
    static const std::regex link(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// The id attributes of a page: where its fragments may point.
std::set<std::string> Anchors(const std::string &html) {
    // The leading whitespace keeps attributes that merely end in "id" from counting. For example,
    // `data-id="x"` is skipped because a '-' comes before "id".
    static const std::regex id(R"re(\sid\s*=\s*"([^"]*)")re", std::regex::icase);
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(HelpPagesTest, EveryMappedPageIsInTheSourceTree) {
    // A repeated Context makes insert return false in `.second`, which flags a duplicate mapping.
    std::set<int> contexts;
    for (const HelpTopic &topic : HelpTopics()) {
        EXPECT_TRUE(contexts.insert(topic.Context).second) << "context " << topic.Context << " twice";
        // Fails for a missing page and also for a directory with the page's name.
        EXPECT_TRUE(fs::is_regular_file(SourceHelp() / topic.Page)) << topic.Page;
    }
    // The windows this program has: Help Topics, the trace window, the hardware breakpoint dialog,
    // the registers panel and its fields.
    for (int context : {0, 4800, 5700, 7100, 7300})
        EXPECT_TRUE(contexts.count(context)) << context;
    // The peripheral register windows.
    for (int context : {6100, 6200, 6300, 6400, 6500, 6600, 6700, 6800})
        EXPECT_TRUE(contexts.count(context)) << context;
}

TEST(HelpPagesTest, EveryLinkResolvesInsideTheHelpFolder) {
    // Resolves the root so that lexically_relative below compares two canonical paths. This throws
    // if the folder does not exist.
    const fs::path root = fs::canonical(SourceHelp());
    int pages = 0;
    // directory_iterator is not recursive: only the pages directly in the folder are checked.
    for (const auto &entry : fs::directory_iterator(root)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string html = main_test::ReadText(entry.path());
        for (const std::string &link : Links(html)) {
            SCOPED_TRACE(entry.path().filename().string() + " -> " + link);
            // Any colon counts as a scheme, so "http:", "mailto:" and a colon in a file name all
            // fail.
            EXPECT_EQ(link.find(':'), std::string::npos) << "no scheme: the pages stay local";
            const std::size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            // A link with an empty file part, such as "#top", points into the page itself. Without
            // '#', substr keeps the whole link.
            const fs::path target = file.empty() ? entry.path() : root / file;
            std::error_code ec;
            // Resolves ".." and symlinks so that "../x.html" lands outside root. With ec, a bad
            // path does not throw, and the check below fails on it instead.
            const fs::path resolved = fs::weakly_canonical(target, ec);
            ASSERT_TRUE(fs::is_regular_file(resolved));
            const std::string relative = resolved.lexically_relative(root).generic_string();
            // lexically_relative gives "" when no relative path exists and "..…" when the target
            // is above root. Both mean the link leaves the help folder.
            EXPECT_FALSE(relative.empty() || relative.starts_with("..")) << "outside the help folder";
            if (hash != std::string::npos) {
                // "7100.html#regs" needs `id="regs"` somewhere in 7100.html.
                EXPECT_TRUE(Anchors(main_test::ReadText(resolved)).count(link.substr(hash + 1)));
            }
        }
    }
    // Keeps an empty or wrong folder from passing with no links checked.
    EXPECT_GE(pages, 4);
}

class HelpTopicsTest : public ::testing::Test {
  protected:
    // Points the installation Path setting at the scratch folder and copies the pages there. Tests
    // can then remove pages without touching the source tree.
    void SetUp() override {
        // The installation is the scratch folder, with a copy of the help pages.
        MainSettings().WriteString(platform::kVexoSettingsKey, "Path", scratch_.dir().string());
        fs::copy(SourceHelp(), scratch_.dir() / "help", fs::copy_options::recursive);
        // Records each opened path instead of starting a browser. When browserWorks_ is false, it
        // calls notShown, the opener's way of reporting that nothing could show the page.
        MainHooks.OpenDocument = [this](const std::string &path, std::function<void()> notShown) {
            shown_.push_back(path);
            if (!browserWorks_) notShown();
        };
    }
    // The absolute path the code under test is expected to open or name.
    fs::path Page(const char *name) const { return scratch_.dir() / "help" / name; }

    platform::MessageRecorder messages_;
    main_test::ScratchProject scratch_;
    std::vector<std::string> shown_;
    bool browserWorks_ = true;
};

// Contexts 1234 and -1 have no mapping and fall back to index.html, as context 0 does.
TEST_F(HelpTopicsTest, ContextsOpenTheirPagesAndUnknownOnesHelpTopics) {
    const struct {
        int Context;
        const char *Page;
    } cases[] = {{0, "index.html"},   {4800, "4800.html"},  {7100, "7100.html"},
                 {7300, "7300.html"}, {1234, "index.html"}, {-1, "index.html"}};
    for (const auto &c : cases) {
        // Cleared per case so that each expectation sees exactly the one path opened by this
        // context.
        shown_.clear();
        ShowHelpTopic(c.Context);
        EXPECT_EQ(shown_, std::vector<std::string>{Page(c.Page).string()}) << c.Context;
    }
    shown_.clear();
    HelpTopicsCommand();
    EXPECT_EQ(shown_, std::vector<std::string>{Page("index.html").string()});
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(HelpTopicsTest, AMissingPageOrNoBrowserIsReportedNeverFatal) {
    // With the page gone, nothing is opened and a single "not installed" message is shown.
    fs::remove(Page("4800.html"));
    ShowHelpTopic(4800);
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].caption, "Help");
    EXPECT_EQ(messages_.Texts()[0], "The help file " + Page("4800.html").string() + " is not installed.");

    browserWorks_ = false; // no browser on this desktop
    ShowHelpTopic(7100);
    EXPECT_EQ(shown_, std::vector<std::string>{Page("7100.html").string()});
    ASSERT_EQ(messages_.Texts().size(), 2u);
    // The page is there: the message names it for opening by hand and does not call it missing.
    EXPECT_EQ(messages_.Texts()[1], "No browser or help viewer could be started to show the help file\n" +
                                        Page("7100.html").string() + "\nOpen it by hand.");
    EXPECT_EQ(messages_.Texts()[1].find("not installed"), std::string::npos);
}

TEST_F(HelpTopicsTest, HelpPageArgumentNamesTheAbsolutePathOrSaysWhy) {
    std::string error;
    EXPECT_EQ(HelpPageForArgument("0", error), Page("index.html"));
    EXPECT_EQ(HelpPageForArgument("4800", error), Page("4800.html"));
    // Rejected arguments: empty, non-digit, letter O for zero, a trailing space, negative, very
    // long, and a number with no mapping. Each gets the same message quoting the argument as
    // given.
    for (const char *argument : {"", "x", "48OO", "4800 ", "-5", "99999999999", "1234"}) {
        // Cleared so that each check sees only this argument's message.
        error.clear();
        EXPECT_FALSE(HelpPageForArgument(argument, error)) << argument;
        EXPECT_EQ(error, "No help topic " + std::string(argument) + ".");
    }
    fs::remove(Page("7300.html"));
    // A mapped context whose page is gone reports the missing file, not an unknown topic.
    EXPECT_FALSE(HelpPageForArgument("7300", error));
    EXPECT_EQ(error, "The help file " + Page("7300.html").string() + " is not installed.");
}

} // namespace

namespace {

struct ProgramAnswer {
    // Stays -1 unless RunCommand supplies a status.
    int Status = -1;
    std::string Out;
};

// Runs `vexo --help-page <argument>` with its settings in `config` (stderr folded into the output).
ProgramAnswer AskProgram(const fs::path &config, const std::string &argument) {
    const char *build = std::getenv("VEXO_BINARY_DIR");
    // Without VEXO_BINARY_DIR, the bare name "vexo" is left to the shell's PATH lookup.
    const fs::path program = build != nullptr ? fs::path(build) / "app" / "vexo" : fs::path("vexo");
    // Unsets the display variables so the program has to answer without a display. XDG_CONFIG_HOME
    // points its settings at `config`.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" +
                                config.string() + "' '" + program.string() + "' --help-page '" + argument +
                                "' 2>&1";
    const testing_support::CommandRun run = testing_support::RunCommand(command);
    return {run.Status, run.Output};
}

TEST(HelpPageOption, PrintsThePageWithoutADisplayOrSaysWhyNot) {
    const main_test::ScratchProject scratch;
    const fs::path config = scratch.dir() / "config";
    // No settings: the installation is the source tree's data folder.
    ProgramAnswer answer = AskProgram(config, "0");
    EXPECT_EQ(answer.Status, 0) << answer.Out;
    ASSERT_TRUE(answer.Out.starts_with("help_page=")) << answer.Out;
    // The output is "help_page=" (10 characters), the path, then a newline, and substr drops both
    // ends. For example, "help_page=/a/index.html\n" has 24 characters, and substr(10, 13) gives
    // "/a/index.html".
    const fs::path page = answer.Out.substr(10, answer.Out.size() - 11);
    EXPECT_TRUE(page.is_absolute());
    // equivalent compares the files themselves rather than path spellings. It throws if either
    // path is missing.
    EXPECT_TRUE(fs::equivalent(page, SourceHelp() / "index.html"));

    // An installation whose trace page was deleted.
    fs::copy(SourceHelp(), scratch.dir() / "help", fs::copy_options::recursive);
    fs::remove(scratch.dir() / "help" / "4800.html");
    // Written under the XDG_CONFIG_HOME that AskProgram passes, so the next runs take the scratch
    // folder as the installation.
    platform::Settings(config / "vexo" / "settings.ini")
        .WriteString(platform::kVexoSettingsKey, "Path", scratch.dir().string());
    answer = AskProgram(config, "7100");
    EXPECT_EQ(answer.Status, 0);
    EXPECT_EQ(answer.Out, "help_page=" + (scratch.dir() / "help" / "7100.html").string() + "\n");
    answer = AskProgram(config, "4800");
    // A missing page exits with status 1 and prints the reason with a trailing newline.
    EXPECT_EQ(answer.Status, 1);
    EXPECT_EQ(answer.Out,
              "The help file " + (scratch.dir() / "help" / "4800.html").string() + " is not installed.\n");
    // 12 is not a mapped context, so the answer is "No help topic" rather than a missing file.
    answer = AskProgram(config, "12");
    EXPECT_EQ(answer.Status, 1);
    EXPECT_EQ(answer.Out, "No help topic 12.\n");
}

} // namespace
