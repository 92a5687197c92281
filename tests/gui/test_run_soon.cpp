// A job left for the event loop: it runs once, later than the call, and never after its
// context is gone.
#include "media/RunSoon.h"
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int WaitMs = 5000;

TEST(RunSoon, RunsOnceFromTheEventLoop)
{
    QObject context;
    int runs = 0;
    RunSoon(context, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, WaitMs));
    // A later job on the same context runs after the first, so the first had its one chance.
    bool later = false;
    RunSoon(context, [&later] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&later] { return later; }, WaitMs));
    EXPECT_EQ(runs, 1);
}

TEST(RunSoon, NeverRunsOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    RunSoon(*context, [&ran] { ran = true; });
    context.reset();
    QObject witness;
    bool witnessRan = false;
    RunSoon(witness, [&witnessRan] { witnessRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&witnessRan] { return witnessRan; }, WaitMs));
    EXPECT_FALSE(ran);
}

} // namespace
