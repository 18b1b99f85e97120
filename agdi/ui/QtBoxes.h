#pragma once
// The driver's message boxes as Qt message boxes, while the process runs a QApplication. On the
// application's thread a box is modal and answered. From any other thread (the status poll) an OK box is
// handed over to the application's thread, shown there later, and the caller goes on at once with OK;
// a question cannot be asked there without waiting, so it is not shown.

#include <optional>
#include <string_view>

#include "platform/messages.h"

namespace agdi {

std::optional<platform::MessageAnswer> ShowQtBox(std::string_view caption, std::string_view text,
                                                 platform::MessageKind kind,
                                                 platform::MessageButtons buttons);

} // namespace agdi
