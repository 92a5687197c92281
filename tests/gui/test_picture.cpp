// Loading pictures into the stretching picture box, and the box's single pixels.
#include "tests/support/Corpora.h"
#include "core/Errors.h"
#include "media/LoadPicture.h"
#include "media/PictureBox.h"
#include "tests/support/TempBase.h"
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Checks that LoadPicture brings BMP files into a TPictureBox, or throws TMediaError and leaves
// the old picture in place, and that the box stretches its picture and guards its single pixels.
// The fixture gives every test a new box of 129 by 97 pixels and a temporary folder, where small
// images of known colours are written and then loaded back. Tests on the BMP collection under the
// path below go through VOCABRIX_REQUIRE_CORPORA first and list its folders with Bmps.
const std::string BmpSuite = std::string(VOCABRIX_CORPORA_DIR) + "/bmpsuite";

// Sorted because a directory is listed in no fixed order. The extension is compared byte for byte,
// so a file ending in ".BMP" is left out, and a folder that does not exist throws.
std::vector<std::string> Bmps(const std::string &folder)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(BmpSuite + "/" + folder))
        if (e.path().extension() == ".bmp")
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The format is passed apart from the name, so a file called .bmp can hold PNG data. A failed
// ASSERT here returns from this helper alone; the calling test is marked as failed but runs on.
void SaveImage(const std::string &path, const QImage &image, const char *format)
{
    ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << path;
}

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
}

class PictureTest : public TTempBaseTest {
protected:
    // Odd sides give the box a true middle pixel: (64, 48), with (128, 96) as the last corner.
    void SetUp() override { box.resize(129, 97); }
    TPictureBox box;
};

TEST_F(PictureTest, LoadsABitmapWhateverTheCaseOfItsExtension)
{
    for (const char *name : { "1.bmp", "2.BMP", "3.Bmp" }) {
        SCOPED_TRACE(name);
        SaveImage(base / name, Filled(8, 6, qRgb(10, 20, 30)), "BMP");
        // Emptied on every pass, or the picture from the previous name could satisfy the checks
        // below.
        box.ClearPicture();
        LoadPicture(box, base / name);
        ASSERT_TRUE(box.HasPicture());
        EXPECT_EQ(box.Picture().size(), QSize(8, 6));
        EXPECT_EQ(box.Picture().pixel(3, 3), qRgb(10, 20, 30));
    }
}

// A failed load raises a clear error naming the file, and the box keeps its picture.
TEST_F(PictureTest, FailureKeepsThePreviousPicture)
{
    SaveImage(base / "good.bmp", Filled(4, 4, qRgb(200, 0, 0)), "BMP");
    SaveImage(base / "png.bmp", Filled(4, 4, qRgb(0, 200, 0)), "PNG");
    std::ofstream(base / "text.bmp") << "no picture here";
    std::ofstream(base / "empty.bmp");
    SaveImage(base / "cut.bmp", Filled(40, 40, qRgb(0, 0, 200)), "BMP");
    // Twenty bytes end inside the headers: a BMP has a 14-byte file header, followed by the header
    // that describes the image.
    fs::resize_file(base / "cut.bmp", 20);
    fs::create_directory(base / "folder.bmp");
    SaveImage(base / "noext", Filled(4, 4, qRgb(0, 0, 200)), "BMP");
    for (const char *name :
        { "missing.bmp", "png.bmp", "text.bmp", "empty.bmp", "cut.bmp", "folder.bmp", "noext" }) {
        SCOPED_TRACE(name);
        LoadPicture(box, base / "good.bmp");
        try {
            LoadPicture(box, base / name);
            // Reached only when the bad file loaded without an exception. An exception of another
            // type is not caught here and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const TMediaError &e) {
            EXPECT_NE(std::string(e.what()).find(base / name), std::string::npos) << e.what();
        }
        ASSERT_TRUE(box.HasPicture());
        EXPECT_EQ(box.Picture().pixel(1, 1), qRgb(200, 0, 0));
    }
}

// File names are bytes: a folder whose name is no UTF-8 (Latin-1 "café") still loads.
TEST_F(PictureTest, LoadsFromAFolderWhoseNameIsNoUtf8)
{
    const std::string folder = base / "caf\xe9";
    fs::create_directory(folder);
    // Saved under a plain name first, since SaveImage goes through QString::fromStdString, which
    // reads UTF-8 and would lose the lone byte E9. The copy below works on the raw bytes.
    SaveImage(base / "p.bmp", Filled(3, 2, qRgb(5, 6, 7)), "BMP");
    fs::copy_file(base / "p.bmp", folder + "/1.bmp");
    EXPECT_NO_THROW(LoadPicture(box, folder + "/1.bmp"));
    ASSERT_TRUE(box.HasPicture());
    EXPECT_EQ(box.Picture().pixel(1, 1), qRgb(5, 6, 7));
}

