// The plug-in library's one export, compiled once per build with AGSI_PLUGIN_BUILD naming the build.
#include "agsi/agsi.h"
#include "agsi/plugin.h"

extern "C" __attribute__((visibility("default"))) uint32_t AgsiEntry(uint32_t code, void *arg) {
    return agsi::Entry(PluginBuild::AGSI_PLUGIN_BUILD, code, arg);
}
