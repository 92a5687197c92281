/*
 * Checks how a path splits at its last slash into folder and base name.
 */
#include "core/Paths.h"
#include <gtest/gtest.h>
#include <string>

TEST(Paths, FolderAndBaseNameOfAPath)
{
    // Without a slash the folder is ".", and "/words.csv" keeps "/" as its folder.
    const struct {
        std::string path, folder, base;
    } cases[] = {
        { "words.csv", ".", "words.csv" },
        { "/words.csv", "/", "words.csv" },
        { "/home/ann/words.csv", "/home/ann", "words.csv" },
        { "lists/words.csv", "lists", "words.csv" },
        { "/home/ann/", "/home/ann", "" },
        { "", ".", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOfPath(c.path), c.folder);
        EXPECT_EQ(BaseNameOf(c.path), c.base);
    }
}
