/*
 * Checks that the dictionary's name and its term list change together: naming leaves the list
 * alone, while closing, or a read that fails, clears both. The tests that read put a record file,
 * or something unreadable, in the dictionary's folder first.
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
    dict.TermList.InsertTerm(Entry("t", "m"), 1);
    NameDictionary(dict, "French");
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    CloseDictionary(dict);
    EXPECT_EQ(dict.DictName, "");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}

TEST_F(OpenDictionary, ReadingAddsTheRecordFileToTheList)
{
    base.OpenDict("French");
    TRecord r;
    r.Entry = Entry("chien", "dog");
    r.EntryNo = 4;
    // The same record twice: equal entries are not merged, so the count below is 2.
    WriteFile(base / "French/DicT.Dat", EncodeRecords({ r, r }));
    ReadDictionary(dict);
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
}

// A record file that cannot be read leaves no dictionary open, so nothing is saved over it.
TEST_F(OpenDictionary, AFailedReadLeavesNoDictionaryOpen)
{
    base.OpenDict("French");
    dict.TermList.InsertTerm(Entry("t", "m"), 1);
    // A directory standing where the record file belongs makes the read fail.
    std::filesystem::create_directory(base / "French/DicT.Dat");
    EXPECT_THROW(ReadDictionary(dict), TIOError);
    EXPECT_EQ(dict.DictName, "");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}
