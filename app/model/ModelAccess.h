#pragma once
// Who may reach the model's images (external and internal data memory, the code memory and its banks,
// the executed marks) while a command runs. A command borrows the model from the main thread when it
// starts: from then on its thread alone reads and writes the images (a Run lengthens external memory
// and swaps code banks as it goes), and the main thread reaches them only while the command waits in a
// hand-over to it (its end, a Run's refresh). Elsewhere a window reads through the edit queue or shows
// what the last hand-over gave.
//
// The images' accessors check the rule in the test builds (no NDEBUG): the main thread reaching an
// image outside a hand-over while a command has the model stops the program at once with a message
// that names the image and the accessor, and the reader's stack. Release builds check nothing. Other
// threads (a command, the link's check thread) are never stopped.

// Main thread. A command starts: it has the model until its end is handed over.
void LendModelToCommand();
// Main thread, in the command's end hand-over: the command gives the model back.
void ModelBackFromCommand();
// Main thread. True while a command has the model (also during its hand-overs).
bool ModelLentToCommand();
// No command has the model: the reset of the edit queue, which lends it (ModelEdits.h).
void ResetModelLoan();

// Main thread, for as long as a command's thread waits for it in a hand-over: the main thread has the
// model. Only a command's own hand-overs give it; other threads' hand-overs (the check thread's) do not.
// Made on another thread (no main thread to hand over to: the hand-over runs on the command's own thread)
// it changes nothing.
class ModelHandOver {
  public:
    ModelHandOver();
    ~ModelHandOver();
    ModelHandOver(const ModelHandOver &) = delete;
    ModelHandOver &operator=(const ModelHandOver &) = delete;

  private:
    bool counted_;
};

// True when this thread may touch the model now: any thread but the main one, or the main thread with
// no command running or inside a command's hand-over.
bool ModelAccessAllowed();

#ifdef NDEBUG
inline void CheckModelAccess(const char *, const char *) {}
#else
// Stops the program (message on stderr, the reader's stack, abort) unless ModelAccessAllowed().
void CheckModelAccess(const char *image, const char *accessor);
#endif
