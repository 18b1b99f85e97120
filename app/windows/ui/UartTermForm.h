#pragma once
// What the two UART terminals share: the memo that shows what the channel sent, the status bar,
// the popup TermMenu, the typed keys and the bridge to a PC serial port. TUart0MemoForm and
// TUart1MemoForm differ only in their channel.

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/windows/TermSettings.h"
#include "app/windows/TermSink.h"

class QAction;
class QLabel;
class QMenu;
class QSerialPort;
class QTimer;
class TerminalHub;

// The memo: read-only, and what is typed goes to the form instead.
class TTermMemo : public QPlainTextEdit {
  public:
    explicit TTermMemo(QWidget *parent) : QPlainTextEdit(parent) {}
    std::function<bool(QKeyEvent *)> KeyHandler; // true: the key was taken

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class TUartMemoForm : public QWidget {
    Q_OBJECT

  public:
    ~TUartMemoForm() override;

    // The simulation's character, on the main thread: appended at the memo's end.
    void SendChar(char c);
    void UpdateStatusBar();
    // Shows everything that arrived and is not shown yet.
    void ShowPending();

    // The popup's handlers.
    void TermMenuPopup();
    void ClearTermItemClick();
    void ConnectItemClick();
    void DisconnectItemClick();
    void SetttingsItemClick();
    // A typed character (Enter is 13): into the channel's receive queue and, while connected, to
    // the port. False when it was refused (the terminal beeps).
    bool TypeChar(uint8_t byte);

    bool Connected() const;
    // Bytes the port has written since Connect.
    uint64_t SentBytes() const { return sent_; }

    TTermMemo *Memo;
    QLabel *StatusPanels[2];
    QMenu *TermMenu;
    QAction *ClearTermItem, *ConnectItem, *DisconnectItem, *SetttingsItem;

  protected:
    TUartMemoForm(int channel, const char *caption, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;

    QSerialPort *Port;

  private:
    void FormCreate();
    bool MemoKeyPress(QKeyEvent *event);
    void PortRxChar();
    void PortError(int error);
    void AppendText(std::string_view bytes);
    // Shows the next piece of what arrived; true when more waits.
    bool ShowPiece();
    // The timer's batch, about 30 times a second: a piece, and the rest in later turns of the
    // event loop, so that a large backlog cannot hold the window.
    void ShowBatch();
    TerminalSettingsType &Settings() const;

    int channel_;
    TerminalHub &hub_;
    TerminalTextSink sink_;
    QTimer *batchTimer_;
    std::string backlog_; // taken from the hub, shown from backlogAt_ on
    std::size_t backlogAt_ = 0;
    bool pieceQueued_ = false;
    uint64_t sent_ = 0;
};

// Copy the channel's terminal settings into a port object: its device (COM1 or COM2 as the
// settings map them), rate, frame and flow control.
void ApplyUart0PortSettings(QSerialPort &port);
void ApplyUart1PortSettings(QSerialPort &port);
