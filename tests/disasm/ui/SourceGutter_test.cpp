// The source window's gutters at their pixels, and the source window on a missing file.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>

#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/disasm/ui/GutterPainter.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

constexpr int Row = 16;

QImage Paint(GutterMode mode, const SourceLineMarks &marks, bool software, std::uint32_t arrow) {
    const int width = mode == GutterMode::LineNumbers ? GutterPainter::LineNumberWidth : GutterPainter::Width;
    QImage image(width, 4 * Row, QImage::Format_RGB32);
    QPainter painter(&image);
    const GutterPainter gutter(mode);
    gutter.PaintFrame(painter, image.rect(), width, Qt::white);
    if (mode == GutterMode::LineNumbers)
        gutter.PaintLineNumbers(painter, 0, Row, 12, image.height(), 4, width);
    else
        gutter.PaintSourceGutter(painter, marks, software, 0, Row, image.height(), 4, arrow);
    return image;
}

TEST(SourceGutter, DiscsOverEachOtherThenTheArrow) {
    SourceLineMarks marks;
    marks.Software = {0, 1, 1, 1};
    marks.Opcode = {0, 0, 1, 0};
    marks.Pc = {0, 1, 0, 0};
    const QImage shown = Paint(GutterMode::SourceMarks, marks, true, 4);
    const QColor red(255, 0, 0), orange(255, 128, 0), teal(0, 128, 128), green(0, 128, 0);
    EXPECT_EQ(shown.pixelColor(10, 0 * Row + 7), red);    // line 1: teal, then red over it
    EXPECT_EQ(shown.pixelColor(10, 1 * Row + 7), orange); // line 2: teal, then orange
    EXPECT_EQ(shown.pixelColor(10, 2 * Row + 7), teal);   // line 3
    EXPECT_EQ(shown.pixelColor(7, 3 * Row + 7), green);   // line 4: the arrow's shaft
    EXPECT_EQ(shown.pixelColor(17, 3 * Row + 7), green);  // and its tip
    EXPECT_EQ(shown.pixelColor(7, 3 * Row + 2), Qt::white);
    // A hardware project without the software trace shows no teal disc.
    const QImage hidden = Paint(GutterMode::SourceMarks, marks, false, 0);
    EXPECT_EQ(hidden.pixelColor(10, 2 * Row + 7), Qt::white);
    EXPECT_EQ(hidden.pixelColor(10, 1 * Row + 7), orange);
    // The separator: two lines at the right edge.
    EXPECT_NE(shown.pixelColor(GutterPainter::Width - 1, 5), Qt::white);
}

TEST(SourceGutter, LineNumbersAreRightAlignedWithoutSeparator) {
    const QImage numbers = Paint(GutterMode::LineNumbers, {}, true, 0);
    const int width = GutterPainter::LineNumberWidth;
    for (int y = 0; y < numbers.height(); ++y) {
        EXPECT_EQ(numbers.pixelColor(width - 1, y), Qt::white) << y;
        EXPECT_EQ(numbers.pixelColor(0, y), Qt::white) << y; // the digits stand at the right
    }
    bool inked = false;
    for (int x = width - 12; x < width - 2; ++x)
        for (int y = 0; y < Row; ++y)
            inked = inked || numbers.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(inked);
}

class SourceFormTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override {
        delete SourceForm;
        ResetGlobalState();
    }
    platform::MessageRecorder messages_;
};

// A missing file: its message, once, and nothing else changes (no text, no caption, the module on show);
// the PC's line is marked nowhere until the PC is back in the file on show.
TEST_F(SourceFormTest, AMissingSourceIsReportedAndTheFileOnShowStays) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexo_source_form";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.c") << "int a;\nvoid main(void)\n{\n}\n";
    ModuleTable = {{"a", (folder / "a.c").string(), 4, {}, {}, {}, {}, {}, {}},
                   {"b", (folder / "gone.c").string(), 9, {}, {}, {}, {}, {}, {}}};
    CodeMemory.resize(0x100);
    LineMap.resize(0x100);
    ExecutedMarks.resize(0x100);
    SoftwareBreakpoints.resize(0x100);
    OpcodeBreakpoints.resize(0x100);
    LineMap[0x10] = {0, 2, 1};
    LineRecords.push_back({0x10, 0, 2});
    LineMap[0x18] = {1, 1, 1};
    LineRecords.push_back({0x18, 1, 1});
    LineMap[0x20] = {1, 3, 1};
    LineRecords.push_back({0x20, 1, 3});
    new TSourceForm;
    EXPECT_TRUE(SourceForm->ShowFile(0));
    EXPECT_EQ(SourceForm->LineCount(), 4);
    const QString caption = SourceForm->windowTitle();
    const QString text = SourceForm->Memo()->toPlainText();
    // The PC in module b: its file is missing; the box comes once.
    CpuState.Pc = 0x20;
    SourceForm->RunUpdate();
    SourceForm->RunUpdate();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].text, "File " + (folder / "gone.c").string() + " not found.");
    EXPECT_EQ(ShownModule, 0);
    EXPECT_EQ(SourceForm->windowTitle(), caption);
    EXPECT_EQ(SourceForm->Memo()->toPlainText(), text);
    EXPECT_FALSE(ActiveLineShown());
    EXPECT_NE(SourceForm->Backgrounds()[3], LineBack::Active); // module b's line 3 is not a.c's
    // A double-click on a.c's line 3 toggles a.c's line 3, which has no code: no breakpoint.
    SourceForm->ToggleLine(3);
    for (std::uint32_t a = 0; a < SoftwareBreakpoints.size(); ++a)
        EXPECT_EQ(LoadCodeBreakpointFlag(SoftwareBreakpoints[a]), 0) << a;
    // Back in module a: its arrow.
    CpuState.Pc = 0x10;
    SourceForm->RunUpdate();
    EXPECT_EQ(ShownModule, 0);
    EXPECT_EQ(SourceForm->Backgrounds()[2], LineBack::Active);
    EXPECT_EQ(messages_.Messages().size(), 1u);
    std::filesystem::remove_all(folder);
}

} // namespace
