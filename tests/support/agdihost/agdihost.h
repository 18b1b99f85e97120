#pragma once
// The IDE's side of the target driver in tests: loads the library with dlopen, provides every host item
// (window with send, post and a box that answers OK; callback, breakpoint list, PC variable, descriptor,
// menu and update-all slots), records what the driver says, and drives a session.
//
// One host at a time per process (the host callback carries no context).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agdi/agdi.h"

namespace agdihost {

struct Output {
    uintptr_t wParam; // 12, or 6 during flash download
    std::string text;
};

struct ProgressEvent {
    uint32_t job, percent;
    std::string text;
};

struct Box {
    std::string caption, text;
    uint32_t style;
};

// One run of program bytes at its full address, as one data record of an Intel HEX file holds it.
struct HexRecord {
    uint32_t address;
    std::vector<uint8_t> data;
};

// The message number the host hands over with 0x0311.
inline constexpr uint32_t kHostMessage = 0x0400 + 51;

class AgdiHost {
  public:
    AgdiHost();
    ~AgdiHost();
    AgdiHost(const AgdiHost &) = delete;
    AgdiHost &operator=(const AgdiHost &) = delete;

    // dlopen and dlsym of all twelve exports; false with the reason.
    bool load(const std::string &path, std::string &error);

    // The exports.
    uint32_t (*Init)(uint32_t, void *) = nullptr;
    uint32_t (*MemAcc)(uint32_t, uint8_t *, AgAddressRecord *, uint32_t) = nullptr;
    uint32_t (*MemAtt)(uint32_t, uint32_t, AgAddressRecord *) = nullptr;
    uint32_t (*AllReg)(uint32_t, void *) = nullptr;
    uint32_t (*RegAcc)(uint32_t, uint32_t, void *) = nullptr;
    uint32_t (*BpInfo)(uint32_t, uint32_t *) = nullptr;
    AgBreakpointNode *(*BreakFunc)(uint32_t, uint32_t, uint32_t *, AgBreakpointNode *) = nullptr;
    uint32_t (*GoStep)(uint32_t, uint32_t, uint32_t *) = nullptr;
    uint32_t (*Serial)(uint32_t, uint32_t, uint32_t, uint8_t *) = nullptr;
    int32_t (*HistFunc)(int32_t, int32_t, int32_t) = nullptr;
    int32_t (*EnumUv351)(AgTargetDescriptor *, int32_t) = nullptr;
    int32_t (*DllUv3Cap)(int32_t, AgCapRecord *) = nullptr;

    // ---- driving ----
    void setTarget(const std::string &device, const std::string &options);
    int32_t enumerate();
    // AG_Init 0x0307, 0x0308, 0x0309, 0x030A, 0x030B, 0x030E, 0x030F, 0x0311, 0x0312.
    void handOver();
    // AG_Init 0x030A with null, as a host does whose window goes away: the window's record is withdrawn,
    // and with `free` deleted (a call the driver makes to it then is a use after free). A call that reaches
    // a withdrawn record is counted and does nothing else.
    void withdrawWindow(bool free);
    // Calls that reached a withdrawn window record (sends, posts, boxes).
    unsigned callsToAWithdrawnWindow() const { return callsToAWithdrawnWindow_; }
    uint32_t connect() { return Init(AG_INIT_CONNECT, nullptr); }
    void end() { Init(AG_INIT_END, nullptr); }
    // `count` bytes at `address` (one AG_MemAcc); the result code.
    uint32_t read(uint32_t address, uint8_t *buffer, uint32_t count);
    uint32_t write(uint32_t address, const uint8_t *data, uint32_t count, uint32_t code = 2);
    // A node linked at the end of the list and announced: AG_BreakFunc 5, 1, 7.
    AgBreakpointNode *addBreakpoint(uint32_t flags, uint32_t address, uint32_t passCount = 1,
                                    const char *command = nullptr, uint8_t accessKind = 0,
                                    const char *expression = nullptr);
    // A node unlinked from the list (it stays alive) and announced: AG_BreakFunc 2, 7.
    void removeBreakpoint(AgBreakpointNode *node);
    // A node unlinked from the list (it stays alive) without telling the driver (a kill told through
    // AG_BpInfo).
    void unlinkBreakpoint(AgBreakpointNode *node);
    // A node linked at the end of the list without telling the driver (several changes announced at once).
    AgBreakpointNode *linkBreakpoint(uint32_t flags, uint32_t address, uint8_t accessKind = 0);
    std::vector<AgBreakpointNode *> list() const;
    uint32_t pc() const { return pc_; }
    // Runs the pane's refresh and formats every item.
    void refreshPane();

