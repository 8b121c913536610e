// Fails on purpose: run by failure_report_test.sh, which checks that a
// failing test program reports every failure and goes on to the next test.
#include <gtest/gtest.h>

TEST(FailureReport, TwoChecksFail) {
    EXPECT_EQ(1, 2) << "first of two";
    EXPECT_EQ(3, 4) << "second of two";
}

TEST(FailureReport, TheNextTestRuns) { EXPECT_EQ(5, 5); }
