/*
 * Pins down how the eight stored options travel between a TOptionValues and the INI file in the
 * application folder: startup values, defaults for absent keys, number parsing, rewriting and
 * failure. Each test starts with a fresh TOptionValues and a base folder, writes an INI text or
 * stores a snapshot, calls LoadOptions or SaveOptions with dict.AppDir, and compares snapshots or
 * file bytes. Startup defaults and key defaults are two different sets, so a load after
 * SetStartupDefaults must overwrite the first with the second. Tests that reuse the options object
 * reset it before loading, since leftover values would hide a key that was not read.
 */
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exact bytes a save of the key defaults must give: key order, LF line ends and the spelling
// "QUality" all count, because the tests compare the whole file with it.
const char DefaultsFile[] = "[Options]\n"
                            "Number Of Guesses=-1\n"
                            "Number Of Terms=-1\n"
                            "Order Of Dictation=2\n"
                            "Grade=1\n"
                            "Case Sensitive=0\n"
                            "UseWave=1\n"
                            "Number Of Seconds=2\n"
                            "Wave QUality=1\n";

// The eight options that go to the file, comparable in one step. It is filled by position
// throughout, so a change in member order silently shifts the values in each initialiser below.
// WaveDeviceOK is left out because it is not stored.
struct TSnapshot {
    std::int32_t guesses, terms, order;
    bool grade, caseSensitive, useWave;
    std::int32_t seconds, quality;
    bool operator==(const TSnapshot &o) const
    {
        return guesses == o.guesses && terms == o.terms && order == o.order && grade == o.grade
            && caseSensitive == o.caseSensitive && useWave == o.useWave && seconds == o.seconds
            && quality == o.quality;
    }
};

// The order here must be that of TSnapshot's members, as the values are matched by position.
TSnapshot Stored(const TOptionValues &options)
{
    return { options.NumberOfGuesses, options.NumberOfTerms, options.DictationOrder,
        options.GiveGrade, options.CaseSensitive, options.UseWave, options.RecordSeconds,
        options.WaveQuality };
}

// The reverse of Stored; it leaves WaveDeviceOK as it was, so a test that cares about it sets it
// itself.
void Store(TOptionValues &options, const TSnapshot &s)
{
    options.NumberOfGuesses = s.guesses;
    options.NumberOfTerms = s.terms;
    options.DictationOrder = s.order;
    options.GiveGrade = s.grade;
    options.CaseSensitive = s.caseSensitive;
    options.UseWave = s.useWave;
    options.RecordSeconds = s.seconds;
    options.WaveQuality = s.quality;
}

// What a load gives for keys that are absent or unreadable. Guesses and order differ from the
// startup values (-1 against 1, and 2 against 1), which shows whether a load really replaced them.
const TSnapshot MissingDefaults { -1, -1, 2, true, false, true, 2, 1 };

std::vector<std::string> Entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before a test compares
    // them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class Settings : public TTempBaseTest {
protected:
    TOptionValues options;
    std::string Ini() const { return base / "Dict.INI"; }
    void WriteIni(const std::string &text) const { WriteFile(Ini(), text); }
};

TEST_F(Settings, StartupValuesFollowTheProbe)
{
    // The probe's answer must land in both WaveDeviceOK and UseWave. The second call uses the same
    // object, so it also shows that an earlier true is taken back.
    SetStartupDefaults(options, [] { return true; });
    EXPECT_EQ(Stored(options), (TSnapshot { 1, -1, 1, true, false, true, 2, 1 }));
    EXPECT_TRUE(options.WaveDeviceOK);

    SetStartupDefaults(options, [] { return false; });
    EXPECT_EQ(Stored(options), (TSnapshot { 1, -1, 1, true, false, false, 2, 1 }));
    EXPECT_FALSE(options.WaveDeviceOK);
}

TEST_F(Settings, FailingProbeLeavesNoDeviceAndPassesItsErrorOn)
{
    // Both flags start out true, so the checks at the end hold only if SetStartupDefaults clears
    // them before the probe's error gets out.
    options.WaveDeviceOK = options.UseWave = true;
    try {
        SetStartupDefaults(
            options, []() -> bool { throw TMediaError("No wave device is installed"); });
        FAIL() << "no error";
    } catch (const TMediaError &e) {
        EXPECT_STREQ(e.what(), "No wave device is installed");
    }
    EXPECT_FALSE(options.WaveDeviceOK);
    EXPECT_FALSE(options.UseWave);
    // The other startup values must be in place as well although the call ended in an exception.
    EXPECT_EQ(options.NumberOfGuesses, 1);
    EXPECT_EQ(options.WaveQuality, 1);
}

