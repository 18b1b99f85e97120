#pragma once
// The USB connection to the QLB and the debug IP behind it: identify and connect, one request and its
// reply at a time, the connection messages, and what a lost link does (flags down, one message, the
// project closed by the main thread afterwards). Every byte goes through board/'s channel.

#include <atomic>
#include <functional>
#include <memory>

#include "board/channel.h"

// The pauses of the connection, as parameters so that tests run in virtual time.
struct UsbTimings {
    int openPauseMs = 100;              // after creating the transport and after opening it
    board::ReplyWait connect{2000, 10}; // identify and CMD_RESET_DEBUG
    board::ReplyWait reply{5000, 1};    // every reply of a session
    int drainMs = 20;                   // stale stream data after a stream end
};

struct UsbLinkConfigType {
    // A fresh transport per connection attempt; empty: the board of VEXO_QLB_SOCKET, else USB.
    std::function<std::unique_ptr<board::BoardPipes>()> CreatePipes;
    board::LinkClock *Clock = nullptr; // null: the steady clock
    UsbTimings Timings;
};
extern UsbLinkConfigType UsbLinkConfig;

extern std::atomic<bool> &UsbBoardOpen;   // the board answered CMD_IDENTIFY with "TVN"
extern std::atomic<bool> &UsbIpConnected; // the debug IP answered CMD_RESET_DEBUG

inline constexpr const char *ConnectionCaption = "Connection error";
inline constexpr const char *CableMessage =
    "No connection with Qelbrin.\r\nPlease check USB cable between QLB board and PC Workstation";
inline constexpr const char *WyrlMessage =
    "No connection with debug IP\r\nPlease check WYRL connection between QLB and debug IP";
inline constexpr const char *JtagMessage =
    "No connection with debug IP\r\nPlease check JTAG connection between QLB and debug IP";

// Identifies the board and connects the debug IP, asking Retry/Cancel on failure. False on Cancel.
bool UsbConnect();
bool UsbIsBoardOpen();
// Closes the pipes; both link flags go down.
void UsbClose();
void UsbDisconnect();

// Firmware generation of the connected board (by QlbVersion).
board::Firmware UsbFirmware();
// PC width in replies: 3 bytes for the 80390 architectures, else 2.
unsigned UsbPcWidth();

// One reply on PIPE00, a stream's chunks too; a lone 0xAA is confirmed with a poll (a second lone 0xAA
// is the silent debug IP). Returns the reply length, 0 after a lost link (message shown, close posted).
size_t UsbWaitReply(board::Reply &reply);
// A request on PIPE01 and its reply, under the link mutex. Sends nothing while the IP is not connected
// (the reply then stays as it was).
void UsbTransact(board::ByteView request, board::Reply &reply);
// Writes without a reply; a short write is a lost board. Nothing while the IP is not connected.
void UsbWritePipe1(board::ByteView data);
void UsbWritePipe2(board::ByteView data);
// CMD_STREAM_END, whatever the connection state, then drains what the board still had queued.
void UsbEndStream();
// `length` image bytes from `start` as block data (PIPE02 current, PIPE01 older firmware).
void UsbSendCodeData(uint32_t start, uint32_t length);
void UsbReadIpVersion();
// The board's fast-program mode ended (the close form of CMD_FLASH_CONTROL).
void UsbCloseFastProgram();

// One read of PIPE00 without waiting: a reply the board queued for a write is dropped, so that it
// does not stand in for the next request's reply.
void UsbDiscardReply();
// Whether any reply comes on PIPE00 within `wait` (the poll after a flashed target's system reset); a
// silent board is no lost link here.
bool UsbAwaitAnyReply(board::ReplyWait wait);
