// wizardrun [--core-dir DIR] [--flash-dir DIR] [--replace] ANSWERS.ini
//
// Answers the new-project wizard from the [WIZARD] section of ANSWERS.ini, one key per answer:
// TargetType Download Upload FlashUpload SpecifyAreas QlbInterface CpuInterface DrPrefix IrPrefix
// DrPostfix IrPostfix ClkFreq Cpu ProjectName Directory CodeSize UseCodeFile CodeFileName FileType
// BankSelectValues BankCount BankSelectSfr ReadId SetLock ClrLock EraseFlash EraseSector EraseChip
// CheckBlank Program Verify FlashDevice FlashAreaStarts FlashAreaSizes RomAreaStarts RomAreaSizes
// RomDownload RomCompare RomEnable CodeBanking RunToMain. Cpu and FlashDevice go by name; numbers are
// decimal or "0x"; lists are comma-separated; booleans 0 or 1. It walks the pages the flow visits,
// runs each check and writes the project file as Finish does; --replace answers Yes when the file
// exists (without it the question fails like a check).
//
// Output: "project=<path>" (exit 0), or "page=<page>" and "error=<caption>: <text>" (exit 1). An answer
// no control of the wizard could hold, or bad arguments: a message on standard error, exit 2.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main/ProjectWizard.h"
#include "app/model/CoreIni.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/typed_number.h"

namespace fs = std::filesystem;

namespace {

// Thrown by Number, List and the answer setters. main catches it and turns it into a Usage message
// with exit status 2.
struct BadAnswer {
    std::string text;
};

// Parses decimal or "0x" text and checks that it lies within low to high, both ends included. For
// example, ClkFreq=636 against 1 to 635 throws "ClkFreq=636: not a value from 1 to 635".
int64_t Number(const std::string &key, const std::string &text, int64_t low, int64_t high) {
    const auto number = platform::ParseTypedNumber(text);
    if (!number || number->Value < low || number->Value > high)
        throw BadAnswer{key + "=" + text + ": not a value from " + std::to_string(low) + " to " +
                        std::to_string(high)};
    return number->Value;
}

// Splits text at commas and parses each item through Number, so a bad item throws before the count
// is checked. Empty text gives no values. With a trailing comma, start reaches text.size() and an
// empty last item is passed to Number. For "1,2,3" with most 2, all three are parsed and then
// "more than 2 values" is thrown.
std::vector<int64_t> List(const std::string &key, const std::string &text, size_t most, int64_t low,
                          int64_t high) {
    std::vector<int64_t> values;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        values.push_back(Number(key, item, low, high));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() > most) throw BadAnswer{key + ": more than " + std::to_string(most) + " values"};
    return values;
}