TEST_F(Settings, WithoutAFileEveryKeyGetsItsDefaultWhateverTheStartup)
{
    // Startup leaves guesses at 1 and order at 1, so equality with MissingDefaults proves the load
    // wrote -1 and 2 over them. Running both probe answers shows that UseWave comes from the key's
    // default and that the load leaves WaveDeviceOK alone.
    for (bool canPlay : { true, false }) {
        SCOPED_TRACE(canPlay);
        SetStartupDefaults(options, [canPlay] { return canPlay; });
        LoadOptions(options, dict.AppDir);
        EXPECT_EQ(Stored(options), MissingDefaults);
        EXPECT_EQ(options.WaveDeviceOK,
            canPlay); // options.UseWave is true even when the device cannot play
    }
    EXPECT_FALSE(fs::exists(Ini())); // reading never creates the file
}

TEST_F(Settings, EachMissingKeyGetsItsOwnDefault)
{
    // The position in this list is the index into numbers, flags and defaults below; a new key
    // must be added at the same place in all four.
    const std::vector<std::string> keys
        = { "Number Of Guesses", "Number Of Terms", "Order Of Dictation", "Grade", "Case Sensitive",
              "UseWave", "Number Of Seconds", "Wave QUality" };
    // Each round writes 7 for seven keys and leaves one out. With missing = 2 the file lacks
    // "Order Of Dictation", so order must be 2 while the other numbers are 7 and the flags, being
    // non-zero, are true.
    for (std::size_t missing = 0; missing < keys.size(); ++missing) {
        SCOPED_TRACE(keys[missing]);
        std::string text = "[Options]\n";
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (k != missing)
                text += keys[k] + "=7\n";
        WriteIni(text);
        LoadOptions(options, dict.AppDir);
        TSnapshot want { 7, 7, 7, true, true, true, 7, 7 };
        // At each index exactly one of numbers and flags is set, so a null in numbers means the
        // key is a boolean.
        std::int32_t *numbers[] = { &want.guesses, &want.terms, &want.order, nullptr, nullptr,
            nullptr, &want.seconds, &want.quality };
        bool *flags[] = { nullptr, nullptr, nullptr, &want.grade, &want.caseSensitive,
            &want.useWave, nullptr, nullptr };
        const TSnapshot d = MissingDefaults;
        const std::int32_t defaults[] = { d.guesses, d.terms, d.order, d.grade, d.caseSensitive,
            d.useWave, d.seconds, d.quality };
        if (numbers[missing])
            *numbers[missing] = defaults[missing];
        else
            *flags[missing] = defaults[missing] != 0;
        EXPECT_EQ(Stored(options), want);
    }
}

