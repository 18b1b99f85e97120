/*
 * Maps help contexts to HTML pages in the installation's help folder and opens them. HelpPage
 * looks a context up in the single Topics table. ShowHelpTopic falls back to the Help Topics page,
 * checks that the file exists and hands it to MainHooks.OpenDocument. It reports a missing page,
 * or one nothing could show, in a warning box. HelpPageForArgument serves the command-line option
 * from the same table, but puts its failure text into `error` instead of showing it.
 */
#include "app/main/HelpTopics.h"

#include <charconv>
#include <system_error>

#include "app/main/MainHooks.h"
#include "app/main/RecentProjects.h"
#include "app/windows/BreakDialog.h"
#include "app/windows/RamWindow.h"
#include "app/windows/RegisterWindowHelp.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/TermSettings.h"
#include "app/windows/XramWindow.h"
#include "platform/messages.h"

namespace {

// HelpPage searches this table from the front, so the first entry for a context wins. Context 0
// has to stay listed, because ShowHelpTopic dereferences its page without a check when it falls
// back.
constexpr HelpTopic Topics[] = {
    {HelpTopicsContext, "index.html"},
    // The program window's listing has no context of its own: its help is the window's page.
    {SourceFormHelpContext, "4100.html"},
    {PrgWindowHelpContext, "4200.html"},
    {RamWindowHelpContext, "4300.html"},
    {XramWindowHelpContext, "4400.html"},
    {SfrWindowHelpContext, "4500.html"},
    {SymbolFormHelpContext, "4600.html"},
    {WatchHelpContext, "4700.html"},
    {TraceHelpContext, "4800.html"},
    {UartTermHelpContext, "4900.html"},
    {BreakHelpContext, "5700.html"},
    {IntWindowHelpContext, "6100.html"},
    {Port0WindowHelpContext, "6200.html"},
    {Port1WindowHelpContext, "6300.html"},
    {Port2WindowHelpContext, "6400.html"},
    {Port3WindowHelpContext, "6500.html"},
    {Timer0WindowHelpContext, "6600.html"},
    {Timer1WindowHelpContext, "6700.html"}, // timer 1 and the timer 2 windows
    {UartWindowHelpContext, "6800.html"},
    {RegsPanelHelpContext, "7100.html"},
    {RegsFieldHelpContext, "7300.html"},
    // The new-project wizard's pages and the settings dialog's pages.
    {2000, "2000.html"},
    {2100, "2100.html"},
    {2200, "2200.html"},
    {2300, "2300.html"},
    {2400, "2400.html"},
    {2700, "2700.html"},
    {2800, "2800.html"},
    {3500, "3500.html"},
    {3510, "3510.html"},
    {3520, "3520.html"},
    {3530, "3530.html"},
    {3540, "3540.html"},
};

// The error_code overload does not throw. A path that cannot be examined, or a directory with the
// page's name, counts as not installed.
bool Installed(const std::filesystem::path &page) {
    std::error_code ec;
    return std::filesystem::is_regular_file(page, ec);
}

} // namespace

std::span<const HelpTopic> HelpTopics() {
    return Topics;
}

std::filesystem::path HelpFolder() {
    return platform::InstallFolder(MainSettings()) / "help";
}

std::optional<std::filesystem::path> HelpPage(int context) {
    for (const HelpTopic &topic : Topics) {
        if (topic.Context == context) return HelpFolder() / topic.Page;
    }
    return std::nullopt;
}

std::string HelpNotInstalledText(const std::filesystem::path &page) {
    return "The help file " + page.string() + " is not installed.";
}

std::string HelpNoViewerText(const std::filesystem::path &page) {
    // The path on a line of its own: a message box breaks lines after a "/" as well.
    return "No browser or help viewer could be started to show the help file\n" + page.string() +
           "\nOpen it by hand.";
}

void ShowHelpTopic(int context) {
    // A context without a page falls back to index.html. value_or evaluates its argument, so the
    // fallback lookup runs even when the context has a page.
    const std::filesystem::path page = HelpPage(context).value_or(*HelpPage(HelpTopicsContext));
    if (!Installed(page)) {
        platform::ShowMessage("Help", HelpNotInstalledText(page), platform::MessageKind::Warning);
        return;
    }
    // The page is there: when nothing can show it, name it so that the user can open it by hand.
    const auto notShown = [page] {
        platform::ShowMessage("Help", HelpNoViewerText(page), platform::MessageKind::Warning);
    };
    // With no hook set, nothing can show the page, so the user is told at once.
    if (MainHooks.OpenDocument)
        MainHooks.OpenDocument(page.string(), notShown);
    else
        notShown();
}

void HelpTopicsCommand() {
    ShowHelpTopic(HelpTopicsContext);
}

std::optional<std::filesystem::path> HelpPageForArgument(std::string_view argument, std::string &error) {
    int context = 0;
    const char *end = argument.data() + argument.size();
    // from_chars accepts an optional minus sign but no plus and no blanks, and the whole argument
    // must be consumed. "42" parses, while "42x", " 42", "" and a number too large for int are
    // rejected. "-5" parses but has no page.
    const auto [last, ec] = std::from_chars(argument.data(), end, context);
    const std::optional<std::filesystem::path> page =
        argument.empty() || ec != std::errc() || last != end ? std::nullopt : HelpPage(context);
    if (!page) {
        error = "No help topic " + std::string(argument) + ".";
        return std::nullopt;
    }
    std::error_code failed;
    // On failure, absolute with an error code yields an empty path, which Installed then rejects.
    // lexically_normal removes "." and ".." segments from the reported path.
    const std::filesystem::path absolute = std::filesystem::absolute(*page, failed).lexically_normal();
    if (!Installed(absolute)) {
        error = HelpNotInstalledText(absolute);
        return std::nullopt;
    }
    return absolute;
}
