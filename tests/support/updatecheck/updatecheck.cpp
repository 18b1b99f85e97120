// updatecheck: the software-update check of the debugger's Help menu, headless (test support, never
// installed). "--url URL" replaces the stored address, "--timeout-ms N" the stored time-out; the rest
// comes from the settings. Prints "result=no-update|new-version|no-connection|no-address" and
// "text=<the message shown>"; exit 0, or 2 on a bad argument.
#include <QCoreApplication>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main/RecentProjects.h"
#include "app/main/UpdateCheck.h"
#include "platform/qt/qt_http_get.h"
#include "platform/settings.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    platform::SetHttpGetter(platform::qt::QtHttpGet);
    UpdateSettings settings = ReadUpdateSettings(MainSettings());
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--url") == 0 && hasValue) {
            settings.Url = argv[++i];
        } else if (std::strcmp(argv[i], "--timeout-ms") == 0 && hasValue) {
            const std::string value = argv[++i];
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), settings.TimeoutMs);
            if (error != std::errc() || end != value.data() + value.size() || settings.TimeoutMs < 1) {
                std::fprintf(stderr, "updatecheck: bad time-out %s\n", value.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: updatecheck [--url URL] [--timeout-ms N]\n");
            return 2;
        }
    }
    const UpdateNotice notice = CheckForUpdate(settings);
    std::printf("result=%s\ntext=%s\n", std::string(OutcomeName(notice.Outcome)).c_str(),
                notice.Text.c_str());
    return 0;
}
