/*
 * Holds one fixed BuildConfig per plug-in build, assembled from the shared SFR groups, VTR lists,
 * interrupt tables, watch groups and menu entries of the included headers. ConfigOf indexes
 * Configs directly by the PluginBuild value, so Configs must stay in the enumerator order Esker,
 * Brenna, Arvel, Dunmere, Corrin. A build's peripheral bits and its SFR, VTR, watch and menu lists
 * are kept separately, so a peripheral added to a build has to appear in each list that should
 * carry it. All of it is const namespace-scope data, so the references ConfigOf returns stay valid
 * as long as the library is loaded.
 */
#include "agsi/buildconfig.h"

#include "agsi/dialogs.h"
#include "agsi/interrupts.h"
#include "agsi/sfrgroups.h"
#include "agsi/watchgroups.h"

namespace agsi {

namespace {

using Sfrs = std::span<const SfrDefinition>;
using Watches = std::span<const WatchStep>;

// Esker registers the most; the other builds register subsets and variants of its tables.

const Sfrs EskerSfrs[] = {
    InterruptControlSfrs, PortSfrs,    Timer01Sfrs, Timer2CCSfrs,    WatchdogSfrs,
    Serial0Sfrs,          SpiSfrs,     MduSfrs,     AcceleratorSfrs, PowerManagementSfrs,
    I2cMasterSfrs,        I2cSlaveSfrs};
// Brenna keeps Esker's groups but uses the 8052-style Timer2Sfrs in place of Timer2CCSfrs and
// leaves out SPI and both I2C groups.
const Sfrs BrennaSfrs[] = {InterruptControlSfrs, PortSfrs, Timer01Sfrs,     Timer2Sfrs,         WatchdogSfrs,
                           Serial0Sfrs,          MduSfrs,  AcceleratorSfrs, PowerManagementSfrs};
// Dunmere has no watchdog or MDU group, but it keeps the accelerator and the I2C slave group.
const Sfrs DunmereSfrs[] = {InterruptControlSfrs, PortSfrs,        Timer01Sfrs,         Timer2Sfrs,
                            Serial0Sfrs,          AcceleratorSfrs, PowerManagementSfrs, I2cSlaveSfrs};
// Arvel has no Timer 2, MDU, accelerator, SPI or I2C groups.
const Sfrs ArvelSfrs[] = {InterruptControlSfrs, PortSfrs,    Timer01Sfrs,
                          WatchdogSfrs,         Serial0Sfrs, PowerManagementSfrs};
// Corrin registers only interrupt control and power management.
const Sfrs CorrinSfrs[] = {InterruptControlSfrs, PowerManagementSfrs};

// PORT_T2CC appears only in Esker, and PORT_T2 goes with the 8052-style Timer 2. PORT_SPI and the
// I2C ports appear only in builds whose SFR lists carry those groups.
const Vtr EskerVtrs[] = {Vtr::PORT0,    Vtr::PORT1,     Vtr::PORT2,    Vtr::PORT3,    Vtr::PORT_T0,
                         Vtr::PORT_T1,  Vtr::PORT_T2CC, Vtr::UART0_OV, Vtr::S0IN,     Vtr::S0OUT,
                         Vtr::UART1_OV, Vtr::S1IN,      Vtr::S1OUT,    Vtr::PORT_SPI, Vtr::EXTINT,
                         Vtr::PMU,      Vtr::PORT_I2CM, Vtr::PORT_I2CS};
const Vtr BrennaVtrs[] = {Vtr::PORT0,    Vtr::PORT1,   Vtr::PORT2,    Vtr::PORT3,  Vtr::PORT_T0,
                          Vtr::PORT_T1,  Vtr::PORT_T2, Vtr::UART0_OV, Vtr::S0IN,   Vtr::S0OUT,
                          Vtr::UART1_OV, Vtr::S1IN,    Vtr::S1OUT,    Vtr::EXTINT, Vtr::PMU};
const Vtr DunmereVtrs[] = {Vtr::PORT0,   Vtr::PORT1,   Vtr::PORT2,    Vtr::PORT3,
                           Vtr::PORT_T0, Vtr::PORT_T1, Vtr::PORT_T2,  Vtr::UART0_OV,
                           Vtr::S0IN,    Vtr::S0OUT,   Vtr::UART1_OV, Vtr::S1IN,
                           Vtr::S1OUT,   Vtr::EXTINT,  Vtr::PMU,      Vtr::PORT_I2CS};
const Vtr ArvelVtrs[] = {Vtr::PORT0,    Vtr::PORT1, Vtr::PORT2, Vtr::PORT3,  Vtr::PORT_T0, Vtr::PORT_T1,
                         Vtr::UART0_OV, Vtr::S0IN,  Vtr::S0OUT, Vtr::EXTINT, Vtr::PMU};
const Vtr CorrinVtrs[] = {Vtr::EXTINT, Vtr::PMU};

// ClockWatches comes first in every build's watch list, and ExternalInterruptWatches and
// PowerManagementWatches appear in all five lists.
const Watches EskerWatches[] = {ClockWatches,          Port0Watches,
                                Port1Watches,          Port2Watches,
                                Port3Watches,          Timer0Watches,
                                Timer1Watches,         Timer2CCWatches,
                                WatchdogWatches,       Serial0Watches,
                                Serial1Watches,        MduWatches,
                                AcceleratorWatches,    ExternalInterruptWatches,
                                PowerManagementWatches};
const Watches BrennaWatches[] = {ClockWatches,          Port0Watches,
                                 Port1Watches,          Port2Watches,
                                 Port3Watches,          Timer0Watches,
                                 Timer1Watches,         Timer2Watches,
                                 WatchdogWatches,       Serial0Watches,
                                 Serial1Watches,        MduWatches,
                                 AcceleratorWatches,    ExternalInterruptWatches,
                                 PowerManagementWatches};
const Watches DunmereWatches[] = {ClockWatches,          Port0Watches,       Port1Watches,
                                  Port2Watches,          Port3Watches,       Timer0Watches,
                                  Timer1Watches,         Timer2Watches,      Serial0Watches,
                                  Serial1Watches,        AcceleratorWatches, ExternalInterruptWatches,
                                  PowerManagementWatches};
const Watches ArvelWatches[] = {
    ClockWatches,          Port0Watches,  Port1Watches,    Port2Watches,   Port3Watches,
    Timer0Watches,         Timer1Watches, WatchdogWatches, Serial0Watches, ExternalInterruptWatches,
    PowerManagementWatches};
const Watches CorrinWatches[] = {ClockWatches, ExternalInterruptWatches, PowerManagementWatches};

// Entries appear in list order. TimersSubmenu and SerialsSubmenu are each followed by their
// entries and then &SubmenuEnd. &DClockEntry is first in every build's menu.
const PeripheralMenuEntry *const EskerMenu[] = {
    &DClockEntry,   &PortsEntry, &TimersSubmenu,  &Timer0Entry, &Timer1Entry, &Timer2CCEntry,
    &WatchdogEntry, &SubmenuEnd, &SerialsSubmenu, &Uart0Entry,  &Uart1Entry,  &SpiEntry,
    &SubmenuEnd,    &MduEntry,   &ExtIntEntry,    &PmuEntry,    &I2cmEntry,   &I2csEntry};
const PeripheralMenuEntry *const BrennaMenu[] = {&DClockEntry,    &PortsEntry,  &TimersSubmenu, &Timer0Entry,
                                                 &Timer1Entry,    &Timer2Entry, &WatchdogEntry, &SubmenuEnd,
                                                 &SerialsSubmenu, &Uart0Entry,  &Uart1Entry,    &SubmenuEnd,
                                                 &MduEntry,       &ExtIntEntry, &PmuEntry};
const PeripheralMenuEntry *const DunmereMenu[] = {
    &DClockEntry,    &PortsEntry, &TimersSubmenu, &Timer0Entry, &Timer1Entry, &Timer2Entry, &SubmenuEnd,
    &SerialsSubmenu, &Uart0Entry, &Uart1Entry,    &SubmenuEnd,  &ExtIntEntry, &PmuEntry,    &I2csEntry};
const PeripheralMenuEntry *const ArvelMenu[] = {&DClockEntry, &PortsEntry,    &TimersSubmenu, &Timer0Entry,
                                                &Timer1Entry, &WatchdogEntry, &SubmenuEnd,    &SerialsSubmenu,
                                                &Uart0Entry,  &SubmenuEnd,    &ExtIntEntry,   &PmuEntry};
const PeripheralMenuEntry *const CorrinMenu[] = {&DClockEntry, &ExtIntEntry, &PmuEntry};

// CommonPeripherals is in every build. ArvelPeripherals adds ports, Timers 0/1, the watchdog and
// Serial0, and Esker and Brenna extend it.
constexpr uint32_t CommonPeripherals = PowerManagement | ExternalInterrupts;
constexpr uint32_t ArvelPeripherals = CommonPeripherals | Ports | Timers01 | Watchdog | Serial0;

// Dunmere starts from CommonPeripherals rather than ArvelPeripherals because it has no Watchdog.
// Only Arvel and Corrin leave out ExtendedInterruptControl.
const BuildConfig Configs[] = {
    {"Esker",
     ArvelPeripherals | Timer2CC | Serial1 | Spi | Mdu | Accelerator | I2cMaster | I2cSlave |
         ExtendedInterruptControl,
     EskerSfrs, EskerVtrs, EskerInterrupts, EskerWatches, EskerMenu},
    {"Brenna", ArvelPeripherals | Timer2 | Serial1 | Mdu | Accelerator | ExtendedInterruptControl, BrennaSfrs,
     BrennaVtrs, BrennaInterrupts, BrennaWatches, BrennaMenu},
    {"Arvel", ArvelPeripherals, ArvelSfrs, ArvelVtrs, ArvelInterrupts, ArvelWatches, ArvelMenu},
    {"Dunmere",
     CommonPeripherals | Ports | Timers01 | Timer2 | Serial0 | Serial1 | Accelerator | I2cSlave |
         ExtendedInterruptControl,
     DunmereSfrs, DunmereVtrs, DunmereInterrupts, DunmereWatches, DunmereMenu},
    {"Corrin", CommonPeripherals, CorrinSfrs, CorrinVtrs, CorrinInterrupts, CorrinWatches, CorrinMenu},
};

} // namespace

// There is no range check, so build must be one of the five enumerators, whose values 0..4 index
// Configs.
const BuildConfig &ConfigOf(PluginBuild build) {
    return Configs[static_cast<int>(build)];
}

} // namespace agsi
