// The host interface of the simulator peripheral plug-ins: the one export `AgsiEntry`, the records the
// plug-in hands to the host, and the 35 host functions it looks up by name in the host's module.
//
// This is our own description of that interface, 64-bit clean: handles, names and function pointers are
// pointer-sized, register addresses and values are 32-bit. Memory addresses carry their space in the top
// byte (0xF0 DATA and SFR, 0xFF CODE).
//
// Host rules the plug-in relies on:
// - a write of an SFR or VTR by the plug-in runs the write watches of that register at once, inside the
//   write call (so guards in the models keep their own writes from re-entering them);
// - the plug-in's own reads run no read watches;
// - `AgsiReadSFR` also returns the value the SFR held before its most recent write;
// - every SFR address 0x80-0xFF may be read, written and watched, defined or not;
// - the host calls everything from one thread at a time.
#pragma once

#include <cstdint>

// Which core variant a plug-in library serves; fixed when the library is built.
enum class PluginBuild { Esker, Brenna, Arvel, Dunmere, Corrin };

extern "C" {

// Handles the host gives back for VTRs and timers; 0 means refused.
typedef uintptr_t AgsiHandle;
// Window handle of an open dialog; 0 while closed.
typedef uintptr_t AgsiWindow;

// Watch, timer and dialog-update callbacks take nothing and return nothing.
typedef void (*AgsiCallback)(void);

enum : uint32_t {
    AGSI_CHECK = 0, // arg: const uint32_t* processor family; the plug-in accepts only 8051
    AGSI_INIT = 1,  // arg: const AgsiInitRecord*
    AGSI_RESET = 3, // arg unused
    AGSI_FAMILY_8051 = 8051,
};

// What the host passes with AGSI_INIT (the plug-in keeps a copy, `HostInitRecord`).
struct AgsiInitRecord {
    void *hostModule;   // module in which the host functions are looked up by name (a dlopen handle)
    uintptr_t word1;    // copied, not used
    uintptr_t word2;    // copied, not used
    const char *config; // the host's configuration string; the plug-in reads its option "-h"
    uintptr_t word4;    // copied, not used
};

enum : uint32_t { AGSI_SFR_BYTE = 1, AGSI_SFR_BIT = 5 };               // AgsiDefineSFR type
enum : uint32_t { AGSI_VTR_PIN = 10, AGSI_VTR_SERIAL = 11 };           // AgsiDefineVTR type
enum : uint32_t { AGSI_READ = 0, AGSI_WRITE = 1, AGSI_READWRITE = 2 }; // watch access
enum : uint32_t {
    AGSI_SPACE_DATA = 0xF0000000u, // DATA byte n at +n, SFR a at +a
    AGSI_SPACE_CODE = 0xFF000000u,
};
enum : uint32_t { AGSI_TIMER_IDLE = 0xFFFFFFFFu }; // AgsiSetTimer interval that stops a timer

// One interrupt source. The host keeps the pointer, so these live as long as the library.
struct InterruptDefinition {
    uint32_t vector;
    const char *name;
    uint32_t modeSfr, modeMask; // 0, 0, "" when the source has no mode bit
    const char *modeName;
    uint32_t requestSfr, requestMask;
    const char *requestName;
    uint32_t enableSfr, enableMask;
    const char *enableName;
    uint32_t prioritySfr, priorityMask;
    const char *priorityLabel; // always "Pri"
    uint32_t reserved;         // 0
    uint32_t rank;             // natural priority in the upper 16 bits, 15 = highest
    uint32_t requestClear;     // 1: the host clears the request flag on entering the interrupt
};

struct PeripheralMenuEntry;

// One peripheral dialog, shared between host and plug-in.
struct PeripheralDialogState {
    uint32_t open;                         // the plug-in only ever clears it
    AgsiWindow window;                     // 0 while closed
    uintptr_t reserved1;                   // 0
    int32_t left, top, right, bottom;      // saved when the dialog closes; left = -1: never shown
    AgsiCallback update;                   // repaints the dialog if it is open
    void (*kill)(PeripheralDialogState *); // closes the dialog if it is open
    uintptr_t reserved2;                   // 0
};

enum : int32_t { AGSI_MENU_ITEM = 1, AGSI_MENU_SUBMENU = 2, AGSI_MENU_END = -2 };

// One line of the peripheral menu.
struct PeripheralMenuEntry {
    int32_t kind;
    const char *text;                            // "&" before the access key; "" for an end mark
    void (*toggle)(const PeripheralMenuEntry *); // opens or closes the dialog; null for submenu marks
    uintptr_t reserved;                          // 0
    uint32_t resource;                           // dialog resource number; 0 for submenu marks
    PeripheralDialogState *state;                // null for submenu marks
};

// One of the plug-in's virtual registers.
struct VtrDefinition {
    const char *name;
    uint32_t type; // AGSI_VTR_PIN or AGSI_VTR_SERIAL
    uint32_t initial;
    AgsiHandle handle; // written back from AgsiDefineVTR; 0 = refused or not defined
};

// The host functions, in lookup order. Results: nonzero (bit 0 for SFR definitions and writes) means
// accepted or done.
typedef int (*AgsiDefineSFRFn)(const char *name, uint32_t sfr, uint32_t type, uint32_t bit);
typedef AgsiHandle (*AgsiDefineVTRFn)(const char *name, uint32_t type, uint32_t initial);
typedef int (*AgsiDeclareInterruptFn)(const InterruptDefinition *source);
typedef int (*AgsiSetWatchOnSFRFn)(uint32_t sfr, AgsiCallback callback, uint32_t access);
typedef int (*AgsiSetWatchOnVTRFn)(AgsiHandle vtr, AgsiCallback callback, uint32_t access);
typedef AgsiHandle (*AgsiCreateTimerFn)(AgsiCallback callback);
typedef int (*AgsiDefineMenuItemFn)(const PeripheralMenuEntry *entry);
typedef int (*AgsiWriteSFRFn)(uint32_t sfr, uint32_t value, uint32_t mask);
typedef int (*AgsiReadSFRFn)(uint32_t sfr, uint32_t *current, uint32_t *previous, uint32_t mask);
typedef int (*AgsiWriteVTRFn)(AgsiHandle vtr, uint32_t value);
typedef int (*AgsiReadVTRFn)(AgsiHandle vtr, uint32_t *value);
typedef void (*AgsiSetSFRReadValueFn)(uint32_t value);
typedef int (*AgsiReadMemoryFn)(uint32_t address, uint32_t length, uint8_t *buffer);
typedef int (*AgsiWriteMemoryFn)(uint32_t address, uint32_t length, const uint8_t *buffer);
typedef void (*AgsiSetTimerFn)(AgsiHandle timer, uint32_t interval); // host states; AGSI_TIMER_IDLE stops
typedef uint32_t (*AgsiGetProgramCounterFn)(void);
typedef uint32_t (*AgsiIsInInterruptFn)(void); // 0 none, 1 low-priority, 2 high-priority in service
typedef void (*AgsiUpdateWindowsFn)(void);
typedef void (*AgsiHandleFocusFn)(AgsiWindow window); // 0 when the dialog is deactivated
typedef uint32_t (*AgsiGetExternalClockRateFn)(void); // Hz
typedef double (*AgsiGetClockFactorFn)(void);         // clock periods per host state
typedef void (*AgsiExecuteCommandFn)(const char *command);
// Looked up for completeness but never called; their signatures do not matter to the plug-in.
typedef void (*AgsiUnusedFn)(void);

// The plug-in's one export.
uint32_t AgsiEntry(uint32_t code, void *arg);
}

