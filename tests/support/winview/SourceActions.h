#pragma once
// winview's actions and dump keys of the source window.

#include <cstdint>
#include <string>

class QWidget;

// The main window's Source menu item captioned `file`; "" or what went wrong.
std::string SourceMenuAction(const std::string &file);
// A click on line `line` of the source window; "" or what went wrong.
std::string SourceLineAction(QWidget *form, std::uint64_t line);
// Selects the explorer's node PATH (texts from the root joined by "/"); with `drop`, then drops it
// on the watch window. "" or what went wrong.
std::string SymbolTreeAction(QWidget *form, const std::string &path, bool drop);
// CLASS.node=PATH per node of a symbol explorer.
void DumpSymbolTree(const std::string &className, QWidget *form);
// TSourceForm.file=, .active_line=, .highlight_line=, .gutter.N= and .back.N=.
void DumpSourceForm(QWidget *form);