// The answers applied to the fresh wizard: every field's control takes it or the run ends.
void ApplyAnswers(const platform::IniFile &answers, WizardModel &model) {
    // Setters write straight into the global WizardSettings, and into model for CodeBanking and
    // RunToMain. The wizard's later steps read the answers from there.
    WizardSettingsType &s = WizardSettings;
    // Maps each accepted key to a setter. Each lambda holds a reference or pointer to the field it
    // fills, so s and model must outlive the loop below.
    std::map<std::string, std::function<void(const std::string &, const std::string &)>> setters;
    // Accepts values from 0 to high and stores them in a byte field.
    const auto byte = [&](uint8_t &field, int64_t high) {
        return [&field, high](const std::string &k, const std::string &v) {
            field = uint8_t(Number(k, v, 0, high));
        };
    };
    const auto flag = [&](bool &field) {
        return [&field](const std::string &k, const std::string &v) { field = Number(k, v, 0, 1) != 0; };
    };
    // Fills at most count entries of an array from a list of addresses of up to 24 bits. Entries
    // past the last value given keep what they held.
    const auto areas = [&](uint32_t *fields, size_t count) {
        return [fields, count](const std::string &k, const std::string &v) {
            const auto values = List(k, v, count, 0, 0xFFFFFF);
            for (size_t i = 0; i < values.size(); ++i)
                fields[i] = uint32_t(values[i]);
        };
    };
    // Fills a two-entry array with values of 0 or 1.
    const auto flags = [&](uint8_t *fields) {
        return [fields](const std::string &k, const std::string &v) {
            const auto values = List(k, v, 2, 0, 1);
            for (size_t i = 0; i < values.size(); ++i)
                fields[i] = uint8_t(values[i]);
        };
    };
    const auto text = [&](std::string &field) {
        return [&field](const std::string &, const std::string &v) { field = v; };
    };
    setters["TargetType"] = byte(s.TargetType, 1);
    setters["Download"] = byte(s.Download, 1);
    setters["Upload"] = byte(s.Upload, 1);
    setters["FlashUpload"] = byte(s.FlashUpload, 1);
    setters["SpecifyAreas"] = byte(s.SpecifyAreas, 1);
    setters["QlbInterface"] = byte(s.QlbInterface, 2);
    setters["CpuInterface"] = byte(s.CpuInterface, 1);
    setters["DrPrefix"] = byte(s.DrPrefix, 255);
    setters["IrPrefix"] = byte(s.IrPrefix, 255);
    setters["DrPostfix"] = byte(s.DrPostfix, 255);
    setters["IrPostfix"] = byte(s.IrPostfix, 255);
    setters["ClkFreq"] = [&](const std::string &k, const std::string &v) {
        s.ClkFreq = uint16_t(Number(k, v, 1, 635));
    };
    // Matches the core by its exact Name in CoreDescriptions and stores its index. An unknown name
    // throws.
    setters["Cpu"] = [&](const std::string &k, const std::string &v) {
        for (size_t i = 0; i < CoreDescriptions.size(); ++i)
            if (CoreDescriptions[i].Name == v) {
                s.CoreIndex = int32_t(i);
                return;
            }
        throw BadAnswer{k + "=" + v + ": no such core"};
    };
    setters["ProjectName"] = text(s.ProjectName);
    setters["Directory"] = text(s.Directory);
    // 16384 is the widest bound. The limit set by the core's architecture is checked after all
    // keys are applied.
    setters["CodeSize"] = [&](const std::string &k, const std::string &v) {
        s.CodeSize = int32_t(Number(k, v, 1, 16384));
    };
    setters["UseCodeFile"] = byte(s.UseCodeFile, 1);
    setters["CodeFileName"] = text(s.CodeFileName);
    setters["FileType"] = byte(s.FileType, 4);
    // Range-checks first and then allows only the four listed counts. For example, 3 passes the
    // range of 2 to 16 but throws "BankCount=3: 2, 4, 8 or 16".
    setters["BankCount"] = [&](const std::string &k, const std::string &v) {
        const int64_t count = Number(k, v, 2, 16);
        if (count != 2 && count != 4 && count != 8 && count != 16)
            throw BadAnswer{k + "=" + v + ": 2, 4, 8 or 16"};
        s.BankCount = uint8_t(count);
    };
    setters["BankSelectSfr"] = [&](const std::string &k, const std::string &v) {
        s.BankSelectSfr = uint8_t(Number(k, v, 0, 255));
    };
    // Up to 16 byte values, which replace any held before.
    setters["BankSelectValues"] = [&](const std::string &k, const std::string &v) {
        const auto values = List(k, v, 16, 0, 255);
        s.BankSelectValues.assign(values.begin(), values.end());
    };
    setters["ReadId"] = byte(s.ReadId, 1);
    setters["SetLock"] = byte(s.SetLock, 1);
    setters["ClrLock"] = byte(s.ClrLock, 1);
    setters["EraseFlash"] = byte(s.EraseFlash, 1);
    setters["EraseSector"] = byte(s.EraseSector, 1);
    setters["EraseChip"] = byte(s.EraseChip, 1);
    setters["CheckBlank"] = byte(s.CheckBlank, 1);
    setters["Program"] = byte(s.Program, 1);
    setters["Verify"] = byte(s.Verify, 1);
    // A negative index from FindFlashDevice means that no loaded device has that name.
    setters["FlashDevice"] = [&](const std::string &k, const std::string &v) {
        s.FlashDeviceIndex = board::FindFlashDevice(FlashDevices, v);
        if (s.FlashDeviceIndex < 0) throw BadAnswer{k + "=" + v + ": no such flash device"};
    };
    setters["FlashAreaStarts"] = areas(s.FlashAreaStarts, 3);
    setters["FlashAreaSizes"] = areas(s.FlashAreaSizes, 3);
    setters["RomAreaStarts"] = areas(s.RomAreaStarts, 2);
    setters["RomAreaSizes"] = areas(s.RomAreaSizes, 2);
    setters["RomDownload"] = flags(s.RomDownload);
    setters["RomCompare"] = flags(s.RomCompare);
    setters["RomEnable"] = byte(s.RomEnable, 1);
    setters["CodeBanking"] = flag(model.CodeBanking);
    setters["RunToMain"] = flag(model.RunToMain);

    for (const auto &[key, value] : answers.ReadSectionValues("WIZARD")) {
        const auto setter = setters.find(key);
        // A key with no setter throws, so a misspelt answer stops the run instead of being
        // ignored.
        if (setter == setters.end()) throw BadAnswer{key + ": no such answer"};
        setter->second(key, value);
    }
    // These checks across several fields run after every key is applied, so the order of the keys
    // in the file does not matter.
    if (s.EraseSector && s.EraseChip) throw BadAnswer{"EraseSector and EraseChip: the two are radio buttons"};
    // With banking on, there can be no more select values than banks, the file type must be 0 or
    // 2, and only then are the banks rebuilt.
    if (model.CodeBanking) {
        if (s.BankSelectValues.size() > s.BankCount)
            throw BadAnswer{"BankSelectValues: more values than banks"};
        if (s.FileType != 0 && s.FileType != 2) throw BadAnswer{"FileType: with banking only OMF-51 or HEX"};
        RebuildBanks();
    }
    // The bounds check skips this when no valid core index is set. For example, CodeSize=65 on a
    // core whose architecture is not Fenwick or Hollin throws "CodeSize: at most 64".
    if (s.CoreIndex >= 0 && size_t(s.CoreIndex) < CoreDescriptions.size()) {
        const std::string &architecture = CoreDescriptions[size_t(s.CoreIndex)].Architecture;
        const int most = architecture == "Fenwick" || architecture == "Hollin" ? 16384 : 64;
        if (s.CodeSize > most) throw BadAnswer{"CodeSize: at most " + std::to_string(most)};
    }
}

