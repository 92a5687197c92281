/*
 * Builds the main window without showing it and checks its title.
 */
#include "Mainunit.h"
#include <gtest/gtest.h>

TEST(Smoke, MainWindowBuilds)
{
    TMainThing w;
    EXPECT_EQ(w.windowTitle().toStdString(), "Vocabrix");
}
