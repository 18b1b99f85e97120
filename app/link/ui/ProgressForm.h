#pragma once
// TProgressForm: the borderless, stay-on-top box of a session start, centred on the screen, with the
// step's caption and a gauge. A thin view over ProgressView.

#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <memory>

#include "app/link/Progress.h"

class TProgressForm : public QWidget, public ProgressView {
  public:
    TProgressForm();
    ~TProgressForm() override;
    // Shows the box and paints it before the session start goes on.
    void ShowAndPaint();
    void SetCaption(const std::string &caption) override;
    void SetPercent(int percent) override;

    QLabel *ProgressCaption;
    QProgressBar *ProgressBar;
};

// A shown form, for LinkHooks.CreateProgress.
std::unique_ptr<ProgressView> CreateProgressForm();
