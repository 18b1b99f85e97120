#pragma once
// The host of tests/support driving the driver linked into the test (its hooks are not among the
// library's exports), not a loaded library.

#include <gtest/gtest.h>

#include "agdi/driver_entry.h"
#include "tests/support/agdihost/agdihost.h"

namespace agditest {

class InProcessHost {
  public:
    InProcessHost() {
        agdihost::AgdiHost &h = host;
        h.Init = &agdi::Init;
        h.MemAcc = &agdi::MemAcc;
        h.MemAtt = &agdi::MemAtt;
        h.AllReg = [](uint32_t code, void *) { return agdi::AllReg(code); };
        h.RegAcc = &agdi::RegAcc;
        h.BpInfo = &agdi::BpInfo;
        h.BreakFunc = [](uint32_t code, uint32_t, uint32_t *address, AgBreakpointNode *node) {
            return agdi::BreakFunc(code, address, node);
        };
        h.GoStep = &agdi::GoStep;
        h.Serial = &agdi::Serial;
        h.HistFunc = &agdi::HistFunc;
        h.EnumUv351 = &agdi::EnumTarget;
        h.DllUv3Cap = &agdi::Capabilities;
        h.setTarget("8051", "-U1");
        EXPECT_EQ(h.enumerate(), 8051);
        h.handOver();
    }
    // The driver stays in the process: it keeps nothing of this host.
    ~InProcessHost() {
        for (const uint32_t code : {AG_INIT_HOST_WINDOW, AG_INIT_BREAK_LIST, AG_INIT_PC_VARIABLE,
                                    AG_INIT_CALLBACK, AG_INIT_EXT_DIALOG, AG_INIT_HOST_INSTANCE})
            agdi::Init(code, nullptr);
    }
    agdihost::AgdiHost host;
};

} // namespace agditest
