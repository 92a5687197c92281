// The window tests' helpers: a control a test asks for and does not find fails that test by
// name, and the other tests in the program still run.
#include "tests/support/DialogDriver.h"
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(TestSupport, AMissingControlFailsTheTestByName)
{
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog dialog;
            (new QPushButton("OK", &dialog))->setObjectName("OkButton");
            EXPECT_NE(FindControl<QPushButton>(&dialog, "OkButton"), nullptr);
            EXPECT_THROW(FindControl<QPushButton>(&dialog, "CancelButton"), TMissingControl);
        },
        "no control named \"CancelButton\"");
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog dialog;
            (new QPushButton("OK", &dialog))->setObjectName("OkButton");
            EXPECT_THROW(FindControl<QLineEdit>(&dialog, "OkButton"), TMissingControl);
        },
        "no control named \"OkButton\"");
}

} // namespace
