#pragma once
// The help contexts of the peripheral register windows. The compare/capture and MDU windows have
// none of their own: they show Help Topics.

inline constexpr int IntWindowHelpContext = 6100;
inline constexpr int Port0WindowHelpContext = 6200;
inline constexpr int Port1WindowHelpContext = 6300;
inline constexpr int Port2WindowHelpContext = 6400;
inline constexpr int Port3WindowHelpContext = 6500;
inline constexpr int Timer0WindowHelpContext = 6600;
// Timer 1 and both timer 2 windows share one page.
inline constexpr int Timer1WindowHelpContext = 6700;
inline constexpr int Timer2WindowHelpContext = 6700;
// Both UART windows.
inline constexpr int UartWindowHelpContext = 6800;
