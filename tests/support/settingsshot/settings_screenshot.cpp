// settings_screenshot FOLDER: the settings dialog's General, CPU Options, Peripherals and Auto Refresh
// pages over the demo project, and the wizard's Introduction, Type, Architecture, Bank, Rom, Source and Flash
// pages of a hardware project with a flash device chosen, as PNG files in FOLDER.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ui/FlashRomPanels.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/main/ui/WizardForm.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/qt/qt_seams.h"

namespace fs = std::filesystem;

namespace {

// Runs a local event loop for `ms` milliseconds, so that queued layouts, paints and timers are
// handled meanwhile, unlike a sleep.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits first so the latest page or field change is drawn. A failed write is reported and returns
// false; main then carries on and only its exit status changes.
bool Save(QWidget *widget, const fs::path &file) {
    Wait(50);
    if (widget->grab().save(QString::fromStdString(file.string()))) return true;
    std::fprintf(stderr, "settings_screenshot: cannot write %s\n", file.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_screenshot FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    // Without VEXO_SOURCE_DIR, the data folder is looked for under the current folder.
    const fs::path data = fs::path(source ? source : ".") / "data";
    std::string pattern = (fs::temp_directory_path() / "vexo-shot-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the new folder's path. The
    // demo project is opened from copies there, and the folder is removed at the end whatever the
    // result.
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path dir = pattern;
    for (const char *name : {"demo.vexo", "demo.cdb", "demo.ihx", "demo.c"})
        fs::copy_file(data / "demo" / name, dir / name);
    platform::MessageRecorder messages;
    bool ok = true;
    {
        // The block makes the main form and its dialogs end before the temporary folder is
        // removed.
        TMainForm form;
        form.show();
        // The flash devices are loaded before the wizard's Flash page, which offers them.
        board::LoadFlashDevices(FlashDevices, data / "FLASH");
        OpenProjectFile((dir / "demo.vexo").string());
        // Waits at most about 5000 polls of at least 2 ms each for the opening command to finish
        // before the settings form reads the project.
        for (int i = 0; i < 5000 && CommandRunning(); ++i)
            Wait(2);

        TSettingsForm *settings = ShowSettingsForm(&form, 0);
        const char *pages[4] = {"settings-general.png", "settings-cpu.png", "settings-peripherals.png",
                                "settings-autorefresh.png"};
        for (int page = 0; page < 4; ++page) {
            settings->SettingsPages->setCurrentIndex(page);
            // Save is called before `&& ok` is tested, so every page is written even after an
            // earlier failure.
            ok = Save(settings, out / pages[page]) && ok;
        }
        settings->CancelButton->click();

        TWizardForm *wizard = ShowWizardForm(&form);
        const auto next = [&] { wizard->NextButton->click(); };
        ok = Save(wizard, out / "wizard-intro.png") && ok;
        next();
        wizard->HardwareRadio->setChecked(true);
        ok = Save(wizard, out / "wizard-type.png") && ok;
        // Pages passed without a save are not among the shots.
        next(); // Communication
        next(); // Chain
        next(); // Architecture
        wizard->CpuListComboBox->setCurrentText("FENWICK");
        ok = Save(wizard, out / "wizard-architecture.png") && ok;
        next();
        ok = Save(wizard, out / "wizard-bank.png") && ok;
        next();
        wizard->RomView->RomEnable_Check->click(); // ROM on: the fields enabled, with their values
        ok = Save(wizard, out / "wizard-rom.png") && ok;
        wizard->RomView->RomEnable_Check->click(); // off again: areas of zero would stop Next
        next();                                    // Name
        wizard->ProjectNameEdit->setText("shot");
        wizard->DirectoryEdit->setText(QString::fromStdString(dir.string()));
        next();
        wizard->CodeFileEdit->setText("demo.ihx");
        ok = Save(wizard, out / "wizard-source.png") && ok;
        wizard->FileTypeGroup->button(2)->click();
        next(); // Flash
        wizard->FlashView->DeviceComboBox->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it
        // is emitted here to run the panel's reaction to a choice.
        emit wizard->FlashView->DeviceComboBox->activated(0);
        ok = Save(wizard, out / "wizard-flash.png") && ok;
        wizard->close();
        CloseProject();
    }
    std::error_code ec;
    // With the error_code form, a failed removal does not throw, and the exit status depends only
    // on the saves.
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
