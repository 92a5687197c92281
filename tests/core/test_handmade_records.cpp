// Record files made by hand or by other programs, as committed fixtures: each loads, its test by
// entrance order asks every entry once, and saving keeps what the user has.
#include "core/DictFiles.h"
#include "core/Dictation.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TNames = std::vector<std::string>;

// Meaning and entrance number of each entry, in list order.
TNames Listing(TDictionary &dict)
{
    TNames out;
    dict.TermList.ForEachTerm([&out](const TTermEntry &e, std::int32_t no) {
        out.push_back(e.Meaning.Str() + ":" + std::to_string(no));
    });
    return out;
}

TNames Names(const std::string &dir)
{
    TNames out;
    for (const auto &e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // A directory_iterator gives names in no set order, so they are sorted before they meet the
    // table. The sort is by byte, which puts "DicT.Dat" before "dict.dat".
    std::sort(out.begin(), out.end());
    return out;
}

// The meanings a test in entrance order asks, all of them.
TNames AskedByEntrance(TDictionary &dict)
{
    TDictationState state;
    TDictation dictation(dict.TermList, state);
    TDictationRules rules;
    rules.Guesses = 1;
    rules.Order = TDictationOrder::EntranceOrder;
    dictation.Start(rules, dict.TermList.CountTerms());
    TNames asked;
    // The cap of 100 ends the loop should the dictation not complete; the list then fails its
    // comparison instead of hanging the run.
    while (!dictation.IsComplete() && asked.size() < 100) {
        dictation.AskNext();
        asked.push_back(state.CurrentTerm.Meaning.Str());
    }
    return asked;
}

// One fixture folder and what must come of it. A damagedBytes of 0 means that no damaged copy is
// looked into after the save.
struct THandMade {
    const char *folder;
    TNames listing;
    std::size_t damagedBytes;
    TNames asked;
    TNames afterSave;
};

// Numbers are kept as the file has them: "gaps" stays at 2, 5 and 9. In "duplicates" cat and dog
// share number 1 and are asked in list order, cat first.
const THandMade Cases[] = {
    { "good", { "bird:3", "cat:2", "dog:1" }, 0, { "dog", "cat", "bird" }, { "DicT.Dat" } },
    { "out-of-order", { "bird:2", "cat:1", "dog:3" }, 0, { "cat", "bird", "dog" }, { "DicT.Dat" } },
    { "gaps", { "bird:9", "cat:5", "dog:2" }, 0, { "dog", "cat", "bird" }, { "DicT.Dat" } },
    { "duplicates", { "bird:2", "cat:1", "dog:1" }, 0, { "cat", "dog", "bird" }, { "DicT.Dat" } },
    { "incomplete-tail", { "cat:2", "dog:1" }, 500, { "dog", "cat" },
        { "DicT.Dat", "DicT.Dat.damaged" } },
    { "trailing-bytes", { "bird:3", "cat:2", "dog:1" }, 4, { "dog", "cat", "bird" },
        { "DicT.Dat", "DicT.Dat.damaged" } },
    { "two-spellings", { "cat:2", "dog:1" }, 0, { "dog", "cat" }, { "DicT.Dat", "dict.dat" } },
    { "other-case-only", { "bird:3", "cat:2", "dog:1" }, 0, { "dog", "cat", "bird" },
        { "DicT.Dat" } },
};

void PrintTo(const THandMade &row, std::ostream *os) { *os << row.folder; }
class HandMadeRecords : public TTempBaseTest, public ::testing::WithParamInterface<THandMade> { };

TEST_P(HandMadeRecords, LoadAskSaveKeep)
{
    const THandMade &c = GetParam();
    const std::string fixture
        = std::string(VOCABRIX_SOURCE_DIR) + "/tests/core/fixtures/hand-made/" + c.folder;
    ASSERT_TRUE(fs::is_directory(fixture)) << fixture;
    const std::string folder = base.OpenDict("Hand");
    std::map<std::string, std::string> original;
    // Work is done on copies, so the fixtures in the source tree stay as committed; their bytes
    // are kept to compare with after the save.
    for (const auto &e : fs::directory_iterator(fixture)) {
        const std::string name = e.path().filename().string();
        original[name] = ReadFile(e.path().string());
        fs::copy_file(e.path(), JoinPath(folder, name));
    }

    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), c.listing);
    EXPECT_EQ(LoadedDamagedTail(dict).bytes, c.damagedBytes);
    EXPECT_EQ(AskedByEntrance(dict), c.asked);

    SaveDataFile(dict);
    EXPECT_EQ(Names(folder), c.afterSave);
    // The damaged copy must be the whole file as it was, not just the 500 or 4 bytes that could
    // not be read.
    if (c.damagedBytes) {
        EXPECT_EQ(ReadFile(JoinPath(folder, "DicT.Dat.damaged")), original.begin()->second);
    }
    for (const auto &[name, bytes] : original) {
        // DicT.Dat is left out because the save rewrites it, and a name that went with the save
        // has nothing to compare.
        if (name != "DicT.Dat" && fs::exists(JoinPath(folder, name))) {
            EXPECT_EQ(ReadFile(JoinPath(folder, name)), bytes) << name;
        }
    }
    // What was saved reads back as it was loaded.
    const TNames loaded = Listing(dict);
    // The list is emptied first, so that the second listing can come only from the saved file.
    // That file must have no damaged tail left.
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), loaded);
    EXPECT_EQ(LoadedDamagedTail(dict).bytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HandMadeRecords, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<THandMade> &row) {
        // GoogleTest takes only letters, digits and underscores in a test name, so "out-of-order"
        // becomes "out_of_order".
        std::string name = row.param.folder;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
