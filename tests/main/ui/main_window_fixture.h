#pragma once
// The real main window shown offscreen over a scratch copy of the demo project, with messages recorded
// (a modal box would wait for ever here); closed and its deferred deletions done after each test. A
// test that needs the window at another size or state shows its own in SetUp.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <memory>
#include <string>

#include "app/main/ui/MainForm.h"
#include "platform/messages.h"
#include "tests/main/main_fixture.h"
#include "tests/main/ui/wait_for.h"

namespace main_test {

class MainWindowFixture : public ::testing::Test {
  protected:
    // At a fixed size: what the windows inside it show does not depend on the platform's default.
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->resize(1280, 800);
        form_->show();
    }
    void TearDown() override {
        if (form_ != nullptr) form_->close(); // a test may have closed it itself
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens `project` and waits for its load (and a run to main) to end.
    void Open(const std::string &project) {
        OpenProjectFile(project);
        ASSERT_TRUE(ProjectReady());
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    void OpenDemo() { Open(scratch_.project()); }

    platform::MessageRecorder messages_;
    ScratchProject scratch_;
    std::unique_ptr<TMainForm> form_;
};

} // namespace main_test
