/*
 * Tests naming, reading and closing the open dictionary. They watch the two pieces of shared state
 * that must change together, DictName and the term list: after closing or a failed read the name
 * is empty and the list holds nothing.
 */
#include "core/Errors.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "core/RecordCodec.h"
#include "core/TermList.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {
class OpenDictionary : public TTempBaseTest { };
}

TEST_F(OpenDictionary, NamingKeepsTheListAndClosingFreesIt)
{
    InsertTerm(Entry("t", "m"), 1);
    NameDictionary("French");
    EXPECT_EQ(DictName, "French");
    EXPECT_EQ(CountTerms(), 1);
    CloseDictionary();
    EXPECT_EQ(DictName, "");
    EXPECT_EQ(CountTerms(), 0);
}

TEST_F(OpenDictionary, ReadingAddsTheRecordFileToTheList)
{
    base.OpenDict("French");
    TRecord r;
    r.Entry = Entry("chien", "dog");
    r.EntryNo = 4;
    // The same record is written twice and both are counted, so reading does not drop duplicates.
    WriteFile(base / "French/DicT.Dat", EncodeRecords({ r, r }));
    ReadDictionary();
    EXPECT_EQ(DictName, "French");
    EXPECT_EQ(CountTerms(), 2);
}

// A record file that cannot be read leaves no dictionary open, so nothing is saved over it.
TEST_F(OpenDictionary, AFailedReadLeavesNoDictionaryOpen)
{
    base.OpenDict("French");
    InsertTerm(Entry("t", "m"), 1);
    // A folder in the file's place makes the read fail whatever the user's rights are.
    std::filesystem::create_directory(base / "French/DicT.Dat");
    EXPECT_THROW(ReadDictionary(), TIOError);
    EXPECT_EQ(DictName, "");
    EXPECT_EQ(CountTerms(), 0);
}
