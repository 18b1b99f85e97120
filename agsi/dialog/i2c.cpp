// The dialogs of the I2C bus master and slave: registers only, no model. The control and status registers
// of each share one byte of the SFR space, so their bits show in both groups.
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

constexpr const char *From2[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
constexpr const char *From1[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};

constexpr ControlSpec MasterControls[] = {
    {0, K::Group, "Control", ""},
    {3223, K::Edit, "I2CMCR:", "Control"},
    {3158, K::Check, "RUN:", "Control"},
    {3224, K::Check, "START:", "Control"},
    {3225, K::Check, "STOP:", "Control"},
    {3226, K::Check, "ACK:", "Control"},
    {3227, K::Check, "HS:", "Control"},
    {0, K::Group, "Status", ""},
    {3230, K::Edit, "I2CMSR:", "Status"},
    {3231, K::Check, "BUSY:", "Status"},
    {3232, K::Check, "ERROR:", "Status"},
    {3233, K::Check, "ADDR_ACK:", "Status"},
    {3234, K::Check, "DATA_ACK:", "Status"},
    {3235, K::Check, "ARB_LOST:", "Status"},
    {3236, K::Check, "IDLE:", "Status"},
    {3237, K::Check, "BUS_BUSY:", "Status"},
    {0, K::Group, "Timer period", ""},
    {3254, K::Edit, "I2CMTP:", "Timer period"},
    {3240, K::Check, "S,F/H:", "Timer period"},
    {3242, K::ReadOnly, "PERIOD:", "Timer period"},
    {3255, K::ReadOnly, "FREQUENCY:", "Timer period"},
    {0, K::Group, "Slave address", ""},
    {3238, K::Edit, "I2CMSA:", "Slave address"},
    {3243, K::Check, "R/S", "Slave address"},
    {0, K::Group, "Rec/Trn Buffer", ""},
    {3239, K::Edit, "I2CMBUF:", "Rec/Trn Buffer"},
    {0, K::Group, "Core configuration", ""},
    {3248, K::Combo, "SCL_LOW_PERIOD:", "Core configuration", From2},
    {3249, K::Combo, "SCL_HIGH_PERIOD:", "Core configuration", From2},
    {3250, K::Combo, "DATA_SETUP_TIME:", "Core configuration", From1},
    {3251, K::Combo, "START_SETUP_TIME:", "Core configuration", From2},
    {3252, K::Combo, "START_HOLD_TIME:", "Core configuration", From2},
    {3253, K::Combo, "STOP_SETUP_TIME:", "Core configuration", From2},
};
constexpr Binding MasterBindings[] = {
    {3223, Bind::Byte, sfr::I2CMCR},      {3158, Bind::Bit, sfr::I2CMCR, 0x01},
    {3224, Bind::Bit, sfr::I2CMCR, 0x02}, {3225, Bind::Bit, sfr::I2CMCR, 0x04},
    {3226, Bind::Bit, sfr::I2CMCR, 0x08}, {3227, Bind::Bit, sfr::I2CMCR, 0x10},
    {3230, Bind::Byte, sfr::I2CMCR},      {3231, Bind::Bit, sfr::I2CMCR, 0x01},
    {3232, Bind::Bit, sfr::I2CMCR, 0x02}, {3233, Bind::Bit, sfr::I2CMCR, 0x04},
    {3234, Bind::Bit, sfr::I2CMCR, 0x08}, {3235, Bind::Bit, sfr::I2CMCR, 0x10},
    {3236, Bind::Bit, sfr::I2CMCR, 0x20}, {3237, Bind::Bit, sfr::I2CMCR, 0x40},
    {3254, Bind::Byte, sfr::I2CMTP},      {3240, Bind::Bit, sfr::I2CMTP, 0x80},
    {3238, Bind::Byte, sfr::I2CMSA},      {3243, Bind::Bit, sfr::I2CMSA, 0x01},
    {3239, Bind::Byte, sfr::I2CMBUF},
};

// The "Core configuration" lists: id, the number of the first item, the default position.
struct CoreList {
    int id, first, position;
};
constexpr CoreList CoreLists[] = {{3248, 2, 6}, {3249, 2, 4}, {3250, 1, 3},
                                  {3251, 2, 6}, {3252, 2, 6}, {3253, 2, 4}};

class I2cmPresenter : public DialogPresenter {
  public:
    I2cmPresenter() : DialogPresenter(MasterControls, MasterBindings) {}

  protected:
    void OnSetUp(DialogSink &sink) override {
        // Each stored number equals the number its list shows, so the period matches what the user sees.
        for (size_t i = 0; i < std::size(CoreLists); ++i) {
            stored_[i] = CoreLists[i].first + CoreLists[i].position;
            sink.SetIndex(CoreLists[i].id, CoreLists[i].position);
        }
        // Opening sets the timer period the program sees: bits 0 and 1 on, bit 4 kept, the others off.
        HostCallbacks.AgsiWriteSFR(sfr::I2CMTP, 0x03, 0xEF);
    }
    void ShowComputed(DialogSink &sink) override {
        const uint32_t rate = HostCallbacks.AgsiGetExternalClockRate();
        // Neither a clock rate of 0 nor one above 1 GHz (a period of 0 ns) gives a period; nor does one so
        // low that the period does not fit 32 bits.
        std::string period = "-", frequency = "-";
        const uint64_t t = rate ? 1000000000u / rate : 0;
        const uint64_t p = (2 * uint64_t(Sfr(sfr::I2CMTP) & 0xEF) + 2) * (stored_[0] + stored_[1]) * t;
        if (p != 0 && p <= UINT32_MAX) {
            period = std::to_string(p) + " nS";
            frequency = p < 1000 ? std::to_string(1000 / p) + " MHz" : std::to_string(1000000 / p) + " kHz";
        }
        ShowText(sink, 3242, period);
        ShowText(sink, 3255, frequency);
    }
    void OnSelected(DialogSink &, int id, int index) override {
        for (size_t i = 0; i < std::size(CoreLists); ++i) {
            if (CoreLists[i].id != id || index < 0 || index > 13) continue;
            stored_[i] = CoreLists[i].first + index;
            if (i < 2) HostCallbacks.AgsiUpdateWindows(); // the period follows SCL low and high
        }
    }

  private:
    uint32_t stored_[std::size(CoreLists)] = {};
};

constexpr ControlSpec SlaveControls[] = {
    {0, K::Group, "Control", ""},
    {3158, K::Check, "DA:", "Control"},
    {0, K::Group, "Status", ""},
    {3244, K::Check, "TREQ:", "Status"},
    {3245, K::Check, "RREQ:", "Status"},
    {0, K::Group, "Own Address", ""},
    {3246, K::Edit, "I2CSADR:", "Own Address"},
    {0, K::Group, "Rec/Trn Buffer", ""},
    {3247, K::Edit, "I2CSBUF:", "Rec/Trn Buffer"},
};
constexpr Binding SlaveBindings[] = {
    {3158, Bind::Bit, sfr::I2CSCR, 0x01}, {3244, Bind::Bit, sfr::I2CSCR, 0x02},
    {3245, Bind::Bit, sfr::I2CSCR, 0x01}, {3246, Bind::Byte, sfr::I2CSADR},
    {3247, Bind::Byte, sfr::I2CSBUF},
};

class I2csPresenter : public DialogPresenter {
  public:
    I2csPresenter() : DialogPresenter(SlaveControls, SlaveBindings) {}
};

} // namespace

std::unique_ptr<DialogPresenter> MakeI2cmPresenter() {
    return std::make_unique<I2cmPresenter>();
}
std::unique_ptr<DialogPresenter> MakeI2csPresenter() {
    return std::make_unique<I2csPresenter>();
}

} // namespace agsi