    // ---- what the driver said ----
    std::vector<Output> outputs() const;
    std::vector<std::string> outputTexts() const;
    std::vector<uintptr_t> posts() const;
    // Drops the posts recorded so far.
    void forgetPosts();
    std::vector<ProgressEvent> progress() const;
    std::vector<std::string> commands() const;
    std::vector<Box> boxes() const;
    // The serial output sent to the window (wParam 3), the bytes of each send.
    std::vector<std::string> serialOutput() const;
    AgPaneRecord *pane() const { return pane_; }
    // The registered pane's item of that id; null without one.
    AgRegisterItem *paneItem(uint16_t id) const;
    unsigned paneRegistrations() const { return paneRegistrations_; }
    AgMenuEntry *menu() const { return menu_; }
    // Waits for a post of `wParam`; false only when none came within `hangSeconds` (a hang).
    bool waitForPost(uintptr_t wParam, int hangSeconds = 120) const;

    AgTargetDescriptor descriptor{};
    // Called with each command text (callback 4) on the driver's thread, after it is recorded; set it
    // before the driver may call it.
    std::function<void(const std::string &)> commandHook;
    // Called with each progress event (callback 2) on the driver's thread, after it is recorded, outside
    // the host's lock; set it before the driver may call it.
    std::function<void(const ProgressEvent &)> progressHook;
    // Called with each message box on the driver's thread, after it is recorded, outside the host's lock,
    // before the box is answered (OK); set it before the driver may show one.
    std::function<void(const Box &)> boxHook;
    // Called with each output text (wParam 12 or 6) on the driver's thread, after it is recorded, outside
    // the host's lock, before the send returns; set it before the driver may send one.
    std::function<void(const Output &)> outputHook;
    // Called with each request for a flash chunk (callback 15) on the driver's thread, outside the host's
    // lock, before it is answered; set it before the driver may ask.
    std::function<void()> chunkHook;

    // What callback 15 hands out during a flash download: the bytes of `records` as one chunk per run
    // of consecutive addresses, in address order, each carrying the sum of their lengths as the total.
    void setFlashImage(const std::vector<HexRecord> &records);
    // The chunk list as given, ended by a record of length 0 (tests of odd lists).
    void setChunks(std::vector<AgChunkRecord> chunks);

    // Scales the driver's waits for tests (VEXO_AGDI_TIME_SCALE); set before connecting.
    static void setTimeScale(double scale);

  private:
    // The host window the driver is given: what its functions reach through their context.
    struct WindowRecord {
        AgHostWindow window;
        AgdiHost *host;
        std::atomic<bool> withdrawn{false};
    };
    // The host of a call to a window record; null when the record has been withdrawn (the call counted).
    static AgdiHost *HostOf(void *context);

    static intptr_t Send(void *context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static void Post(void *context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static int32_t ShowBox(void *context, const char *caption, const char *text, uint32_t style);
    static void *Callback(uint32_t code, void *arg);

    void *library_ = nullptr;
    WindowRecord *window_ = nullptr;
    std::vector<std::unique_ptr<WindowRecord>> windows_; // withdrawn ones stay unless freed
    std::atomic<unsigned> callsToAWithdrawnWindow_{0};
    AgBreakpointNode *head_ = nullptr;
    std::deque<AgBreakpointNode> nodes_; // stable addresses; unlinked nodes stay alive
    uint32_t pc_ = 0;
    void *extensionWindow_ = nullptr;
    AgMenuEntry *menu_ = nullptr;
    void (*updateAll_)(void) = nullptr;
    AgPaneRecord *pane_ = nullptr;
    unsigned paneRegistrations_ = 0;

    std::vector<AgChunkRecord> chunks_;
    std::vector<std::vector<uint8_t>> chunkData_;

    mutable std::mutex mutex_;
    std::vector<Output> outputs_;
    std::vector<uintptr_t> posts_;
    std::vector<ProgressEvent> progress_;
    std::vector<std::string> commands_;
    std::vector<Box> boxes_;
    std::vector<std::string> serial_;
};

// The library FOLDER/TOOLS.INI registers in [C51] as "Vexo 8051 USB Target Driver": the path before
// the description, relative to FOLDER, "\" read as "/", found without regard to case, ".DLL" as ".so".
std::optional<std::string> FindRegisteredDriver(const std::string &folder, std::string &error);

} // namespace agdihost
