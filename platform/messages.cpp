/*
 * Routes message boxes through one atomic handler pointer and otherwise writes one line to
 * standard error and returns the default answer. MessageRecorder installs itself at construction
 * and restores the previous handler at destruction. It records every Show under its mutex and
 * answers from a first-in, first-out script.
 */
#include "platform/messages.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

std::atomic<MessageHandler *> installedHandler{nullptr};

// Plain, and any value outside the listed enumerators, falls through to "message".
const char *KindPrefix(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return "information";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    case MessageKind::Question:
        return "question";
    case MessageKind::Plain:
        break;
    }
    return "message";
}

} // namespace

// For example, YesNoCancel gives Yes, while Ok and OkCancel both give Ok.
MessageAnswer DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    case MessageButtons::RetryCancel:
        // A retry that nobody chose must not loop: the connection messages default to Cancel.
        return MessageAnswer::Cancel;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        break;
    }
    return MessageAnswer::Ok;
}

MessageHandler *SetMessageHandler(MessageHandler *handler) {
    return installedHandler.exchange(handler);
}

MessageAnswer ShowMessage(std::string_view caption, std::string_view text, MessageKind kind,
                          MessageButtons buttons) {
    if (MessageHandler *handler = installedHandler.load()) return handler->Show(caption, text, kind, buttons);
    return ShowMessageOnStandardError(caption, text, kind, buttons);
}

// Without a handler the details are appended in parentheses, so text "No link" with details "port
// busy" prints "No link (port busy)". Any answer is discarded.
void ShowMessageDetails(std::string_view caption, std::string_view text, std::string_view details,
                        MessageKind kind) {
    if (MessageHandler *handler = installedHandler.load()) {
        handler->ShowDetails(caption, text, details, kind);
        return;
    }
    ShowMessageOnStandardError(caption, std::string(text) + " (" + std::string(details) + ")", kind,
                               MessageButtons::Ok);
}

MessageAnswer ShowMessageOnStandardError(std::string_view caption, std::string_view text, MessageKind kind,
                                         MessageButtons buttons) {
    // %.*s with an explicit length is needed because a string_view need not be null-terminated.
    // The line reads "kind: caption: text".
    std::fprintf(stderr, "%s: %.*s: %.*s\n", KindPrefix(kind), static_cast<int>(caption.size()),
                 caption.data(), static_cast<int>(text.size()), text.data());
    return DefaultAnswer(buttons);
}

// Each CR or LF becomes one LF, and it absorbs at most one directly following opposite character.
// For example, "\n\r\r" traces to "\n\n": LF CR is one break and the last CR is another.
std::string ShownLineBreaks(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            shown += c;
            continue;
        }
        shown += '\n';
        // The other half of a pair belongs to the same break.
        const char other = c == '\n' ? '\r' : '\n';
        // Only the opposite character is absorbed, so "\n\n" stays two breaks.
        if (i + 1 < text.size() && text[i + 1] == other) ++i;
    }
    return shown;
}

// Installing in the initializer records the replaced handler before anything can be shown.
MessageRecorder::MessageRecorder() : previous_(SetMessageHandler(this)) {}

MessageRecorder::~MessageRecorder() {
    SetMessageHandler(previous_);
}

void MessageRecorder::Answer(MessageAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

// A copy is returned so the test can read it while other threads keep showing messages.
std::vector<MessageRecorder::Message> MessageRecorder::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> MessageRecorder::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Message &message : messages_)
        texts.push_back(message.text);
    return texts;
}

// Scripted answers not yet used are dropped too, so a later Show falls back to the default answer.
void MessageRecorder::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    answers_.clear();
}

// Each Show takes the next scripted answer whatever its buttons are. ShowDetails is not
// overridden, so a detailed message arrives here as an Ok box whose text has no details.
MessageAnswer MessageRecorder::Show(std::string_view caption, std::string_view text, MessageKind kind,
                                    MessageButtons buttons) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(caption), std::string(text), kind, buttons});
    if (answers_.empty()) return DefaultAnswer(buttons);
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace platform
