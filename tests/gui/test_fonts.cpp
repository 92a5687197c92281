/*
 * Checks that text set in a Windows face this machine may lack is drawn in a known readable face.
 * Expected derives the answer from the requested family and the fallback table, Resolved asks Qt
 * which face it settled on, and the tests compare the two. The first test builds fonts straight
 * from the table; the second takes them from named controls on the program's own forms.
 */
#include "app/Mainunit.h"
#include "dialogs/Aboutunit.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The face a missing Windows face is drawn in: the one the Debian package depends on.
struct TFallback {
    const char *requested;
    const char *drawnIn;
};
const TFallback Fallbacks[] = {
    { "Comic Sans MS", "Comic Neue" },
    { "MS Sans Serif", "Liberation Sans" },
    { "Courier New", "Liberation Mono" },
    { "Courier", "Liberation Mono" },
};

// QFont::family returns the name that was asked for, whereas QFontInfo reports the face that was
// matched, so a substitution shows up only here.
std::string Resolved(const QFont &font) { return QFontInfo(font).family().toStdString(); }

// The face that draws `font`: itself where installed, else its readable fallback.
std::string Expected(const QFont &font)
{
    const QString family = font.family();
    // With "Courier New" installed the answer is "Courier New"; without it the table gives
    // "Liberation Mono".
    if (QFontDatabase::hasFamily(family))
        return family.toStdString();
    for (const TFallback &f : Fallbacks)
        if (family == f.requested)
            return f.drawnIn;
    // A family neither installed nor listed yields text that matches no face, so the comparison
    // fails and names the family.
    return "(no fallback for " + family.toStdString() + ")";
}

TEST(Fonts, EachWindowsFaceHasAReadableFallback)
{
    for (const TFallback &f : Fallbacks) {
        SCOPED_TRACE(f.requested);
        for (bool bold : { false, true }) {
            QFont font(f.requested);
            font.setPixelSize(16);
            font.setBold(bold);
            EXPECT_EQ(Resolved(font), Expected(font)) << "bold " << bold;
            EXPECT_EQ(QFontInfo(font).pixelSize(), 16) << "the size stays";
        }
    }
}

// The captions that looked calligraphic: the test buttons, the entry buttons, the About box's
// Close and the recording labels.
TEST(Fonts, CaptionsOfTheFormsAreDrawnInTheFallback)
{
    // Declared before the forms, so it is destroyed after them.
    TSession session;
    auto main = std::make_unique<TMainThing>(session);
    auto about = std::make_unique<TAbout>(*session.Messages);
    auto untilPress = std::make_unique<TRecUntilPressForm>(*session.Messages, session.Options);
    auto forSec = std::make_unique<TRecordForSecForm>(*session.Messages, session.Options);
    const struct {
        QWidget *form;
        const char *control;
    } cases[] = {
        { main.get(), "NewBut" },
        { main.get(), "DictBut" },
        { main.get(), "EnterNewOK" },
        { main.get(), "EnterNewCancel" },
        { main.get(), "DictOK" },
        { main.get(), "DictCancel" },
        { main.get(), "giveup" },
        { about.get(), "BitBtn1" },
        { about.get(), "Label1" },
        { untilPress.get(), "Label1" },
        { untilPress.get(), "Button1" },
        { forSec.get(), "Label1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        // The search goes by object name within one form, since "Label1" occurs in three of them.
        QWidget *w = c.form->findChild<QWidget *>(c.control);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Resolved(w->font()), Expected(w->font()));
    }
}

}