// Any size or proportion fills the box exactly, corner to corner.
TEST_F(PictureTest, PictureIsStretchedToTheBox)
{
    for (QSize size : { QSize(1, 1), QSize(2, 2), QSize(500, 3), QSize(3, 400) }) {
        SCOPED_TRACE(size.width());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 255));
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(size.width() - 1, size.height() - 1, qRgb(0, 255, 0));
        // With a single pixel both corners are the same one, so the picture gets a colour of its
        // own.
        if (size == QSize(1, 1))
            picture.fill(qRgb(255, 255, 0));
        box.SetPicture(picture);
        const QImage shown = box.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(129, 97));
        if (size == QSize(1, 1)) {
            for (QPoint p : { QPoint(0, 0), QPoint(128, 96), QPoint(64, 48) })
                EXPECT_EQ(shown.pixel(p), qRgb(255, 255, 0));
        } else if (size == QSize(2, 2)) {
            // Each source pixel covers a quarter of the box. The points lie 10 pixels in from the
            // corners (128 - 10 = 118, 96 - 10 = 86), well away from the borders between quarters.
            EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
            EXPECT_EQ(shown.pixel(118, 86), qRgb(0, 255, 0));
            EXPECT_EQ(shown.pixel(118, 10), qRgb(0, 0, 255));
        } else {
            EXPECT_EQ(shown.pixel(64, 48), qRgb(0, 0, 255));
            // At 500 columns on 129 pixels, several columns share one box pixel, so the corner's
            // exact colour is left open. It must merely not be black, as an unpainted edge could
            // be.
            EXPECT_NE(shown.pixel(128, 96), qRgb(0, 0, 0));
        }
    }
}

TEST_F(PictureTest, EmptyBoxDrawsNothing)
{
    box.SetPicture(Filled(2, 2, qRgb(255, 0, 0)));
    box.ClearPicture();
    EXPECT_FALSE(box.HasPicture());
    QRgb c = 0;
    EXPECT_FALSE(box.PixelAt(0, 0, c));
    EXPECT_NO_THROW(box.grab());
}

TEST_F(PictureTest, SinglePixelsInsideOnly)
{
    box.SetPicture(Filled(5, 4, qRgb(1, 2, 3)));
    box.SetPixelAt(4, 3, qRgb(9, 8, 7));
    QRgb c = 0;
    ASSERT_TRUE(box.PixelAt(4, 3, c));
    EXPECT_EQ(c, qRgb(9, 8, 7));
    for (QPoint p :
        { QPoint(-1, 0), QPoint(0, -1), QPoint(5, 0), QPoint(0, 4), QPoint(1000, 1000) }) {
        SCOPED_TRACE(p.x() * 10000 + p.y());
        c = 42;
        EXPECT_FALSE(box.PixelAt(p.x(), p.y(), c));
        // The marker 42 survives: a refused read leaves the caller's variable alone.
        EXPECT_EQ(c, 42u);
        box.SetPixelAt(p.x(), p.y(), qRgb(255, 255, 255));
    }
    // Nothing outside was written: the picture is as it was but for the one pixel.
    QImage expected = Filled(5, 4, qRgb(1, 2, 3));
    expected.setPixel(4, 3, qRgb(9, 8, 7));
    // Converted first because QImage counts images of different formats as unequal, even when
    // their colours agree.
    EXPECT_EQ(box.Picture().convertToFormat(QImage::Format_RGB32), expected);

    QRgb none = 0;
    TPictureBox empty;
    empty.SetPixelAt(0, 0, qRgb(1, 1, 1));
    EXPECT_FALSE(empty.PixelAt(0, 0, none));
}

// A palette picture (as an 8-bit BMP loads) takes any colour too.
TEST_F(PictureTest, PalettePictureTakesAnyColour)
{
    VOCABRIX_REQUIRE_CORPORA();
    LoadPicture(box, BmpSuite + "/g/pal8.bmp");
    // In a palette image QImage::setPixel takes an index, not a colour, so a colour outside the
    // palette needs other handling by the box.
    box.SetPixelAt(2, 2, qRgb(12, 34, 56));
    QRgb c = 0;
    ASSERT_TRUE(box.PixelAt(2, 2, c));
    EXPECT_EQ(c, qRgb(12, 34, 56));
}

// The public BMP suite: every good file loads; the others load or fail, never crash or hang.
TEST_F(PictureTest, EveryGoodSuiteFileLoads)
{
    VOCABRIX_REQUIRE_CORPORA();
    const auto files = Bmps("g");
    // Without a minimum count, an empty folder would pass the loop unchecked.
    EXPECT_GT(files.size(), 20u);
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        box.ClearPicture();
        EXPECT_NO_THROW(LoadPicture(box, file));
        EXPECT_TRUE(box.HasPicture());
    }
}

TEST_F(PictureTest, EveryOtherSuiteFileLoadsOrFailsCleanly)
{
    VOCABRIX_REQUIRE_CORPORA();
    const QImage previous = Filled(3, 3, qRgb(7, 7, 7));
    int files = 0;
    for (const char *folder : { "q", "b", "x" })
        for (const std::string &file : Bmps(folder)) {
            SCOPED_TRACE(file);
            ++files;
            box.SetPicture(previous);
            try {
                LoadPicture(box, file);
                EXPECT_TRUE(box.HasPicture());
            } catch (const TMediaError &) {
                EXPECT_EQ(box.Picture(), previous);
            }
            // Painting is tried after both outcomes, so an odd picture that did load must also
            // draw.
            EXPECT_NO_THROW(box.grab());
        }
    EXPECT_GT(files, 60);
}
