#include "app/model/ModelAccess.h"

#include <cstdio>
#include <cstdlib>

#include "app/model/RestoreStart.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#else
#include <execinfo.h>
#endif

namespace {

// Main thread only, except that any thread may ask whether it is the main thread.
struct ModelAccessState {
    int Lent = 0;      // commands whose end has not been handed over yet
    int HandOvers = 0; // hand-overs under way (a refresh inside a command's end nests)
} State;

// Set on the thread that lends the model: the main thread (in tests, the thread that pumps the
// hand-overs). Per thread, so another thread's check reads nothing the main thread writes.
thread_local bool LendingThread = false;

#ifndef NDEBUG
void PrintReaderStack() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
#endif
}
#endif

} // namespace

void ResetModelLoan() {
    RestoreStart(State);
}

void LendModelToCommand() {
    LendingThread = true;
    ++State.Lent;
}

void ModelBackFromCommand() {
    if (State.Lent > 0) --State.Lent;
}

bool ModelLentToCommand() {
    return State.Lent > 0;
}

ModelHandOver::ModelHandOver() : counted_(LendingThread) {
    if (counted_) ++State.HandOvers;
}

ModelHandOver::~ModelHandOver() {
    if (counted_) --State.HandOvers;
}

bool ModelAccessAllowed() {
    return !LendingThread || State.Lent == 0 || State.HandOvers > 0;
}

#ifndef NDEBUG
void CheckModelAccess(const char *image, const char *accessor) {
    if (ModelAccessAllowed()) return;
    std::fprintf(stderr,
                 "model access: the main thread reached %s (%s) while a command has the model, outside the "
                 "command's hand-over\n",
                 image, accessor);
    PrintReaderStack();
    std::abort();
}
#endif
