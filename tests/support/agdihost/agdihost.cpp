/*
 * Loads a target driver library, resolves its AG_* and enumeration exports, hands the driver
 * host-owned objects, and records under one mutex everything the driver sends back, so a test or
 * the command-line host can read it afterwards. The driver's calls come in through static
 * functions: Send, Post and ShowBox find their host through the WindowRecord given as context,
 * while Callback, which has no context, uses the file-level current host. The expected order is
 * load, setTarget, enumerate and handOver before any memory, breakpoint or run call, because those
 * all go through pointers that load fills in. setFlashImage merges HEX records into address runs
 * that Callback serves one chunk at a time, and FindRegisteredDriver maps a TOOLS.INI entry to a
 * library path.
 */
#include "tests/support/agdihost/agdihost.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <thread>
#include <utility>

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace agdihost {

namespace {

// The host that Callback reports to, since the driver's callback carries no context; the newest
// constructed host takes it over.
AgdiHost *current = nullptr;

// Casts the looked-up symbol to the pointer type of fn and stores it; on a miss error names the
// export and false is returned.
template <class F> bool Resolve(void *library, const char *name, F &fn, std::string &error) {
    fn = reinterpret_cast<F>(::dlsym(library, name));
    if (!fn) error = std::string("missing export ") + name;
    return fn != nullptr;
}

} // namespace

// Records are owned through unique_ptr, so the address handed to the driver as context stays fixed
// however windows_ grows; the window's context is the record itself, which is what HostOf expects.
AgdiHost::AgdiHost() {
    current = this;
    windows_.push_back(std::make_unique<WindowRecord>());
    window_ = windows_.back().get();
    window_->window = {window_, &Send, &Post, &ShowBox};
    window_->host = this;
}

AgdiHost::~AgdiHost() {
    // The driver stays loaded after this host: it must not keep a window that is going away.
    if (library_ && Init && window_) Init(AG_INIT_HOST_WINDOW, nullptr);
    // A later host may have taken current over; only clear it while it is still this one.
    if (current == this) current = nullptr;
    // Closed only after the Init above, which still needs the library's code.
    if (library_) ::dlclose(library_);
}

// RTLD_NOW makes an unresolvable dependency fail here rather than at a later call; RTLD_LOCAL
// keeps the driver's symbols out of the global namespace.
bool AgdiHost::load(const std::string &path, std::string &error) {
    library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char *why = ::dlerror();
        error = why ? why : "dlopen failed";
        return false;
    }
    // The && chain stops at the first missing export, so error names that one and the exports
    // after it are not resolved.
    return Resolve(library_, "AG_Init", Init, error) && Resolve(library_, "AG_MemAcc", MemAcc, error) &&
           Resolve(library_, "AG_MemAtt", MemAtt, error) && Resolve(library_, "AG_AllReg", AllReg, error) &&
           Resolve(library_, "AG_RegAcc", RegAcc, error) && Resolve(library_, "AG_BpInfo", BpInfo, error) &&
           Resolve(library_, "AG_BreakFunc", BreakFunc, error) &&
           Resolve(library_, "AG_GoStep", GoStep, error) && Resolve(library_, "AG_Serial", Serial, error) &&
           Resolve(library_, "AG_HistFunc", HistFunc, error) &&
           Resolve(library_, "EnumUv351", EnumUv351, error) &&
           Resolve(library_, "DllUv3Cap", DllUv3Cap, error);
}

// snprintf truncates to the descriptor's fixed buffers and always leaves them NUL-terminated.
void AgdiHost::setTarget(const std::string &device, const std::string &options) {
    std::snprintf(descriptor.device, sizeof descriptor.device, "%s", device.c_str());
    std::snprintf(descriptor.options, sizeof descriptor.options, "%s", options.c_str());
}

int32_t AgdiHost::enumerate() {
    return EnumUv351(&descriptor, 2);
}

// Every pointer here is to a member of this host, so the driver's use of them is bounded by this
// object's life; the window is passed as null once it has been withdrawn.
void AgdiHost::handOver() {
    Init(AG_INIT_MENU, &menu_);
    Init(AG_INIT_UPDATE_ALL, &updateAll_);
    Init(AG_INIT_EXT_DIALOG, &extensionWindow_);
    Init(AG_INIT_HOST_WINDOW, window_ ? &window_->window : nullptr);
    Init(AG_INIT_HOST_INSTANCE, this);
    Init(AG_INIT_BREAK_LIST, &head_);
    Init(AG_INIT_PC_VARIABLE, &pc_);
    // The message number travels as a pointer-sized integer, not an address; Send and Post drop
    // any other message number.
    Init(AG_INIT_MESSAGE, reinterpret_cast<void *>(uintptr_t(kHostMessage)));
    Init(AG_INIT_CALLBACK, reinterpret_cast<void *>(&Callback));
}

