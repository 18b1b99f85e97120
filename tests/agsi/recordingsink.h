// A dialog sink without a window: what a presenter showed per control, and how often it rewrote each.
#pragma once

#include "agsi/dialog/presenter.h"

#include <map>
#include <string>

// Each Set call is stored in a map keyed by control id; SetText, SetChecked and SetIndex also add
// one to that id's count in writes, while SetEnabled adds nothing, so TotalWrites counts only
// content rewrites.
struct RecordingSink : agsi::DialogSink {
    void SetText(int id, const std::string &t) override {
        text[id] = t;
        ++writes[id];
    }
    // A control that was never given text reads back as an empty string.
    std::string Text(int id) const override {
        auto it = text.find(id);
        return it == text.end() ? "" : it->second;
    }
    void SetChecked(int id, bool c) override {
        checked[id] = c;
        ++writes[id];
    }
    // A control never checked reads as unchecked.
    bool Checked(int id) const override {
        auto it = checked.find(id);
        return it != checked.end() && it->second;
    }
    void SetIndex(int id, int i) override {
        index[id] = i;
        ++writes[id];
    }
    void SetEnabled(int id, bool e) override { enabled[id] = e; }
    // Unlike Checked, an id that was never touched reads as enabled, so only an explicit
    // SetEnabled(id, false) turns it off.
    bool Enabled(int id) const {
        auto it = enabled.find(id);
        return it == enabled.end() || it->second;
    }
    // The sum of every per-control count, e.g. SetText on two ids plus SetChecked on one gives 3.
    int TotalWrites() const {
        int n = 0;
        for (const auto &[id, count] : writes)
            n += count;
        return n;
    }

    std::map<int, std::string> text;
    std::map<int, bool> checked;
    std::map<int, int> index;
    std::map<int, bool> enabled;
    std::map<int, int> writes;
};