// The names of the 35 host functions, in lookup order.
inline constexpr const char *AgsiHostFunctionNames[35] = {
    "AgsiDefineSFR",
    "AgsiDefineVTR",
    "AgsiDeclareInterrupt",
    "AgsiSetWatchOnSFR",
    "AgsiSetWatchOnVTR",
    "AgsiSetWatchOnMemory",
    "AgsiCreateTimer",
    "AgsiDefineMenuItem",
    "AgsiWriteSFR",
    "AgsiReadSFR",
    "AgsiWriteVTR",
    "AgsiReadVTR",
    "AgsiSetSFRReadValue",
    "AgsiReadMemory",
    "AgsiWriteMemory",
    "AgsiGetLastMemoryAddress",
    "AgsiIsSimulatorAccess",
    "AgsiSetTimer",
    "AgsiGetStates",
    "AgsiGetProgramCounter",
    "AgsiIsInInterrupt",
    "AgsiIsSleeping",
    "AgsiStopSimulator",
    "AgsiTriggerReset",
    "AgsiUpdateWindows",
    "AgsiHandleFocus",
    "AgsiGetExternalClockRate",
    "AgsiGetInternalClockRate",
    "AgsiGetClockFactor",
    "AgsiMessage",
    "AgsiGetTargetKey",
    "AgsiSetTargetKey",
    "AgsiGetSymbolByName",
    "AgsiGetSymbolByValue",
    "AgsiExecuteCommand",
};
