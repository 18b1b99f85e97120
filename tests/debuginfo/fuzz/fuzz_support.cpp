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
    // A folder of its own with the C sources that "M:" records of symbol-file inputs find: "m.c", and
    // the modules of the committed SDCC programs, so that seeds made from them reach their types.
    static const std::string folder = [] {
        std::string f = "/tmp/vexo_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        for (const char *module : {"m", "single", "main", "util", "demo"}) {
            std::ofstream source(f + "/" + module + ".c");
            for (int i = 0; i < 500; ++i)
                source << "line\n";
        }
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
