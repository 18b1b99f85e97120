/*
 * Builds each I/O port window from a PortWindow and three rows in one group box captioned "Port
 * n": bit-number heads, the SFR edit with eight bit boxes, and the pins edit with eight pin boxes,
 * the last row marked as pins.
 */
#include "app/windows/ui/PortForms.h"

#include "app/windows/PortWindow.h"

namespace {

// Indexed with port & 3, so any port number picks one of these four captions.
const char *const Captions[] = {"I/O Port 0", "I/O Port 1", "I/O Port 2", "I/O Port 3"};

std::vector<FormRow> PortRows(int port) {
    const std::string n = "Port" + std::to_string(port);
    const std::string group = "Port " + std::to_string(port);
    std::vector<FormRow> rows = {
        {group, {"#"}}, {group, {n + "_SFR_Edit"}}, {group, {n + "_Pins_Edit"}, true}};
    // Bits run from 7 down to 0, so bit 7 stands leftmost; port 2 gives "#7", "Port2_B7" and
    // "Port2_P7" first.
    for (int bit = 7; bit >= 0; --bit) {
        rows[0].Names.push_back("#" + std::to_string(bit));
        rows[1].Names.push_back(n + "_B" + std::to_string(bit));
        rows[2].Names.push_back(n + "_P" + std::to_string(bit));
    }
    return rows;
}

} // namespace

TPortForm::TPortForm(int port, const char *className, QWidget *parent)
    : TRegisterForm(std::make_unique<PortWindow>(port), className, Captions[port & 3], PortRows(port),
                    parent) {}