// window_ is cleared before the driver is told, so nothing later hands the old window out again.
// Without free the record stays in windows_ marked withdrawn, and a late call through it is
// counted by HostOf instead of reaching the host.
void AgdiHost::withdrawWindow(bool free) {
    WindowRecord *record = std::exchange(window_, nullptr);
    Init(AG_INIT_HOST_WINDOW, nullptr);
    if (!record) return;
    record->withdrawn = true;
    if (free)
        windows_.erase(
            std::find_if(windows_.begin(), windows_.end(),
                         [&](const std::unique_ptr<WindowRecord> &w) { return w.get() == record; }));
}

// Returns null for a withdrawn window after counting the call, so every caller must treat null as
// "ignore".
AgdiHost *AgdiHost::HostOf(void *context) {
    auto *record = static_cast<WindowRecord *>(context);
    if (!record->withdrawn) return record->host;
    ++record->host->callsToAWithdrawnWindow_;
    return nullptr;
}

// Linear search of the pane the driver registered through AG_CB_PANE; null when no pane is
// registered or no item has the id.
AgRegisterItem *AgdiHost::paneItem(uint16_t id) const {
    for (uint32_t i = 0; pane_ && i < pane_->itemCount; ++i)
        if (pane_->items[i].id == id) return &pane_->items[i];
    return nullptr;
}

// MemAcc code 1 with a fresh address record; the driver's return value is passed through
// unchanged.
uint32_t AgdiHost::read(uint32_t address, uint8_t *buffer, uint32_t count) {
    AgAddressRecord record{address, 0, 0, nullptr};
    return MemAcc(1, buffer, &record, count);
}

// The access code is the caller's (the command-line host uses 3); the const_cast only fits
// MemAcc's non-const buffer parameter.
uint32_t AgdiHost::write(uint32_t address, const uint8_t *data, uint32_t count, uint32_t code) {
    AgAddressRecord record{address, 0, 0, nullptr};
    return MemAcc(code, const_cast<uint8_t *>(data), &record, count);
}

// Appends at the tail by walking from head_, so the driver sees breakpoints in the order they were
// added; passCount defaults to 1.
AgBreakpointNode *AgdiHost::linkBreakpoint(uint32_t flags, uint32_t address, uint8_t accessKind) {
    AgBreakpointNode &node = nodes_.emplace_back();
    node.flags = flags;
    node.address = address;
    node.passCount = 1;
    node.accessKind = accessKind;
    AgBreakpointNode *last = head_;
    while (last && last->next)
        last = last->next;
    node.prev = last;
    (last ? last->next : head_) = &node;
    return &node;
}

AgBreakpointNode *AgdiHost::addBreakpoint(uint32_t flags, uint32_t address, uint32_t passCount,
                                          const char *command, uint8_t accessKind, const char *expression) {
    AgBreakpointNode &node = *linkBreakpoint(flags, address, accessKind);
    node.passCount = passCount;
    node.command = command;
    node.expression = expression;
    uint32_t a = address;
    // The driver is told of the node with BreakFunc codes 5, 1 and 7 in that order, each given a
    // local copy of the address.
    BreakFunc(5, 0, &a, &node);
    BreakFunc(1, 0, &a, &node);
    BreakFunc(7, 0, &a, &node);
    return &node;
}

// Clears the node's own links as well, so a second unlink of the same node changes nothing; the
// node itself stays in nodes_.
void AgdiHost::unlinkBreakpoint(AgBreakpointNode *node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (head_ == node) head_ = node->next;
    node->next = node->prev = nullptr;
}

// The node is out of the head_ list before BreakFunc 2 and 7 are called with it.
void AgdiHost::removeBreakpoint(AgBreakpointNode *node) {
    unlinkBreakpoint(node);
    uint32_t a = node->address;
    BreakFunc(2, 0, &a, node);
    BreakFunc(7, 0, &a, node);
}

// The walk stops after nodes_.size() + 1 entries, so links that loop cannot hang it: with 3 nodes
// at most 4 pointers come back.
std::vector<AgBreakpointNode *> AgdiHost::list() const {
    std::vector<AgBreakpointNode *> out;
    for (AgBreakpointNode *n = head_; n && out.size() < nodes_.size() + 1; n = n->next)
        out.push_back(n);
    return out;
}

