#pragma once
// The program window under the offscreen platform: a window the test owns, code
// memory with its breakpoint tables, and the target operations recorded.

#include <QApplication>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/disasm/ui/PrgWindow.h"

// Code memory of these bytes with breakpoint and executed tables of the same length.
void LoadCodeWithTables(const std::vector<uint8_t> &bytes);

// Target operations seen, in order: "hard", "set 0x0003", "clear 0x0003".
std::vector<std::string> &TargetCalls();
// Fills TargetOps with recorders (and empties TargetCalls).
void RecordTargetOps();

// A shown program window of 380 x 400 that the test owns, with its listing built; inside `host`
// when given (as the main window holds it).
std::unique_ptr<TPrgWindow> OpenPrgWindow(QWidget *host = nullptr);

// The middle of a listing line in the memo's viewport, the line shown.
QPoint LinePoint(TPrgWindow &window, int line);
