#pragma once
// simrun's watch options: --watch EXPR (repeatable), --watch-file FILE, --save-watch FILE.
#include <string>
#include <vector>

struct WatchRunOptions {
    std::vector<std::string> exprs;
    std::string file; // loaded before the run as "Load from file..." does
    std::string save; // written after the run as "Save to file..." does
};

// Takes the option at argv[i] (and its value) when it is one of the three; "" or an error message.
bool TakeWatchOption(int argc, char **argv, int &i, WatchRunOptions &options, std::string &error);

// Before the run: loads the watch file of the project's model; false when the file was refused.
bool LoadRunWatchFile(const WatchRunOptions &options);

// After the run: adds and prints every --watch, prints the rows of a watch file (or watch_file=refused)
// and saves. Returns "" or an error message (an EXPR that names nothing, a file that cannot be written).
std::string PrintRunWatches(const WatchRunOptions &options, bool fileRefused);
