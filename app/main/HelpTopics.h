#pragma once
// The help: HTML pages in the installation's help/ folder, shown in the desktop's browser. One
// table maps the windows' help contexts to their pages; context 0 is Help Topics (index.html).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The help contexts of the windows and panels that have one.
inline constexpr int HelpTopicsContext = 0;
inline constexpr int PrgWindowHelpContext = 4200;
inline constexpr int SourceFormHelpContext = 4100;
inline constexpr int SymbolFormHelpContext = 4600;
inline constexpr int WatchHelpContext = 4700;
inline constexpr int TraceHelpContext = 4800;
inline constexpr int RegsPanelHelpContext = 7100;
inline constexpr int RegsFieldHelpContext = 7300;

// The widget property that carries a window's or panel's help context.
inline constexpr const char *HelpContextProperty = "HelpContext";

struct HelpTopic {
    int Context;
    const char *Page; // in the help folder
};
std::span<const HelpTopic> HelpTopics();

// <installation>/help.
std::filesystem::path HelpFolder();
// The page of a context in the help folder; nothing for a context without a page.
std::optional<std::filesystem::path> HelpPage(int context);
// "The help file <path> is not installed."
std::string HelpNotInstalledText(const std::filesystem::path &page);
// The page is installed but no browser or help viewer could be started: names the page's path.
std::string HelpNoViewerText(const std::filesystem::path &page);

// Shows the page of `context` (Help Topics for a context without a page) through the desktop's
// browser. A missing page, or one no browser shows, is reported (caption "Help"), never fatal.
void ShowHelpTopic(int context);
// Help Topics.
void HelpTopicsCommand();

// `--help-page N`: the absolute path of context N's page (0: Help Topics) when it is installed;
// otherwise nothing, with the reason in `error`.
std::optional<std::filesystem::path> HelpPageForArgument(std::string_view argument, std::string &error);
