// Message boxes, reachable from any thread of the logic.
//
// Logic calls ShowMessage; what shows it is installed by the program: the GUI installs a Qt handler that
// runs on the GUI thread, tests install a MessageRecorder. Without a handler the text goes to standard
// error and the default answer is returned.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageKind { Plain, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

// What Enter chooses, and the headless answer: the first button of a set, but Cancel of Retry/Cancel.
MessageAnswer DefaultAnswer(MessageButtons buttons);

class MessageHandler {
  public:
    virtual ~MessageHandler() = default;
    virtual MessageAnswer Show(std::string_view caption, std::string_view text, MessageKind kind,
                               MessageButtons buttons) = 0;
    // A message with details shown on request (the device and the system's error); handlers
    // without a place for them show the text alone.
    virtual MessageAnswer ShowDetails(std::string_view caption, std::string_view text,
                                      std::string_view details, MessageKind kind) {
        (void)details;
        return Show(caption, text, kind, MessageButtons::Ok);
    }
};

// Installs `handler` (nullptr: back to standard error) and returns the one it replaces.
MessageHandler *SetMessageHandler(MessageHandler *handler);

MessageAnswer ShowMessage(std::string_view caption, std::string_view text,
                          MessageKind kind = MessageKind::Plain, MessageButtons buttons = MessageButtons::Ok);

// An OK box with `details` behind a button.
void ShowMessageDetails(std::string_view caption, std::string_view text, std::string_view details,
                        MessageKind kind = MessageKind::Error);

// The text as a box draws it: LF CR (the flash questions), CR LF, LF and a lone CR are one line break
// each. Recorders keep the raw text.
std::string ShownLineBreaks(std::string_view text);

// What ShowMessage does without a handler: one line on standard error, the default answer.
MessageAnswer ShowMessageOnStandardError(std::string_view caption, std::string_view text, MessageKind kind,
                                         MessageButtons buttons);

// The handler of tests: installs itself for its lifetime, keeps every message, and answers from a script
// (first in, first out), with the default answer once the script is used up. Thread-safe.
class MessageRecorder : public MessageHandler {
  public:
    struct Message {
        std::string caption;
        std::string text;
        MessageKind kind;
        MessageButtons buttons;
    };

    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void Answer(MessageAnswer answer);
    std::vector<Message> Messages() const;
    std::vector<std::string> Texts() const;
    void Clear();

    MessageAnswer Show(std::string_view caption, std::string_view text, MessageKind kind,
                       MessageButtons buttons) override;

  private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::deque<MessageAnswer> answers_;
    MessageHandler *previous_;
};

} // namespace platform
