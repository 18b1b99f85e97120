// The readers' message boxes.
#include "app/debuginfo/ReaderSupport.h"
#include "platform/messages.h"

// Shown when the OMF reader rejects a file: an error-kind box with a fixed title and text.
void ShowOmfFileError() {
    platform::ShowMessage("OMF file error",
                          "Selected project source file is corrupted or it is not Keil OMF.",
                          platform::MessageKind::Error);
}

// The OMF2 counterpart, differing only in its title and in the format its text names.
void ShowOmf2FileError() {
    platform::ShowMessage("OMF2 file error",
                          "Selected project source file is corrupted or it is not Keil OMF2.",
                          platform::MessageKind::Error);
}
