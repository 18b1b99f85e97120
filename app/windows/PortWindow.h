#pragma once
// "I/O Port 0".."I/O Port 3": the latch (the port's SFR) and the levels of its eight pins. A pin
// shows high only while its level and its latch bit are both 1; on port 1 a pin that a compare
// channel drives shows the compare output alone. Edits: the latch, then the pins. Boxes: the
// latch bits 7..0, then the pins 7..0.

#include "app/windows/RegisterWindow.h"

// The compare/capture enable register (the core names no other address for it).
inline constexpr uint8_t CcenAddress = 0xCE;

// Pin `pin` of port `port` as the window shows it.
bool ShownPortPin(int port, int pin);

class PortWindow : public RegisterWindow {
  public:
    explicit PortWindow(int port);

    void RunUpdate() override;
    void ResetUpdate() override;
    void ClickBox(size_t box, bool checked) override;
    std::string EnterTarget(size_t edit) const override;

    // Sets the sixteen boxes from the registers.
    void CheckUpdate();
    // Sets the two edits from the boxes; stores nothing.
    void TextUpdate();

    int Port() const { return port_; }
    uint8_t Address() const;
    static constexpr size_t LatchEdit = 0;
    static constexpr size_t PinsEdit = 1;
    static size_t LatchBox(int bit) { return size_t(7 - bit); }
    static size_t PinBox(int pin) { return size_t(15 - pin); }

  protected:
    void StoreEdit(size_t edit, uint8_t value) override;

  private:
    void ClickLatch(int bit, bool checked);
    void ClickPin(int pin, bool checked);
    uint8_t BoxesByte(size_t first) const;
    void ShowByte(size_t edit, uint8_t value, bool mark);

    int port_;
};