TEST_F(Settings, NumbersAreReadAsWindowsReadsThem)
{
    struct TCase {
        const char *text;
        std::int32_t value; // -1 is the key's default here
    };
    // The whole value must be a number: "7 days" and "3.5" give the default, not a leading 7 or 3.
    // Hex may start with 0x or $, so "0x1F" is 1*16+15 = 31 and "$10" is 16, but a sign before hex
    // is refused. Values outside 32 bits give the default and do not wrap: "$100000000" is 2^32,
    // which would wrap to 0, yet -1 is expected.
    const TCase cases[] = {
        { "5", 5 },
        { "0", 0 },
        { "", -1 },
        { "abc", -1 },
        { "0x1F", 31 },
        { "0X1f", 31 },
        { "0X", -1 },
        { "0x", -1 },
        { "$10", 16 },
        { "$", -1 },
        { "$ff", 255 },
        { "-1", -1 },
        { "-12", -12 },
        { "+3", 3 },
        { " 7", 7 },
        { "7 ", 7 },
        { "\" 7\"", 7 },
        { "007", 7 },
        { "7 days", -1 },
        { "1e3", -1 },
        { "3.5", -1 },
        { "0x1G", -1 },
        { "-0x10", -1 },
        { "99999999999", -1 },
        { "2147483647", 2147483647 },
        { "2147483648", -1 },
        { "-2147483648", INT32_MIN },
        { "-2147483649", -1 },
        { "0xFFFFFFFF", -1 },
        { "$7FFFFFFF", 2147483647 },
        { "$100000000", -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The key after the tested one must still be read, whatever the text before it; 9 is not
        // its default, so it can only come from the file.
        WriteIni(std::string("[Options]\nNumber Of Terms=") + c.text + "\nWave QUality=9\n");
        LoadOptions(options, dict.AppDir);
        EXPECT_EQ(options.NumberOfTerms, c.value);
        EXPECT_EQ(options.WaveQuality, 9);
    }
}

TEST_F(Settings, BooleansAreAnyNonZeroNumberAndOtherwiseTheirDefault)
{
    struct TCase {
        const char *text;
        bool grade, caseSensitive;
    };
    // The same text goes to two keys with opposite defaults, true for Grade and false for Case
    // Sensitive. A readable number gives the same answer for both, while unreadable text such as
    // "abc" shows up as the pair true, false.
    const TCase cases[] = {
        { "5", true, true },
        { "1", true, true },
        { "0", false, false },
        { "-1", true, true },
        { "abc", true, false },
        { "", true, false },
        { "0x0", false, false },
        { "$1", true, true },
        { "99999999999", true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        WriteIni(std::string("[Options]\nGrade=") + c.text + "\nCase Sensitive=" + c.text + "\n");
        LoadOptions(options, dict.AppDir);
        EXPECT_EQ(options.GiveGrade, c.grade);
        EXPECT_EQ(options.CaseSensitive, c.caseSensitive);
    }
}

TEST_F(Settings, NoRangeCheckOnRead)
{
    // Numbers come through as written, so code that uses the loaded options can meet values such
    // as -7 seconds.
    WriteIni("[Options]\nOrder Of Dictation=3\nNumber Of Guesses=0\nNumber Of Seconds=-7\n"
             "Wave QUality=42\n");
    LoadOptions(options, dict.AppDir);
    EXPECT_EQ(options.DictationOrder, 3);
    EXPECT_EQ(options.NumberOfGuesses, 0);
    EXPECT_EQ(options.RecordSeconds, -7);
    EXPECT_EQ(options.WaveQuality, 42);
}

TEST_F(Settings, KeysAndSectionMatchWithoutCaseInWindowsFiles)
{
    // Made on Windows: CRLF, a byte-order mark, blanks around "=", another case, a second
    // "Grade" (the first counts) and another section with the same key names.
    WriteIni("\xEF\xBB\xBF[Other]\r\nGrade=0\r\n\r\n[ OPTIONS ]\r\nnumber of guesses = 3\r\n"
             "GRADE=0\r\ngrade=1\r\nwave quality=3\r\n");
    LoadOptions(options, dict.AppDir);
    EXPECT_EQ(options.NumberOfGuesses, 3);
    EXPECT_FALSE(options.GiveGrade);
    EXPECT_EQ(options.WaveQuality, 3);
    EXPECT_EQ(options.NumberOfTerms, -1);
}

TEST_F(Settings, SavedFromTheKeyDefaultsTheFileIsExactlyTheEightLines)
{
    Store(options, MissingDefaults);
    options.WaveDeviceOK = false; // not stored
    SaveOptions(options, dict.AppDir);
    EXPECT_EQ(ReadFile(Ini()), DefaultsFile);
    EXPECT_EQ(Entries(base.Path()), std::vector<std::string> { "Dict.INI" }); // no temporary left
}

TEST_F(Settings, SaveThenLoadGivesTheSameSettings)
{
    // The first row differs from the key defaults in all eight fields, so a key that was not
    // written would come back as its default and be noticed. The last row sends both ends of the
    // 32-bit range through the text form.
    const TSnapshot values[]
        = { { 3, 10, 3, false, true, false, 60, 3 }, { 1, 1, 1, true, false, true, -1, 0 },
              { INT32_MIN, INT32_MAX, 0, false, false, false, 0, -5 } };
    for (const auto &v : values) {
        Store(options, v);
        SaveOptions(options, dict.AppDir);
        // Without this reset the load could do nothing and the comparison would still hold.
        options = TOptionValues();
        LoadOptions(options, dict.AppDir);
        EXPECT_EQ(Stored(options), v);
    }
    Store(options, values[0]);
    SaveOptions(options, dict.AppDir);
    EXPECT_EQ(ReadFile(Ini()),
        "[Options]\nNumber Of Guesses=3\nNumber Of Terms=10\n"
        "Order Of Dictation=3\nGrade=0\nCase Sensitive=1\nUseWave=0\n"
        "Number Of Seconds=60\nWave QUality=3\n");
}

TEST_F(Settings, RewriteKeepsOtherSectionsAndKeys)
{
    // The file mixes foreign sections, a comment, an unknown key inside [Options] and two of our
    // keys, one in another case. The pieces to be kept are looked for with LF ends although they
    // are written here with CRLF.
    WriteIni("; my notes\r\n\r\n[Window]\r\nLeft=10\r\n\r\n[Options]\r\nTheme=dark\r\n"
             "grade=0\r\nNumber Of Guesses=3\r\n[Recent]\r\nFile1=Spanish\r\n");
    Store(options, MissingDefaults);
    SaveOptions(options, dict.AppDir);
    const std::string text = ReadFile(Ini());
    for (const char *kept :
        { "; my notes", "[Window]\nLeft=10\n", "Theme=dark\n", "[Recent]\nFile1=Spanish\n" })
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // Our keys once each, with the new values, in the one Options section.
    EXPECT_EQ(text.find("grade=0"), std::string::npos) << text;
    // Equal offsets from the front and from the back rule out a second copy of the line.
    EXPECT_EQ(text.find("Grade=1\n"), text.rfind("Grade=1\n"));
    EXPECT_NE(text.find("Number Of Guesses=-1\n"), std::string::npos);
    EXPECT_EQ(text.find("Number Of Guesses=3"), std::string::npos);
    options = TOptionValues();
    LoadOptions(options, dict.AppDir);
    EXPECT_EQ(Stored(options), MissingDefaults);
}

TEST_F(Settings, AFileNamedInAnotherCaseIsReadAndWrittenBack)
{
    const std::string lower = base / "dict.ini";
    WriteFile(lower, "[options]\nnumber of terms=12\n");
    // The path must carry the name found on disk. Were "Dict.INI" used for writing, a second file
    // would appear beside this one and the folder listing below would show two names.
    EXPECT_EQ(OptionsFilePath(dict.AppDir), lower);
    LoadOptions(options, dict.AppDir);
    EXPECT_EQ(options.NumberOfTerms, 12);
    options.NumberOfTerms = 20;
    SaveOptions(options, dict.AppDir);
    EXPECT_EQ(Entries(base.Path()), std::vector<std::string> { "dict.ini" });
    EXPECT_NE(ReadFile(lower).find("=20\n"), std::string::npos);
}

TEST_F(Settings, ALinkToTheFileStaysALink)
{
    const std::string real = base / "real.ini";
    WriteFile(real, "");
    // Renaming a finished temporary onto the link's own path would replace the link with a plain
    // file; the new text has to reach the target instead.
    fs::create_symlink(real, Ini());
    Store(options, MissingDefaults);
    SaveOptions(options, dict.AppDir);
    EXPECT_TRUE(fs::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(real), DefaultsFile);
}

TEST_F(Settings, SaveFailsWithTheFilesPathWhenItCannotWrite)
{
    struct TCase {
        const char *what;
        std::string appDir;
        const char *reason;
    };
    // Two different reasons to fail: a folder that does not exist, and a directory standing where
    // the file should be.
    fs::create_directory(base / "folder");
    fs::create_directory(base / "folder/Dict.INI");
    const TCase cases[] = { { "missing folder", base / "gone", ": No such file or directory" },
        { "folder named Dict.INI", base / "folder", ": Is a directory" } };
    Store(options, MissingDefaults);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The session's folder is changed, and the save called with dict.AppDir must then name
        // that folder in its message.
        base.session.AppDir = c.appDir;
        try {
            SaveOptions(options, dict.AppDir);
            // ADD_FAILURE records the failure and goes on, so the other case still runs.
            ADD_FAILURE() << "no error";
        } catch (const TIOError &e) {
            // The reason, as the record file's errors give it.
            EXPECT_EQ(
                std::string(e.what()), "Unable to write to " + c.appDir + "/Dict.INI" + c.reason);
        }
    }
    base.session.AppDir = base.Path();
    // The failed saves must neither remove the directory in the way nor create the missing folder.
    EXPECT_TRUE(fs::is_directory(base / "folder/Dict.INI"));
    EXPECT_FALSE(fs::exists(base / "gone"));
    // Reading such a place is no error: the defaults count.
    base.session.AppDir = base / "folder";
    options = TOptionValues();
    LoadOptions(options, dict.AppDir);
    EXPECT_EQ(Stored(options), MissingDefaults);
    base.session.AppDir = base.Path();
}

// A file-size limit makes the write itself fail part-way.
TEST_F(Settings, AFailedWriteLeavesTheOldFileWhole)
{
    // These 29 bytes fit under the limit of 40 set below, while the rewritten text passes 50 bytes
    // with its first two keys, so the write has to hit the limit.
    const std::string old = "[Options]\nGrade=0\n[Keep]\nA=1\n";
    WriteIni(old);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error code instead, so this must come before the limit is
    // lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; an ordinary process may raise it again up to the hard limit,
    // which the restore below needs.
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Store(options, MissingDefaults);
    std::string error;
    try {
        SaveOptions(options, dict.AppDir);
    } catch (const TIOError &e) {
        error = e.what();
    }
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves lead to output into files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, "Unable to write to " + Ini() + ": File too large");
    EXPECT_EQ(ReadFile(Ini()), old);
    EXPECT_EQ(Entries(base.Path()), std::vector<std::string> { "Dict.INI" });
}

