#include "fuzz_support.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

class Silent : public platform::MessageHandler {
  public:
    platform::MessageAnswer Show(std::string_view, std::string_view, platform::MessageKind,
                                 platform::MessageButtons buttons) override {
        return platform::DefaultAnswer(buttons);
    }
};

} // namespace

int FuzzReader(const std::uint8_t *data, std::size_t size,
               const std::function<void(const std::string &)> &read) {
    static Silent silent;
    // A folder of its own with one C source "m.c", which "M:m" of a symbol-file input finds.
    static const std::string folder = [] {
        std::string f = "/tmp/vexo_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        std::ofstream source(f + "/m.c");
        for (int i = 0; i < 50; ++i)
            source << "line\n";
        return f;
    }();
    static const std::string path = folder + "/input.bin";
    platform::SetMessageHandler(&silent);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    ResetGlobalState();
    read(path);
    return 0;
}
