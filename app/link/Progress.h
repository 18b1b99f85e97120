#pragma once
// The progress box of a session start as the link sees it: a caption naming the step and a gauge in
// percent. The Qt form shows it; tests record it.

#include <cstdint>
#include <string>

class ProgressView {
  public:
    virtual ~ProgressView() = default;
    // Sets the caption and repaints before the step starts.
    virtual void SetCaption(const std::string &caption) = 0;
    virtual void SetPercent(int percent) = 0; // values above 100 show as 100
};

// done * 100 / total with an integer division, at most 100; -1 (leave the gauge) for a total of 0.
int ProgressPercent(uint64_t done, uint64_t total);
