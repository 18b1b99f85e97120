// termbridge [--uart 0|1] [--port N] [--baud N] [--databits N] [--stopbits N] [--parity N] [--flow N]
//            [--send TEXT] [--seconds S] [--until-bytes N]
//
// Connects a UART terminal of a hardware project to its PC port as the terminal's Connect does
// (the device as Connect finds it: VEXO_COM1 / VEXO_COM2, the settings, the defaults), offscreen.
// The numbers are the settings' field indexes (port 0 COM1, 1 COM2; baud 0..14 for 110..256000;
// data bits 0..3 for 5..8; stop bits 0 one, 1 one and a half, 2 two; parity 0..4 none, odd,
// even, mark, space; flow 0 hardware, 1 software, 2 none, 3 custom); the default is COM1
// 9600-8-N-1 without flow control. Prints
//   status=<status panel 0>
//   port=<status panel 1>
// types TEXT (a CR as Enter), receives for S seconds (default 1), then prints
//   history=<the terminal history in hex>
//   sent=<bytes written to the port>
// and exits 0. With --until-bytes the receiving ends as soon as the history holds N bytes, and S only
// ends a wait that would never end: termbridge then prints the keys all the same, says on stderr that
// it hung and exits 3. A failed Connect prints error=<message> and exits 1; bad arguments exit 2.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/Uart1Term.h"
#include "platform/messages.h"

namespace {

struct Options {
    int uart = 0;
    TerminalSettingsType settings{0, 6, 0, 3, 0, 2};
    std::string send;
    double seconds = 1.0;
    std::optional<long> untilBytes; // end the receiving once the history holds this many bytes
};

std::optional<long> Number(const char *text, long low, long high) {
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// An error message, or "" when the arguments were understood.
std::string ParseArguments(int argc, char **argv, Options &options) {
    struct Field {
        const char *flag;
        uint8_t TerminalSettingsType::*field;
        long high;
    } const fields[] = {
        {"--port", &TerminalSettingsType::Port, 1},
        {"--baud", &TerminalSettingsType::Baud, 14},
        {"--databits", &TerminalSettingsType::DataBits, 3},
        {"--stopbits", &TerminalSettingsType::StopBits, 2},
        {"--parity", &TerminalSettingsType::Parity, 4},
        {"--flow", &TerminalSettingsType::FlowCtrl, 3},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return arg + " needs a value";
        const char *value = argv[++i];
        bool known = false;
        for (const Field &f : fields) {
            if (arg != f.flag) continue;
            const auto number = Number(value, 0, f.high);
            if (!number) return arg + " needs a number from 0 to " + std::to_string(f.high);
            options.settings.*f.field = static_cast<uint8_t>(*number);
            known = true;
        }
        if (known) continue;
        if (arg == "--uart") {
            const auto number = Number(value, 0, 1);
            if (!number) return "--uart needs 0 or 1";
            options.uart = static_cast<int>(*number);
        } else if (arg == "--send") {
            options.send = value;
        } else if (arg == "--until-bytes") {
            options.untilBytes = Number(value, 1, long(TextStream::Limit));
            if (!options.untilBytes) return "--until-bytes needs a number of bytes";
        } else if (arg == "--seconds") {
            char *end = nullptr;
            options.seconds = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(options.seconds >= 0 && options.seconds <= 3600))
                return "--seconds needs a number of seconds";
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    return "";
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (const std::string error = ParseArguments(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "termbridge: %s\n", error.c_str());
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ResetGlobalState();
    ProjectSettings.TargetType = 1;
    (options.uart == 0 ? ProjectSettings.Uart0Terminal : ProjectSettings.Uart1Terminal) = options.settings;

    platform::MessageRecorder messages;
    TUartMemoForm *form =
        options.uart == 0 ? static_cast<TUartMemoForm *>(new TUart0MemoForm) : new TUart1MemoForm;
    form->ConnectItemClick();
    if (!messages.Texts().empty()) {
        std::printf("error=%s\n", messages.Texts().front().c_str());
        delete form;
        return 1;
    }
    std::printf("status=%s\n", form->StatusPanels[0]->text().toStdString().c_str());
    std::printf("port=%s\n", form->StatusPanels[1]->text().toStdString().c_str());
    std::fflush(stdout);
    for (const char c : options.send)
        form->TypeChar(static_cast<uint8_t>(c));
    TextStream &stream = options.uart == 0 ? Uart0TermBuffer : Uart1TermBuffer;
    bool hung = false;
    QTimer::singleShot(static_cast<int>(options.seconds * 1000), &app, [&] {
        hung = options.untilBytes && stream.Size() < std::size_t(*options.untilBytes);
        app.quit();
    });
    QTimer received; // the history is looked at between the port's reads
    if (options.untilBytes) {
        QObject::connect(&received, &QTimer::timeout, &app, [&] {
            if (stream.Size() >= std::size_t(*options.untilBytes)) app.quit();
        });
        received.start(1);
    }
    app.exec();

    const std::string history = stream.Text();
    std::printf("history=");
    for (const char c : history)
        std::printf("%02X", static_cast<unsigned char>(c));
    std::printf("\nsent=%llu\n", static_cast<unsigned long long>(form->SentBytes()));
    delete form;
    if (hung) {
        std::fflush(stdout);
        std::fprintf(stderr, "termbridge: HUNG: the history held %zu of %ld bytes after %g s\n",
                     history.size(), *options.untilBytes, options.seconds);
        return 3;
    }
    return 0;
}
