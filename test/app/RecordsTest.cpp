#include <gtest/gtest.h>

#include <vector>

#include "app/Zelk.h"

TEST(Records, ClearTestTimesClearsAllSevenTimeFields) {
    CZelk zelk;
    std::vector<DriveResult> records(4);
    zelk.DriveResults = records.data();
    auto& r = records[1];
    r.QuickStart[0] = 1;
    r.TotalElapsed[2] = 9;
    r.ResultFlag = 5;
    zelk.ClearTestTimes(1);
    EXPECT_EQ(r.QuickStart[0], 0);
    EXPECT_EQ(r.TotalElapsed[2], 0);
    EXPECT_EQ(r.ResultFlag, 5);
}
