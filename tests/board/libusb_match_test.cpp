// How the USB transport picks the board and maps its endpoints onto the pipes (no hardware needed).
#include "board/libusb_pipes.h"
#include "board/protocol.h"

#include <gtest/gtest.h>

using namespace board;

namespace {

const std::string kBoard(BoardDescription);

TEST(ChooseBoard, ByProductStringOrIds) {
    // Each candidate lists bus, address, vendor id, product id and product string, as the
    // expectations below show: the ordering message names bus and address, and the id override
    // picks the entry holding 0xABCD and 0x0003.
    const std::vector<UsbCandidate> devices{
        {2, 7, 0x1234, 0x0001, kBoard},
        {1, 9, 0x1234, 0x0002, "trelvane - qelbrin v3.00"},
        {1, 3, 0xABCD, 0x0003, "Mouse"},
        {1, 5, 0x1234, 0x0004, kBoard},
    };
    UsbMatch byName{kBoard};
    // Entries 0 and 3 both carry kBoard, and entry 3 sits on bus 1 against bus 2, so 3 comes back
    // rather than the first one listed.
    EXPECT_EQ(ChooseBoard(devices, byName), 3) << "two boards: the lower bus and address wins";
    EXPECT_EQ(ChooseBoard(std::span(devices).first(3), byName), 0);
    // The returned index counts within the span given; -1 means no candidate matched, since
    // neither entry 1 nor entry 2 carries kBoard.
    EXPECT_EQ(ChooseBoard(std::span(devices).subspan(1, 2), byName), -1)
        << "a case-only difference does not match";
    UsbMatch byIds{kBoard, 0xABCD, 0x0003};
    // Only the "Mouse" entry holds vendor 0xABCD and product 0x0003, so set ids win over the
    // product string.
    EXPECT_EQ(ChooseBoard(devices, byIds), 2)
        << "the id override takes the device whatever its product string";
    EXPECT_EQ(ChooseBoard({}, byName), -1);
}

TEST(MapPipeEndpoints, Table) {
    struct Case {
        std::vector<uint8_t> eps;
        std::optional<std::array<uint8_t, 3>> pipes;
    };
    // The first IN endpoint (bit 7 set) becomes in, the first OUT endpoint out1, the second OUT
    // out2; a missing second OUT leaves out2 at 0, and no IN or no OUT at all gives nullopt.
    const Case cases[] = {
        {{0x81, 0x01, 0x02}, std::array<uint8_t, 3>{0x81, 0x01, 0x02}},
        {{0x82, 0x04}, std::array<uint8_t, 3>{0x82, 0x04, 0}},
        {{0x01, 0x81, 0x02}, std::array<uint8_t, 3>{0x81, 0x01, 0x02}}, // first IN, first OUT, second OUT
        {{0x01, 0x02, 0x86}, std::array<uint8_t, 3>{0x86, 0x01, 0x02}},
        {{0x01, 0x02}, std::nullopt},
        {{0x81, 0x82}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        auto mapped = MapPipeEndpoints(c.eps);
        // ASSERT stops the case before *c.pipes is read when only one side holds a value.
        ASSERT_EQ(mapped.has_value(), c.pipes.has_value());
        if (mapped) {
            EXPECT_EQ((std::array<uint8_t, 3>{mapped->in, mapped->out1, mapped->out2}), *c.pipes);
        }
    }
}

TEST(ParseUsbId, Table) {
    struct Case {
        std::string text;
        bool ok;
        uint16_t vendor, product;
    };
    // Text is hex vendor, a colon, hex product; one to four digits each side ("1:2" passes,
    // "12345:1" fails), and both sides plus the colon are required.
    const Case cases[] = {
        {"1234:abcd", true, 0x1234, 0xABCD},
        {"0483:5740", true, 0x0483, 0x5740},
        {"1:2", true, 1, 2},
        {"12345:1", false, 0, 0},
        {"1234", false, 0, 0},
        {"zz:12", false, 0, 0},
        {":", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        UsbMatch m;
        EXPECT_EQ(ParseUsbId(c.text, m), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(std::pair(*m.vendor, *m.productId), std::pair(c.vendor, c.product)) << c.text;
        else
            EXPECT_FALSE(m.vendor) << c.text;
    }
}

TEST(LibusbPipes, ClosedTransportMovesNothing) {
    LibusbPipes pipes(UsbMatch{kBoard});
    Reply r;
    EXPECT_FALSE(pipes.isOpen());
    // A transport that was never opened moves 0 bytes either way, and close on it is allowed.
    EXPECT_EQ(pipes.writePipe1(Bytes{6}), 0u);
    EXPECT_EQ(pipes.readPipe0(r.bytes), 0u);
    pipes.close();
}

} // namespace
