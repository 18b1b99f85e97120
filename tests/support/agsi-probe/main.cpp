// agsi-probe LIB.so [CONFIG] [--script FILE]: loads a simulator plug-in into the test host, prints what it
// registers and its reset, then runs the script (FILE "-" is standard input).
// Exit: 0 done; 1 check or initialisation failed; 2 usage or script error; 3 the plug-in broke a host rule.
#include "tests/support/agsi-probe/probe.h"
#include "tests/support/agsi-probe/script.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {
int Usage() {
    std::cerr << "usage: agsi-probe LIB.so [CONFIG] [--script FILE]\n";
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return Usage();
    const std::string library = argv[1];
    std::string config, script;
    bool haveScript = false;
    int i = 2;
    if (i < argc && std::string(argv[i]).rfind("--", 0) != 0) config = argv[i++];
    for (; i < argc; ++i) {
        if (std::string(argv[i]) == "--script" && i + 1 < argc && !haveScript) {
            script = argv[++i];
            haveScript = true;
        } else {
            return Usage();
        }
    }

    std::ifstream file;
    if (haveScript && script != "-") {
        file.open(script);
        if (!file) {
            std::cerr << "agsi-probe: cannot read " << script << "\n";
            return 2;
        }
    }

    // Read whole: the host settings at its head apply before the library is initialised.
    std::stringstream text;
    if (haveScript) text << (script == "-" ? std::cin : file).rdbuf();

    Probe probe(std::cout);
    std::string error;
    if (haveScript && !ApplyHostSettings(text, probe, error)) {
        std::cerr << "agsi-probe: " << error << "\n";
        return 2;
    }
    if (!probe.Start(library, config)) {
        std::cerr << "agsi-probe: " << probe.error << "\n";
        return 1;
    }
    probe.PrintRegistration();
    int status = 0;
    if (haveScript) {
        text.clear();
        text.seekg(0);
        if (!RunScript(text, probe, error)) {
            std::cerr << "agsi-probe: " << error << "\n";
            status = 2;
        }
    }
    if (!probe.Violations().empty()) {
        for (const std::string &v : probe.Violations())
            std::cout << "violation=" << v << "\n";
        return 3;
    }
    return status;
}