// Random text, binary junk, NULs, huge lines and duplicated keys: reading never crashes, the
// rewrite succeeds, and what was written reads back.
TEST_F(Settings, AnyFileContentIsSurvived)
{
    // A fixed seed makes a failing round repeat on the next run with the same library.
    std::mt19937 rng(20240611);
    const std::vector<std::string> pieces = { "[Options]", "[options", "]", "[", "=", "\n", "\r\n",
        "\r", " ", "\t", ";", "#", "\"", "<<<END", "END", "Grade", "Number Of Terms", "UseWave",
        "Wave QUality", "0x", "$", "-", "12", "99999999999", "abc", std::string(1, '\0'),
        "\xEF\xBB\xBF", "\xFF\xFE", "[Other]" };
    // Gives 0 to n - 1; n must be at least 1, as 0 - 1 would wrap to the largest size.
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        const std::size_t parts = pick(60);
        for (std::size_t i = 0; i < parts; ++i) {
            // A quarter of the parts are single random bytes, half are pieces of INI syntax. The
            // remaining quarter mostly adds nothing, but one in twenty of those adds a run of
            // 100000 to 199999 equal letters.
            switch (pick(4)) {
            case 0:
                text += static_cast<char>(pick(256));
                break;
            case 1:
                if (pick(20) == 0)
                    text += std::string(100000 + pick(100000), static_cast<char>('a' + pick(26)));
                break;
            default:
                text += pieces[pick(pieces.size())];
            }
        }
        WriteIni(text);
        ASSERT_NO_THROW(LoadOptions(options, dict.AppDir));
        // Braces evaluate their values from left to right, so the draws fall on the same fields
        // each time. The raw 32-bit outputs also give negative numbers.
        const TSnapshot want { static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng()),
            2, pick(2) == 1, pick(2) == 1, pick(2) == 1, static_cast<std::int32_t>(pick(61)),
            static_cast<std::int32_t>(pick(4)) };
        Store(options, want);
        ASSERT_NO_THROW(SaveOptions(options, dict.AppDir));
        options = TOptionValues();
        LoadOptions(options, dict.AppDir);
        // Stops at the first bad round and prints only the start of the file, which may hold huge
        // lines.
        ASSERT_EQ(Stored(options), want) << ReadFile(Ini()).substr(0, 2000);
    }
}

} // namespace