void AgdiHost::refreshPane() {
    if (!pane_) return;
    // Item 0 is queried first with the flag 0x80000000, then every item, item 0 included, with 0.
    pane_->get(&pane_->items[0], 0x80000000u);
    for (uint32_t i = 0; i < pane_->itemCount; ++i)
        pane_->get(&pane_->items[i], 0);
}

// Returns a copy taken under the lock, so callers can read while driver threads keep appending;
// the accessors below work the same way.
std::vector<Output> AgdiHost::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

std::vector<std::string> AgdiHost::outputTexts() const {
    std::vector<std::string> texts;
    for (const Output &o : outputs())
        texts.push_back(o.text);
    return texts;
}

std::vector<uintptr_t> AgdiHost::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

void AgdiHost::forgetPosts() {
    std::lock_guard lock(mutex_);
    posts_.clear();
}

std::vector<ProgressEvent> AgdiHost::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<std::string> AgdiHost::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<Box> AgdiHost::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> AgdiHost::serialOutput() const {
    std::lock_guard lock(mutex_);
    return serial_;
}

// Polls every 5 ms; the check runs before the deadline test, so a post already recorded returns
// true even for zero seconds. Posts stay recorded until forgetPosts, so an earlier post matches
// too.
bool AgdiHost::waitForPost(uintptr_t wParam, int hangSeconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            for (uintptr_t p : posts_)
                if (p == wParam) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Overwrites any existing value; std::to_string prints six decimals, so 0.5 is stored as
// "0.500000".
void AgdiHost::setTimeScale(double scale) {
    ::setenv("VEXO_AGDI_TIME_SCALE", std::to_string(scale).c_str(), 1);
}

// Serial data is copied by count, so embedded NULs survive and a null buffer gives an empty entry;
// output lParam is read as a NUL-terminated string. The hook runs after the lock is released.
intptr_t AgdiHost::Send(void *context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    AgdiHost *host = HostOf(context);
    if (!host || message != kHostMessage || !lParam) return 0;
    if (wParam == AG_MSG_SERIAL) {
        const auto *record = reinterpret_cast<const AgSerialRecord *>(lParam);
        std::lock_guard lock(host->mutex_);
        host->serial_.push_back(
            record->buffer ? std::string(reinterpret_cast<const char *>(record->buffer), record->count)
                           : std::string());
        return 0;
    }
    if (!(wParam == AG_MSG_OUTPUT || wParam == AG_MSG_FLASHOUT)) return 0;
    const Output output{wParam, reinterpret_cast<const char *>(lParam)};
    {
        std::lock_guard lock(host->mutex_);
        host->outputs_.push_back(output);
    }
    if (host->outputHook) host->outputHook(output);
    return 0;
}

// Only wParam is kept; lParam is ignored.
void AgdiHost::Post(void *context, uint32_t message, uintptr_t wParam, intptr_t) {
    AgdiHost *host = HostOf(context);
    if (!host || message != kHostMessage) return;
    std::lock_guard lock(host->mutex_);
    host->posts_.push_back(wParam);
}

// Always answers OK, also for a withdrawn window, so the driver never waits on a box; null caption
// or text are recorded as empty.
int32_t AgdiHost::ShowBox(void *context, const char *caption, const char *text, uint32_t style) {
    AgdiHost *host = HostOf(context);
    if (!host) return AG_ANSWER_OK;
    const Box box{caption ? caption : "", text ? text : "", style};
    {
        std::lock_guard lock(host->mutex_);
        host->boxes_.push_back(box);
    }
    if (host->boxHook) host->boxHook(box);
    return AG_ANSWER_OK;
}

// With a command hook, commands are recorded and the hook is called outside the lock; without one
// they fall through to the locked branch below and are only recorded.
void *AgdiHost::Callback(uint32_t code, void *arg) {
    AgdiHost *host = current;
    if (!host) return nullptr;
    if (code == AG_CB_COMMAND && arg && host->commandHook) {
        {
            std::lock_guard lock(host->mutex_);
            host->commands_.push_back(static_cast<const char *>(arg));
        }
        // Outside the lock: a hook that waits must not keep other threads from the records.
        host->commandHook(static_cast<const char *>(arg));
        return nullptr;
    }
    if (code == AG_CB_PROGRESS && arg) {
        const auto *p = static_cast<const AgProgressRecord *>(arg);
        const ProgressEvent event{p->job, p->percent, p->text ? p->text : ""};
        {
            std::lock_guard lock(host->mutex_);
            host->progress_.push_back(event);
        }
        if (host->progressHook) host->progressHook(event);
        return nullptr;
    }
    // The chunk hook runs before the lock, once per chunk request, even when no chunks are set.
    if (code == AG_CB_CHUNK && host->chunkHook) host->chunkHook();
    std::lock_guard lock(host->mutex_);
    if (code == AG_CB_PANE && arg) {
        host->pane_ = static_cast<AgPaneRecord *>(arg);
        ++host->paneRegistrations_;
    } else if (code == AG_CB_COMMAND && arg) {
        host->commands_.push_back(static_cast<const char *>(arg));
    } else if (code == AG_CB_CHUNK) {
        if (host->chunks_.empty()) return nullptr;
        // A null argument asks for the first chunk; otherwise the argument must point into chunks_
        // and the next entry is found by pointer difference. With chunks A, B and the total entry:
        // null gives A, A gives B, B gives the total entry, and that gives null.
        if (!arg) return host->chunks_.data();
        const auto *previous = static_cast<AgChunkRecord *>(arg);
        const size_t next = static_cast<size_t>(previous - host->chunks_.data()) + 1;
        return next < host->chunks_.size() ? &host->chunks_[next] : nullptr;
    }
    return nullptr;
}

// Appends a final entry with address 0, length 0, no data and the summed length: lengths 16 and 4
// give a total of 20.
void AgdiHost::setChunks(std::vector<AgChunkRecord> chunks) {
    chunks_ = std::move(chunks);
    uint32_t total = 0;
    for (const AgChunkRecord &c : chunks_)
        total += c.length;
    chunks_.push_back({0, 0, nullptr, total});
}

// The map sorts by address and lets a later record overwrite an earlier byte at the same address.
// Records of 3 bytes at 0x0000, 2 at 0x0003 and 1 at 0x0100 become runs 0x0000 of 5 and 0x0100 of
// 1, with a total of 6.
void AgdiHost::setFlashImage(const std::vector<HexRecord> &records) {
    std::map<uint32_t, uint8_t> bytes;
    for (const HexRecord &r : records)
        for (size_t i = 0; i < r.data.size(); ++i)
            bytes[r.address + static_cast<uint32_t>(i)] = r.data[i];
    chunkData_.clear();
    std::vector<uint32_t> starts;
    for (auto it = bytes.begin(); it != bytes.end(); ++it) {
        // A new run starts at the first byte and wherever an address does not follow the previous
        // one.
        if (it == bytes.begin() || it->first != std::prev(it)->first + 1) {
            starts.push_back(it->first);
            chunkData_.emplace_back();
        }
        chunkData_.back().push_back(it->second);
    }
    uint32_t total = 0;
    for (const auto &run : chunkData_)
        total += static_cast<uint32_t>(run.size());
    std::vector<AgChunkRecord> chunks;
    for (size_t i = 0; i < starts.size(); ++i)
        chunks.push_back(
            {starts[i], static_cast<uint32_t>(chunkData_[i].size()), chunkData_[i].data(), total});
    setChunks(std::move(chunks));
}

// TOOLS.INI is found ignoring case, and the first [C51] value containing the quoted driver name
// wins.
std::optional<std::string> FindRegisteredDriver(const std::string &folder, std::string &error) {
    const std::filesystem::path ini = platform::FindIgnoringCase(std::filesystem::path(folder) / "TOOLS.INI");
    platform::IniFile tools;
    if (!std::filesystem::is_regular_file(ini) || !tools.Load(ini)) {
        error = "cannot read " + ini.string();
        return std::nullopt;
    }
    for (const auto &[key, value] : tools.ReadSectionValues("C51")) {
        if (value.find("\"Vexo 8051 USB Target Driver\"") == std::string::npos) continue;
        // The path is the text before " ("; with no " (" the whole value is kept.
        std::string stored = value.substr(0, value.find(" ("));
        const size_t dot = stored.rfind('.');
        // The extension is only swapped when the text after the last dot is unchanged by
        // ToNativeSeparators; an extension of .DLL in any case becomes .so, so "VEXO.dll" becomes
        // "VEXO.so".
        if (dot != std::string::npos &&
            platform::ToNativeSeparators(stored.substr(dot)) == stored.substr(dot)) {
            std::string ext = stored.substr(dot);
            for (char &c : ext)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (ext == ".DLL") stored = stored.substr(0, dot) + ".so";
        }
        return platform::ResolveStoredPath(folder, stored).string();
    }
    error = ini.string() + " registers no \"Vexo 8051 USB Target Driver\" in [C51]";
    return std::nullopt;
}

} // namespace agdihost
