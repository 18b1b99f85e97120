// agsi-view's session: the probe's host with a plug-in library, its peripheral menu, and the user's actions
// on the open dialogs, found by their resource number and their controls' ids.
#pragma once

#include "tests/support/agsi-probe/probe.h"

#include <QMainWindow>

#include <ostream>
#include <sstream>
#include <string>

class QTimer;

class Viewer {
  public:
    explicit Viewer(std::ostream &out);
    bool Start(const std::string &library, const std::string &config);
    std::string error;

    // The actions; false on a usage error (message in `error`).
    bool RunScript(const std::string &file);
    bool Open(const std::string &text);
    bool Type(const std::string &idAndText);
    bool Click(const std::string &id);
    bool Select(const std::string &idAndIndex);
    bool Key(const std::string &key);
    void Dump();
    bool Grab(const std::string &dir);

    // The host repaints every open dialog.
    void UpdateDialogs();
    // The window with the peripheral menu, Step, Run/Stop and Reset.
    QMainWindow *MainWindow();

  private:
    QWidget *CurrentDialog() const;
    QWidget *Child(const std::string &id) const;

    std::ostream &out_;
    std::ostringstream probeLog_;
    Probe probe_;
    uint32_t current_ = 0; // resource of the current dialog
    QMainWindow *window_ = nullptr;
    QTimer *runTimer_ = nullptr;
};

// Prints every message box as "message=CAPTION|TEXT" and answers it with OK.
void AnswerMessageBoxes(std::ostream &out);
