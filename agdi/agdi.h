#pragma once
// The target driver's host interface: the twelve exports the IDE calls, and the records, callbacks and
// messages both sides exchange. Written for 64-bit hosts; the driver and every host build from this one
// header, so its layout is the contract.
//
// Life of a session, as the host drives it:
//   EnumUv351(&descriptor, 2)                      the options are parsed, the device name kept
//   AG_Init(0x0307..0x0312, ...)                   host handles (menu, window, list head, PC, callback)
//   AG_Init(0x0100, 0)                             connect: 0 ok, 1 failed
//   AG_MemAcc / AG_GoStep / AG_BreakFunc / ...     debugging
//   AG_Init(0x040C, 0)                             end: options written back, a post of wParam 5
// A post of wParam 5 also ends the connection when the board is lost; from then on every export returns
// at once until the next 0x0100, and every AG_Init call (a failed 0x0100, each 0x040C and the handles'
// 0x03xx included) closes what is left and posts wParam 5 again.
//
// Breakpoints: the host owns the list (a doubly linked list of AgBreakpointNode whose head pointer it
// hands over with 0x030E). It announces a new node by linking it, then AG_BreakFunc(5, .., &address,
// node) (added), AG_BreakFunc(1, .., &address, node) (set) and AG_BreakFunc(7, .., &address, node)
// (list changed). The driver may unlink nodes it cannot hold in hardware (and move the head); it never
// frees them, so the host must keep unlinked nodes alive.
//
// Conditional nodes (type 1) are not evaluated by the driver: while one exists a run is a loop of single
// steps that ends only at an execution breakpoint or a stop.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Room in the option-string buffers of the descriptor and the cap record, the terminating zero
// included. The driver never writes more: a formatted text that does not fit leaves the old one.
#define AG_OPTIONS_CAP 1024
// Room for the device name in the descriptor, the terminating zero included.
#define AG_DEVICE_CAP 64

// Address word: bits 24..31 the space, bits 16..23 the bank or 64 KB page, bits 0..15 the offset.
#define AG_SPACE_CODE 0xFF // also 0x00 and any space not listed
#define AG_SPACE_XDATA 0x01
#define AG_SPACE_DATA 0xF0 // DATA below 0x80, SFR from 0x80
#define AG_SPACE_IDATA 0xF3
#define AG_SPACE_PXDATA 0xFE // paged XDATA: the low byte is the offset in the page

// AG_Init codes.
#define AG_INIT_CONNECT 0x0100
#define AG_INIT_FEATURE_FIRST 0x0201
#define AG_INIT_FEATURE_LAST 0x0207
#define AG_INIT_MENU 0x0307          // arg: AgMenuEntry ** (the driver stores its table)
#define AG_INIT_UPDATE_ALL 0x0308    // arg: void (**)(void) (the driver stores its function)
#define AG_INIT_EXT_DIALOG 0x0309    // arg: void ** (where an extension dialog writes its window)
#define AG_INIT_HOST_WINDOW 0x030A   // arg: AgHostWindow *
#define AG_INIT_HOST_INSTANCE 0x030B // arg: void * (kept, unused)
#define AG_INIT_BREAK_LIST 0x030E    // arg: AgBreakpointNode ** (the host's head pointer)
#define AG_INIT_PC_VARIABLE 0x030F   // arg: uint32_t * (the host's current PC)
#define AG_INIT_MESSAGE 0x0311       // arg: the message number, cast to a pointer
#define AG_INIT_CALLBACK 0x0312      // arg: AgHostCallback, cast to a pointer
#define AG_INIT_FLASH_ERASE 0x0313
#define AG_INIT_FLASH_PROGRAM 0x0314
#define AG_INIT_END 0x040C
#define AG_INIT_RESET 0x040D
#define AG_INIT_ACON_QUERY 0x040E // arg: uint32_t * (1 stored when ACON bit 1 was last seen set)

// wParam of the messages sent or posted to the host window with the message number of 0x0311.
#define AG_MSG_SERIAL 3   // send, lParam: AgSerialRecord *
#define AG_MSG_ENDED 5    // post, lParam 0: the connection has ended
#define AG_MSG_FLASHOUT 6 // send, lParam: const char * (output during flash download)
#define AG_MSG_OUTPUT 12  // send, lParam: const char * (at most 2048 bytes with its zero)

