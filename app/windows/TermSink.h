#pragma once
// Turns the bytes a terminal receives into the text its memo appends: CR LF is one line break
// even when the two arrive in separate batches, a lone CR or LF is one break, NUL is not shown and
// the bytes 0x80..0xFF are Latin-1. The text comes out as UTF-8 with '\n' for a break.

#include <string>
#include <string_view>

class TerminalTextSink {
  public:
    std::string Feed(std::string_view bytes);
    // A new memo: nothing pending from an earlier CR.
    void Reset() { afterCr_ = false; }

  private:
    bool afterCr_ = false;
};