namespace {
// An options file is a few hundred bytes; a huge one is no options file and is never read
// whole (a sparse file of a gigabyte would take seconds and gigabytes at every start).
TEST_F(Settings, AnOptionsFileOverOneMebibyteIsRefused)
{
    // The limit is inclusive: exactly 1 MiB is still read, one byte more is refused.
    for (const std::uintmax_t size :
        { std::uintmax_t(1) << 20, (std::uintmax_t(1) << 20) + 1, std::uintmax_t(1) << 30 }) {
        SCOPED_TRACE(size);
        WriteIni("[Options]\nNumber Of Guesses=3\n");
        // Growing a file this way fills it with zero bytes, so at 1 MiB the two lines are followed
        // by NULs and the 3 must still be read.
        fs::resize_file(Ini(), size);
        const bool refused = size > (1u << 20);
        std::string error;
        try {
            LoadOptions(options, dict.AppDir);
        } catch (const TIOError &e) {
            error = e.what();
        }
        EXPECT_EQ(error,
            refused ? "The options file \"" + Ini()
                    + "\" is larger than 1 MiB, so it was not read; the options are the defaults"
                    : "");
        // A refused load throws, but must set the defaults first: the accepted round left 3 here,
        // so -1 cannot be a leftover.
        EXPECT_EQ(options.NumberOfGuesses, refused ? -1 : 3);
        if (refused) {
            // Saving would have to read the old content to keep its other sections, so it is
            // refused too and the file keeps its size.
            EXPECT_THROW(SaveOptions(options, dict.AppDir), TIOError);
            EXPECT_EQ(fs::file_size(Ini()), size);
        }
    }
}
} // namespace
