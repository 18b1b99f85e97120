// "Show Location": the memory window and the marked range of a watch row, by space, with the effective
// address of pages and frame pointers and the object's whole size.
#include "app/debuginfo/WatchLocationMark.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using WatchLocationTest = DebugInfoTest;

TEST_F(WatchLocationTest, RowsGoToTheWindowOfTheirMemory) {
    DebugArrayTypes = {{5, T_UINT, 0}};
    SfrAt(SfrAddrP2).Value = 0x12;
    ReentrantStackInfo.IbpAddress = 0x0D;
    CpuState.Iram[0x0D].Value = 0x40;
    ProjectSettings.FileType = FT_OMF;
    using W = LocationWindow;
    struct Case {
        std::uint32_t address;
        std::uint8_t space;
        std::uint8_t type;
        WatchLocationMark mark;
    };
    const Case cases[] = {
        {0x1234, MS_XDATA, T_UCHAR, {W::ExternalRam, 0x1234, 1}},
        {0x1234, MS_XDATA, T_ARRAYS, {W::ExternalRam, 0x1234, 10}}, // the whole array
        {0x0A0000, MS_HDATA, T_ULONG, {W::ExternalRam, 0x0A0000, 4}},
        {0x34, MS_PDATA, T_UINT, {W::ExternalRam, 0x1234, 2}}, // in P2's page
        {0x30, MS_DATA, T_SINT, {W::InternalRam, 0x30, 2}},
        {0x7F, MS_DATA, T_UCHAR, {W::InternalRam, 0x7F, 1}},
        {0x90, MS_DATA, T_UCHAR, {W::Sfr, 0x90, 1}},
        {0x90, MS_IDATA, T_UCHAR, {W::InternalRam, 0x90, 1}},
        {0x02, MS_IDATA_STACK, T_UINT, {W::InternalRam, 0x42, 2}}, // from the frame pointer
        {0x0A, MS_BIT, T_BIT, {W::InternalRam, 0x21, 1}},          // the byte holding the bit
        {0xAF, MS_BIT, T_BIT, {W::Sfr, 0xA8, 1}},
        {0x0010, MS_CODE, T_UCHAR, {}},
        {0x21, MS_BDATA, T_UCHAR, {}},
        {0x21, MS_GENERIC, T_UCHAR, {}},
        {0xFFFFFF06, MS_REGISTERS, T_UCHAR, {}},
    };
    for (const Case &c : cases) {
        WatchType row;
        row.Address = c.address;
        row.Space = c.space;
        row.TypeCode = c.type;
        EXPECT_EQ(WatchRowLocation(row), c.mark) << std::hex << c.address << " space " << int(c.space);
    }
}

TEST_F(WatchLocationTest, StacksWithoutFramePointerShowNowhere) {
    ReentrantStackInfo = {};
    for (std::uint8_t space : {MS_XDATA_STACK, MS_PDATA_STACK, MS_IDATA_STACK}) {
        WatchType row;
        row.Address = 2;
        row.Space = space;
        row.TypeCode = T_UCHAR;
        EXPECT_EQ(WatchRowLocation(row).Window, LocationWindow::None) << int(space);
    }
}

} // namespace