// Host callback codes.
#define AG_CB_PROGRESS 2 // arg: AgProgressRecord *
#define AG_CB_PANE 3     // arg: AgPaneRecord * (once per connection)
#define AG_CB_COMMAND 4  // arg: const char * (a command line for the host to run)
#define AG_CB_CHUNK 15   // arg: the previous AgChunkRecord *, or null; returns the next one

// Message boxes (AgHostWindow.box): style bits and answers.
#define AG_BOX_OK 0x0
#define AG_BOX_OKCANCEL 0x1
#define AG_BOX_WARNING 0x30
#define AG_ANSWER_OK 1
#define AG_ANSWER_CANCEL 2

// The host's main window: the target of every message and the owner of message boxes. The driver calls a
// window no more once the AG_Init 0x030A that replaced it has returned, but for a call on its way from
// another thread that has not come back within two seconds (one the withdrawing thread serves).
typedef struct AgHostWindow {
    void *context;
    // Synchronous, from the thread that called the export.
    intptr_t (*send)(void *context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Queued; may be called from any thread (the driver's poll thread posts).
    void (*post)(void *context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // A message box; null: the driver shows it as a Qt box while the process runs a QApplication, or
    // answers with the box's first button. May be called from the driver's poll thread, where an
    // OK-only box must not wait for the user (the host queues it).
    int32_t (*box)(void *context, const char *caption, const char *text, uint32_t style);
} AgHostWindow;

typedef void *(*AgHostCallback)(uint32_t code, void *arg);

typedef struct AgAddressRecord {
    uint32_t address;      // see AG_SPACE_*
    uint32_t errorAddress; // AG_MemAcc: 0, or the address at which the access failed
    uint32_t count;        // AG_MemAtt code 1: bytes whose attribute is set
    // AG_MemAtt code 2: the attribute word of the address (null: the space has none). It points into
    // the driver's cache and is valid until the connection ends.
    uint16_t *attribute;
} AgAddressRecord;

// Breakpoint node flags: bits 0..3 type, bit 4 enabled.
#define AG_BP_EXEC 0
#define AG_BP_COND 1
#define AG_BP_ACCESS 2
#define AG_BP_TYPE_MASK 0x0F
#define AG_BP_ENABLED 0x10

typedef struct AgBreakpointNode {
    struct AgBreakpointNode *next; // null at the end
    struct AgBreakpointNode *prev; // null for the first
    uint32_t flags;
    uint32_t address;       // with the space byte
    uint8_t accessKind;     // access nodes: bit 0 read, bit 1 write (sent to the board)
    uint8_t reserved[3];    // the host's
    uint32_t passCount;     // decremented by the driver at each hit
    uint32_t initialCount;  // set by the driver in its own temporary node only
    const char *command;    // run at a hit through AG_CB_COMMAND instead of stopping; or null
    const char *expression; // searched for "==" and a number (the data value of an access node); or null
    void *hostData;         // the host's
} AgBreakpointNode;

#pragma pack(push, 1)
// One register-pane item: 65 bytes, no pointers.
typedef struct AgRegisterItem {
    uint8_t kind;      // 1
    uint8_t group;     // 0 "Regs", 1 "Sys"
    uint8_t reserved;  // 0
    uint16_t id;       // the driver's register number
    char name[18];     // zero-terminated
    uint8_t highlight; // the last refresh changed the value
    uint8_t redraw;    // the text or the highlight changed
    char value[32];    // the value text
    uint32_t lastValue;
    uint32_t cleared; // 0 after each refresh
} AgRegisterItem;
#pragma pack(pop)

typedef struct AgGroupEntry {
    uint8_t open;     // 1: shown unfolded
    uint8_t reserved; // 0
    const char *name;
} AgGroupEntry;

// get(item, code): code >> 28 == 0x8 refreshes the pane copy of the registers from the target, 0x4
// does nothing, anything else formats the item. set(item, value) writes the register: 1 accepted,
// 0 refused. The value is 1 byte, 2 bytes (ids 23, 25) or 4 bytes (id 20, the PC).
typedef struct AgPaneRecord {
    uint32_t groupCount; // 2
    uint32_t itemCount;  // 27
    const AgGroupEntry *groups;
    AgRegisterItem *items;
    void (*get)(AgRegisterItem *item, uint32_t code);
    int32_t (*set)(AgRegisterItem *item, const void *value);
} AgPaneRecord;

// AG_CB_PROGRESS jobs: 1 open with the text at 0 %, 3 set the percent (at most 100), 2 close.
typedef struct AgProgressRecord {
    uint32_t job;
    uint32_t percent;
    uint32_t low;  // 0
    uint32_t high; // 100
    const char *text;
} AgProgressRecord;

typedef struct AgChunkRecord {
    uint32_t address;
    uint32_t length; // 0 ends the list
    uint8_t *data;
    uint32_t total;
} AgChunkRecord;

typedef struct AgSerialRecord {
    uint32_t channel;
    uint32_t count;
    uint32_t reserved0;
    uint32_t reserved1;
    uint8_t *buffer;
} AgSerialRecord;

typedef struct AgExtensionDialog {
    void *window;    // null while closed
    int32_t rect[4]; // left, top, right, bottom; -1 centres the window
    void (*update)(void);
    void (*kill)(struct AgExtensionDialog *dialog);
} AgExtensionDialog;

// The driver's menu; kind -1 ends the table.
typedef struct AgMenuEntry {
    int32_t kind;
    const char *text;
    void (*function)(void);
    uint32_t zero0;
    uint32_t zero1;
    AgExtensionDialog *dialog;
} AgMenuEntry;

// The target as the host's project describes it. The driver keeps the pointer from EnumUv351 and
// writes the options back when the connection ends.
typedef struct AgTargetDescriptor {
    char options[AG_OPTIONS_CAP];
    char device[AG_DEVICE_CAP]; // a name beginning with "8051" is a 16-bit core
} AgTargetDescriptor;

typedef struct AgCapRecord {
    const char *path;
    char *options;            // the option string, rewritten on OK
    uint32_t optionsCapacity; // bytes the buffer holds, the zero included
} AgCapRecord;

#if defined(__GNUC__)
#define AG_EXPORT __attribute__((visibility("default")))
#else
#define AG_EXPORT
#endif

AG_EXPORT uint32_t AG_Init(uint32_t code, void *arg);
// Codes: 1 read, 2 write, 3 write code, 4 read code. 0 ok, 2 read failed, 5 write failed, 3 unknown
// code, 1 while running or after a loss.
AG_EXPORT uint32_t AG_MemAcc(uint32_t code, uint8_t *buffer, AgAddressRecord *record, uint32_t length);
AG_EXPORT uint32_t AG_MemAtt(uint32_t code, uint32_t attribute, AgAddressRecord *record);
AG_EXPORT uint32_t AG_AllReg(uint32_t code, void *unused);
// Registers: 0..7 R0..R7, 20 ACC (1 byte), 24 DPTR (2 bytes), 0x500 PC (4 bytes).
AG_EXPORT uint32_t AG_RegAcc(uint32_t code, uint32_t reg, void *value);
AG_EXPORT uint32_t AG_BpInfo(uint32_t code, uint32_t *address);
AG_EXPORT AgBreakpointNode *AG_BreakFunc(uint32_t code, uint32_t unused, uint32_t *address,
                                         AgBreakpointNode *node);
// Codes: 1 stop (from another thread), 2 step `count` instructions, 3 run until *address, 4 run.
AG_EXPORT uint32_t AG_GoStep(uint32_t code, uint32_t count, uint32_t *address);
AG_EXPORT uint32_t AG_Serial(uint32_t code, uint32_t channel, uint32_t count, uint8_t *buffer);
AG_EXPORT int32_t AG_HistFunc(int32_t code, int32_t index, int32_t direction);
AG_EXPORT int32_t EnumUv351(AgTargetDescriptor *descriptor, int32_t kind);
AG_EXPORT int32_t DllUv3Cap(int32_t code, AgCapRecord *record);

#ifdef __cplusplus
}
#endif
