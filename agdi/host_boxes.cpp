/*
 * Routes the driver's message boxes and defers connection-error boxes. HostBoxes::Show tries the
 * host window's box function, then the installed box view, and finally records the box and returns
 * the default answer. The owed box is thread-local: OweConnectionBox sets it. The outermost
 * ExportScope's destructor shows it, then any box another thread handed over through the atomic
 * handedOverBox.
 */
#include "agdi/host_boxes.h"

#include <atomic>
#include <utility>

#include "agdi/command_calls.h"
#include "agdi/host_link.h"

namespace agdi {

namespace {

std::atomic<BoxView> boxView{nullptr};

// Per thread, so each thread shows only the box its own exchange owes. exportDepth counts that
// thread's nested ExportScopes.
thread_local const char *owedBox = nullptr;
thread_local unsigned exportDepth = 0;
// Holds a single handed-over box: a later hand-over replaces one that has not been shown yet.
std::atomic<const char *> handedOverBox{nullptr};

void ShowConnectionBox(const char *text) {
    if (text) platform::ShowMessage(kConnectionErrorCaption, text);
}

} // namespace

void OweConnectionBox(const char *text) {
    owedBox = text;
}

ExportScope::ExportScope() {
    ++exportDepth;
}

ExportScope::~ExportScope() {
    // Only the end of the outermost scope shows boxes: the owed one first, then the handed-over
    // one. exchange takes the handed-over box, so it is shown once.
    if (--exportDepth > 0) return;
    ShowOwedConnectionBox();
    ShowConnectionBox(handedOverBox.exchange(nullptr));
}

bool OwesConnectionBox() {
    return owedBox != nullptr;
}

void ShowOwedConnectionBox() {
    ShowConnectionBox(std::exchange(owedBox, nullptr));
}

void HandOverConnectionBox() {
    // Moves this thread's owed box to whichever thread next ends an outermost ExportScope.
    if (const char *text = std::exchange(owedBox, nullptr)) handedOverBox = text;
}

void SetBoxView(BoxView view) {
    boxView = view;
}

platform::MessageAnswer HostBoxes::Show(std::string_view caption, std::string_view text,
                                        platform::MessageKind kind, platform::MessageButtons buttons) {
    {
        const WindowCall window;
        // The host's box function is used when the window gives one. With OK/Cancel buttons only
        // AG_ANSWER_OK maps to Ok; with OK alone the answer is always Ok.
        if (window.box()) {
            uint32_t style = buttons == platform::MessageButtons::OkCancel ? AG_BOX_OKCANCEL : AG_BOX_OK;
            if (kind == platform::MessageKind::Warning) style |= AG_BOX_WARNING;
            const std::string c(caption), t(text);
            const int32_t answer = window.box()(window.context(), c.c_str(), t.c_str(), style);
            if (buttons == platform::MessageButtons::OkCancel)
                return answer == AG_ANSWER_OK ? platform::MessageAnswer::Ok : platform::MessageAnswer::Cancel;
            return platform::MessageAnswer::Ok;
        }
    }
    if (BoxView view = boxView.load()) {
        // The view runs inside a HostCall(false) scope, and an empty answer falls through to
        // recording.
        const HostCall call(false);
        if (std::optional<platform::MessageAnswer> answer = view(caption, text, kind, buttons))
            return *answer;
    }
    std::lock_guard lock(mutex_);
    recorded_.push_back(std::string(caption) + "|" + std::string(text));
    return platform::DefaultAnswer(buttons);
}

std::vector<std::string> HostBoxes::Recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

void InstallHostBoxes() {
    static HostBoxes boxes;
    static std::once_flag once;
    // call_once makes repeat calls do nothing, even from other threads.
    std::call_once(once, [] { platform::SetMessageHandler(&boxes); });
}

} // namespace agdi
