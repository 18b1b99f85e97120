#pragma once
// The one way the windows write the model. While a command runs, the command thread alone writes the
// model (the main thread reaches it only in the command's hand-overs), so an edit made meanwhile waits
// here until the command applies it: a run at its next stretch boundary, any command when it ends.
// With no command running an edit is written at once. Edits are applied once each, in the order made.

#include <functional>

using ModelEdit = std::function<void()>;

// Main thread. True while a command runs: an edit made now waits for it.
bool EditsWaitForCommand();
// Main thread. Writes `edit` at once and returns true when no command runs; otherwise queues it for
// the running command and returns false. `edit` must hold what it writes by value: it may run after the
// window that made it has closed.
bool EditModel(ModelEdit edit);

// Main thread. Runs `read`, which reads the model, while the main thread has it: at once with no command
// running or inside a command's hand-over; otherwise the running command hands the model over for it at
// its next boundary (its end at the latest) and waits until it has run. Like an edit, `read` holds what it
// uses by value and is dropped when the project closes first.
void ReadModelInHandOver(ModelEdit read);

// The command's side. A command starts (main thread): edits made from now on wait for it.
void BeginCommandEdits();
// The edits waiting so far, applied in the order made. Called by the command thread at a run's stretch
// boundary, or by the main thread while it holds the model (a command's hand-over).
void ApplyPendingEdits();
// A command's end, in its hand-over to the main thread: the edits waiting are applied, unless its project
// has closed (`projectGone`), whose model and target they no longer belong to. After the last command,
// edits are written at once again.
void EndCommandEdits(bool projectGone);
