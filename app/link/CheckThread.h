#pragma once
// The USB check thread: asks the board for the run state every period while a session is open, so that
// a board that stops answering is noticed. One joinable thread; it never waits for the target lock
// (a busy round is skipped).

// Starts it when a project is open and the debug IP is connected (and it is not running already).
void StartCheckThread();
// Ends and joins it. On the main thread the wait serves hand-overs (the thread may be showing a message).
void StopCheckThread();
// The poll period in milliseconds (5000; tests shorten it).
void SetCheckThreadPeriod(int ms);
bool CheckThreadAlive();
// How many periods the thread has ended since the program started, the rounds it skipped included.
unsigned CheckThreadRounds();
