// The readers' name sets on names chosen to share one value of the standard string hash: each name is
// still read once, and a repeated name is still passed over.
#include <functional>
#include <set>

#include "GlobalsFiles.h"
#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/model/vars.h"
#include "test_support.h"
#include "tests/platform/colliding_names.h"

namespace {

class NameSetsTest : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        names_ = testing_support::StdHashCollidingNames(1024);
        std::set<std::size_t> hashes;
        for (const std::string &name : names_)
            hashes.insert(std::hash<std::string>()(name));
        // The benchmark's colliding names are what they say on this standard library.
        ASSERT_EQ(hashes.size(), 1u);
        names_.push_back(names_[7]); // a repeated name is kept once
    }
    // The names read, in order, against the names written without the repeat.
    template <class Table> void ExpectEachNameOnce(const Table &table) const {
        std::vector<std::string> read;
        for (const auto &entry : table)
            read.push_back(entry.Name);
        std::vector<std::string> expected(names_.begin(), names_.end() - 1);
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected);
    }
    std::vector<std::string> names_;
};

TEST_F(NameSetsTest, CdbPublicSymbols) {
    LegacySymbolMode = true;
    WriteText("m.c", "char x;\n");
    const platform::ReadReport read = ReadCdbFile(WriteText("m.cdb", CdbGlobals(names_)));
    ASSERT_TRUE(read.Ok) << read.Text;
    ExpectEachNameOnce(PublicSymbols);
}

TEST_F(NameSetsTest, Omf51Globals) {
    const platform::ReadReport read = LoadOmf51File(Omf51Globals(names_).save(Scratch("m.abs")));
    ASSERT_TRUE(read.Ok) << read.Text;
    ExpectEachNameOnce(DebugGlobalSymbols);
}

TEST_F(NameSetsTest, Omf2Globals) {
    const platform::ReadReport read = LoadOmf251File(Omf2Globals(names_).save(Scratch("m.abs")));
    ASSERT_TRUE(read.Ok) << read.Text;
    ExpectEachNameOnce(DebugGlobalSymbols);
}

} // namespace