// Prints a "wizardrun: " line to standard error and returns 2 for main to return as the exit
// status.
int Usage(const std::string &message) {
    std::fprintf(stderr, "wizardrun: %s\n", message.c_str());
    return 2;
}

} // namespace

// Reads the arguments, loads the answers, reads the core descriptions and flash devices, applies
// the answers, then presses Next until the wizard finishes or refuses.
int main(int argc, char **argv) {
    std::string coreDir, flashDir, answersFile;
    bool replace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option needs a following value. A trailing --core-dir, an unknown option, or a second
        // file name all end in the usage message.
        if ((arg == "--core-dir" || arg == "--flash-dir") && i + 1 < argc)
            (arg == "--core-dir" ? coreDir : flashDir) = argv[++i];
        else if (arg == "--replace")
            replace = true;
        else if (!arg.empty() && arg[0] != '-' && answersFile.empty())
            answersFile = arg;
        else
            return Usage("usage: wizardrun [--core-dir DIR] [--flash-dir DIR] [--replace] ANSWERS.ini");
    }
    if (answersFile.empty()) return Usage("no answers file");
    std::error_code ec;
    // The error_code overload keeps a path that cannot be checked from throwing.
    if (!fs::is_regular_file(answersFile, ec)) return Usage(answersFile + ": no such file");
    platform::IniFile answers;
    if (!answers.Load(answersFile)) return Usage(answers.LoadError());

    platform::MessageRecorder messages; // the core and device readers report here
    // With no --core-dir, the default reader is used. A failure to read the descriptions ends the
    // run with status 2.
    const bool coresRead = coreDir.empty() ? ReadCoreIniFiles() : ReadCoreIniFolder(coreDir);
    if (!coresRead) return Usage("the core descriptions could not be read");
    // By default, flash devices come from a FLASH folder next to the core descriptions' folder.
    const fs::path flashFolder =
        flashDir.empty() ? CoreIniFolder().parent_path() / "FLASH" : fs::path(flashDir);
    // Flash files that cannot be read are reported on standard error but do not stop the run.
    for (const board::FlashFileError &error : board::LoadFlashDevices(FlashDevices, flashFolder))
        std::fprintf(stderr, "wizardrun: %s: %s\n", error.fileName.c_str(), error.message.c_str());

    WizardModel model;
    // Any replace question the wizard asks is answered with the --replace flag. Without it the
    // answer is no, and Next returns that as a refusal.
    model.ConfirmReplace = [replace](const WizardMessage &) { return replace; };
    try {
        ApplyAnswers(answers, model);
    } catch (const BadAnswer &bad) {
        return Usage(bad.text);
    }
    // The pages in the flow's order; the Architecture page's Next is off without a core description.
    while (!model.Finished()) {
        // On the Architecture page, Next is refused when there is no real core, either because the
        // list is empty or because its first entry is the kNoCoreName entry.
        if (model.Page() == WP_ARCH &&
            (CoreDescriptions.empty() || CoreDescriptions[0].Name == kNoCoreName)) {
            std::printf("page=%s\nerror=%s\n", WizardPageName(model.Page()), "Next: no core description");
            return 1;
        }
        // The page is read before Next, which may move on, so a refusal is reported with the page
        // it came from.
        const WizardPage page = model.Page();
        if (auto refusal = model.Next()) {
            std::printf("page=%s\nerror=%s: %s\n", WizardPageName(page), refusal->Caption.c_str(),
                        refusal->Text.c_str());
            return 1;
        }
    }
    // Printed only after Finished, which is when the project file has been written.
    std::printf("project=%s\n", model.ProjectFile().c_str());
    return 0;
}
