// The terminal's memo over its line limit, offscreen: the newest 10 000 lines stay, whatever the
// size of the batches that brought them, and the view keeps following the end.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <string>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/windows/TermHub.h"
#include "app/windows/ui/Uart0Term.h"
#include "tests/support/qt_wait_for.h"

namespace {

constexpr int MemoLines = 10000;

std::string Line(int i) {
    return "line " + std::to_string(i) + " \xE9\t\x01 end";
}

// The memo's text for `lines` numbered lines, each ended by CR LF: the newest that fit.
std::string Expected(int lines) {
    std::string text;
    for (int i = std::max(0, lines - (MemoLines - 1)); i < lines; ++i)
        text += Line(i) + "\n";
    return QString::fromLatin1(text.data(), qsizetype(text.size())).toStdString();
}

class TermMemo : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

struct BatchCase {
    const char *name;
    int lines;
    int linesPerBatch;
    bool splitCrLf; // each batch ends between CR and LF
};

TEST_F(TermMemo, KeepsTheNewestLinesWhateverTheBatches) {
    const BatchCase cases[] = {
        {"under the limit", 9000, 1000, false},
        {"just at the limit", MemoLines - 1, 3333, false},
        {"many small batches", 12000, 300, false},
        {"batches split inside CR LF", 12000, 777, true},
        {"one batch longer than the memo", 25000, 25000, false},
        {"a long batch into a full memo", 30000, 15000, false},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlobalState();
        TUart0MemoForm term;
        term.setAttribute(Qt::WA_DeleteOnClose, false);
        term.resize(396, 190);
        term.show();
        std::string batch;
        for (int i = 0; i < c.lines; ++i) {
            batch += Line(i) + "\r\n";
            if ((i + 1) % c.linesPerBatch != 0 && i + 1 != c.lines) continue;
            std::string rest;
            if (c.splitCrLf) rest = batch.substr(batch.size() - 1), batch.pop_back();
            Uart0Hub().Push(batch);
            term.ShowPending();
            batch = rest;
        }
        Uart0Hub().Push(batch);
        term.ShowPending();
        EXPECT_EQ(term.Memo->blockCount(), std::min(c.lines + 1, MemoLines));
        EXPECT_TRUE(term.Memo->toPlainText().toStdString() == Expected(c.lines));
        QScrollBar *bar = term.Memo->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

TEST_F(TermMemo, ASelectionOnAKeptLineStaysWhileOldLinesGo) {
    TUart0MemoForm term;
    term.setAttribute(Qt::WA_DeleteOnClose, false);
    std::string first;
    for (int i = 0; i < MemoLines - 100; ++i)
        first += Line(i) + "\n";
    Uart0Hub().Push(first);
    term.ShowPending();
    // The user selects the start of the newest line.
    QTextCursor selection(term.Memo->document()->lastBlock().previous());
    selection.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 9);
    term.Memo->setTextCursor(selection);

    std::string more;
    for (int i = 0; i < 50; ++i)
        more += Line(MemoLines + i) + "\n";
    for (int batch = 0; batch < 3; ++batch) { // 150 lines: the 50 oldest go
        Uart0Hub().Push(more);
        term.ShowPending();
    }
    EXPECT_EQ(term.Memo->blockCount(), MemoLines);
    EXPECT_EQ(term.Memo->textCursor().selectedText().toStdString(), "line 9899");
    EXPECT_EQ(term.Memo->document()->firstBlock().text().toStdString(), "line 51 \xC3\xA9\t\x01 end");
}

TEST_F(TermMemo, ABacklogArrivesWholeAndInOrderThroughTheBatches) {
    TUart0MemoForm term;
    term.setAttribute(Qt::WA_DeleteOnClose, false);
    term.show();
    // 2 MB at once, CR LF split at every boundary: more than one turn of the event loop shows.
    std::string sent;
    for (int i = 0; i < 60000; ++i)
        sent += Line(i) + "\r\n";
    for (std::size_t at = 0; at < sent.size(); at += 4093)
        Uart0Hub().Push(std::string_view(sent).substr(at, 4093));
    const std::string expected = Expected(60000);
    EXPECT_TRUE(testing_support::WaitFor([&] { return term.Memo->toPlainText().toStdString() == expected; }));
    EXPECT_EQ(term.Memo->blockCount(), MemoLines);
}

} // namespace
