// "Flash Download Setup" as the IDE meets it: the driver library loaded into a host that runs a
// QApplication (offscreen), DllUv3Cap 110 opening the Qt dialog, its widgets found by resource number.
// With DRIVER_FLASH_SETUP_PNG set, the picture test writes the dialog on data/FLASH there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/agdihost/agdihost.h"

namespace fs = std::filesystem;

namespace {

// Copied into a folder whose name has a blank; only the picture test opens the installed folder
// directly.
const fs::path kInstalled = fs::path(VEXO_SOURCE_DIR) / "data" / "FLASH";

// Finds the dialog by its resource number 5002 as object name. After it closes it is no longer
// visible, so the search returns null.
QWidget *Dialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "5002" && w->isVisible()) return w;
    return nullptr;
}

// Widgets carry their resource number as object name. A missing one fails the test but still
// returns null.
template <class W> W *Control(QWidget *dialog, int id) {
    W *w = dialog->findChild<W *>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// setText does not emit editingFinished, so it is emitted by hand to stand for leaving the field,
// which is when the dialog takes the text.
void Type(QWidget *dialog, int id, const char *text) {
    auto *edit = Control<QLineEdit>(dialog, id);
    edit->setText(text);
    emit edit->editingFinished();
}

// Opens the dialog through DllUv3Cap 110 on `options` and runs `drive` on it once it is up.
int32_t OpenAndDrive(agdihost::AgdiHost &host, char (&options)[AG_OPTIONS_CAP],
                     const std::function<void(QWidget *)> &drive) {
    // Set by the timer so the test can tell whether the dialog ever came up and was driven.
    bool driven = false;
    // A zero timer fires only once an event loop runs, which here is the loop of the modal dialog
    // opened by DllUv3Cap. The drive therefore runs while the dialog is shown.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = Dialog();
        EXPECT_NE(dialog, nullptr);
        driven = true;
        if (dialog) drive(dialog);
    });
    // The options buffer is handed over with its capacity; on OK the driver writes the new options
    // back into it in place.
    AgCapRecord record{"/tmp", options, sizeof options};
    // Returns only after the drive has closed the dialog.
    const int32_t result = host.DllUv3Cap(110, &record);
    EXPECT_TRUE(driven);
    EXPECT_EQ(Dialog(), nullptr) << "closed again";
    return result;
}

class FlashSetupView : public testing::Test {
  protected:
    // A fresh config store and a fresh copy of the devices for each test, then the driver library
    // is loaded into the host and prepared before any DllUv3Cap call.
    void SetUp() override {
        std::string pattern = "/tmp/fsetup-view-XXXXXX";
        temp_ = ::mkdtemp(pattern.data());
        folder_ = temp_ / "flash devices";
        fs::create_directories(temp_ / "config");
        fs::copy(kInstalled, folder_);
        ::setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
        std::string error;
        ASSERT_TRUE(host_.load(AGDI_DRIVER_LIBRARY, error)) << error;
        host_.setTarget("8051", "");
        host_.enumerate();
        host_.handOver();
    }
    void TearDown() override { fs::remove_all(temp_); }
    std::string Options(uint32_t flags) const {
        // -MD is quoted because the folder name has a blank.
        return "-O" + std::to_string(flags) + " -MD\"" + folder_.string() + "\" -MFSST39SF010A.INI";
    }

    agdihost::AgdiHost host_;
    fs::path temp_, folder_;
};

TEST_F(FlashSetupView, OkTakesTheBoxesAndSaveWritesTheDevice) {
    char options[AG_OPTIONS_CAP];
    // Starts from verify, program and sector erase (0x620).
    std::snprintf(options, sizeof options, "%s", Options(0x620).c_str());
    const int32_t result = OpenAndDrive(host_, options, [](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), "Flash Download Setup");
        EXPECT_EQ(Control<QComboBox>(d, 5042)->currentText(), "SST : SST39SF010A");
        EXPECT_EQ(Control<QLineEdit>(d, 5046)->text(), "17");
        EXPECT_EQ(Control<QLabel>(d, 5052)->text(), "kB");
        EXPECT_TRUE(Control<QCheckBox>(d, 5003)->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(d, 5054)->isEnabled()) << "no SET_BLOCK_LOCK";
        EXPECT_FALSE(Control<QPushButton>(d, 5053)->isEnabled());
        Control<QCheckBox>(d, 5063)->click();
        Control<QCheckBox>(d, 5005)->click();
        Control<QAbstractButton>(d, 5062)->click();
        EXPECT_FALSE(Control<QAbstractButton>(d, 5061)->isChecked());
        Type(d, 5046, "18");
        EXPECT_TRUE(Control<QPushButton>(d, 5053)->isEnabled());
        Control<QPushButton>(d, 5053)->click();
        EXPECT_FALSE(Control<QPushButton>(d, 5053)->isEnabled());
        Control<QPushButton>(d, 1)->click();
    });
    // 1 means the dialog closed with OK.
    EXPECT_EQ(result, 1);
    const std::string written = options;
    // The three clicks move 0x620 to 0x4210: blank check added, verify removed, chip erase chosen.
    EXPECT_EQ(written.rfind("-O16912 ", 0), 0u) << written; // 0x4000 | 0x200 | 0x10
    EXPECT_NE(written.find("-MFSST39SF010A.INI"), std::string::npos) << written;
    std::ifstream in(folder_ / "SST39SF010A.INI", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_NE(file.str().find("SIZE=18\r\n"), std::string::npos);
    EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(FlashSetupView, CancelChangesNothingInTheProject) {
    char options[AG_OPTIONS_CAP];
    std::snprintf(options, sizeof options, "%s", Options(0x200).c_str());
    const std::string before = options;
    const int32_t result = OpenAndDrive(host_, options, [](QWidget *d) {
        Control<QCheckBox>(d, 5004)->click();
        Control<QComboBox>(d, 5042)->setCurrentIndex(0);
        emit Control<QComboBox>(d, 5042)->activated(0);
        EXPECT_EQ(Control<QLineEdit>(d, 5070)->text(), "AM29F010");
        Type(d, 5020, "/nonexistent");
        EXPECT_EQ(Control<QComboBox>(d, 5042)->count(), 0);
        Control<QPushButton>(d, 2)->click();
    });
    // 0 means Cancel. The buffer must be byte-identical even after a device change and a folder
    // with no devices.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(options), before);
}

TEST_F(FlashSetupView, PictureOnTheInstalledDevices) {
    const char *wanted = std::getenv("DRIVER_FLASH_SETUP_PNG");
    // Without the environment variable, the picture goes to the test's temp folder and is deleted
    // in TearDown.
    const std::string png = wanted ? wanted : (temp_ / "flash-setup.png").string();
    char options[AG_OPTIONS_CAP];
    std::snprintf(options, sizeof options, "-O%u -MD%s -MFSST39SF010A.INI", 0x4620u, kInstalled.c_str());
    OpenAndDrive(host_, options, [&png](QWidget *d) {
        d->adjustSize();
        EXPECT_TRUE(d->grab().save(QString::fromStdString(png)));
        Control<QPushButton>(d, 2)->click();
    });
    EXPECT_GT(fs::file_size(png), 0u);
}

} // namespace

int main(int argc, char **argv) {
    // The QApplication must exist before any test opens a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
