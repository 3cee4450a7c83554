/*
 * Tests of the SMART checks and log reads against a simulated drive. Each DriveRig builds a drive
 * from a table with the family code the program is to assume, and the checks are judged by their
 * return codes, the fields they fill and the commands seen in the rig's trace. PreSmartCheck only
 * enables and asks for the status. PostSmartCheck can go on to read the attribute tables and error
 * log pages 31h and 32h, depending on the family and on what the drive answers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "log/DriveRig.h"

namespace {

using tracetest::DriveRig;
using tracetest::OneDrive;

constexpr const char* Model0C58 = "TALVERO TN60120AY";
constexpr const char* Model0C53 = "TALVERO TN50040SB";
constexpr const char* Model0C26 = "TALVERO TK2010AT-00A";

// True when any command of the trace has both this command code and this feature, so absence
// checks hold over the whole trace and not just its last command.
bool Has(const std::vector<tracetest::Command>& trace, int cmd, int fea) {
    return std::any_of(trace.begin(), trace.end(),
                       [&](const auto& c) { return c["cmd"] == cmd && c["fea"] == fea; });
}

TEST(PreSmartCheck, StatusAnswers) {
    DriveRig ok(OneDrive(1, Model0C26), 0x0C26);
    EXPECT_EQ(ok.zelk.PreSmartCheck(1), SmartCheckPass);
    const auto trace = ok.Trace();
    // Exactly two commands of the same register setup, told apart only by the feature: D8h first,
    // then DAh.
    ASSERT_EQ(trace.size(), 2u);
    for (const auto& c : trace) {
        EXPECT_EQ(c["cmd"], 0xB0);
        EXPECT_EQ(c["cl"], 0x4F);
        EXPECT_EQ(c["ch"], 0xC2);
        EXPECT_EQ(c["dh"], 0xB0);
        EXPECT_EQ(c["cnt"], 0);
        EXPECT_EQ(c["sn"], 0);
    }
    EXPECT_EQ(trace[0]["fea"], 0xD8);
    EXPECT_EQ(trace[1]["fea"], 0xDA);

    // A drive without SMART support still passes both checks rather than failing them.
    DriveRig unsupported(OneDrive(0, Model0C26, "smart = \"unsupported\""), 0x0C26);
    EXPECT_EQ(unsupported.zelk.PreSmartCheck(0), SmartCheckPass);
    EXPECT_EQ(unsupported.zelk.PostSmartCheck(0), SmartCheckPass);
}

TEST(SmartChecks, ExceededThresholdWhateverTheFamily) {
    for (auto [model, family] : {std::pair{Model0C26, 0x0C26}, std::pair{Model0C58, 0x0C58}}) {
        DriveRig rig(OneDrive(2, model, "smart = \"exceeded\""), static_cast<uint16_t>(family));
        EXPECT_EQ(rig.zelk.PreSmartCheck(2), SmartCheckExceeded) << model;
        EXPECT_EQ(rig.zelk.PostSmartCheck(2), SmartCheckExceeded) << model;
        // An exceeded status ends the post check before the attribute data read (B0h/D0h), in both
        // families.
        EXPECT_FALSE(Has(rig.Trace(), 0xB0, 0xD0)) << model;
    }
}

// The two tables differ only in the flags of attribute 5 (0x33 against 0x32), whose worst value
// equals its threshold of 36.
constexpr const char* PreFailureAtThreshold =
    "attributes = [{ id = 1, flags = 0x0B, value = 100, worst = 99, threshold = 50 },"
    "              { id = 5, flags = 0x33, value = 100, worst = 36, threshold = 36 }]";
constexpr const char* AdvisoryAtThreshold =
    "attributes = [{ id = 1, flags = 0x0B, value = 100, worst = 99, threshold = 50 },"
    "              { id = 5, flags = 0x32, value = 100, worst = 36, threshold = 36 }]";

TEST(PostSmartCheck, PreFailureAttributeAtThresholdOnlyForFamiliesWithALog) {
    DriveRig c53(OneDrive(0, Model0C53, PreFailureAtThreshold), 0x0C53);
    EXPECT_EQ(c53.zelk.PostSmartCheck(0), SmartCheckPreFailure);
    // A pre-failure hit ends the check before any log page is read.
    EXPECT_FALSE(Has(c53.Trace(), 0xC2, 0x31));

    DriveRig advisory(OneDrive(0, Model0C53, AdvisoryAtThreshold), 0x0C53);
    EXPECT_EQ(advisory.zelk.PostSmartCheck(0), SmartCheckPass);
    // The advisory attribute is not a failure, and the check reads on to page 32h.
    EXPECT_TRUE(Has(advisory.Trace(), 0xC2, 0x32));

    DriveRig other(OneDrive(0, Model0C26, PreFailureAtThreshold), 0x0C26);
    EXPECT_EQ(other.zelk.PostSmartCheck(0), SmartCheckPass);
    // For this family only the two status commands are sent, so attributes at threshold go unseen.
    EXPECT_EQ(other.Ops(), (std::vector<int>{0xB0, 0xB0}));  // no tables, no logs
}

TEST(PostSmartCheck, HardwareEntryInTheFirstLogPage) {
    DriveRig rig(OneDrive(1, Model0C58,
                          "log31 = [{ key = 3, asc = 0x11, ascq = 0 }, { key = 4, asc = 0x15, ascq = 1 }]"),
                 0x0C58);
    // Two entries are counted from page 31h, and page 32h is never asked for.
    EXPECT_EQ(rig.zelk.PostSmartCheck(1), SmartCheckErrorLog);
    EXPECT_EQ(rig.zelk.ErrorLogCount, 2);
    const auto trace = rig.Trace();
    EXPECT_TRUE(Has(trace, 0xC2, 0x31));
    EXPECT_FALSE(Has(trace, 0xC2, 0x32));
}

TEST(PostSmartCheck, HardwareEntryInTheSecondLogPage) {
    DriveRig rig(OneDrive(0, Model0C53,
                          "log31 = [{ key = 4, asc = 0x15, ascq = 0 }]\n"
                          "log32 = [{ key = 3, asc = 0x11, ascq = 0 }, { key = 4, asc = 0xC4, ascq = 1 }]"),
                 0x0C53);
    EXPECT_EQ(rig.zelk.PostSmartCheck(0), SmartCheckErrorLog);
    EXPECT_EQ(rig.zelk.SecondLogCount, 2);
    // With this family page 32h is read after page 31h, and its entries are written over
    // ErrorEntries rather than SecondEntries.
    EXPECT_EQ(rig.zelk.ErrorEntries[1].Asc, 0xC4);  // page 32h refilled the first array
}

TEST(PostSmartCheck, TableReadFailuresPassWithTheirCode) {
    const std::pair<const char*, SmartCheckResult> cases[] = {{"B0/D0", SmartCheckReadDataFailed},
                                                              {"B0/D1", SmartCheckReadThresholdsFailed}};
    for (auto [refused, expected] : cases) {
        // Each case refuses one table read, and the result names that read.
        DriveRig rig(OneDrive(0, Model0C58, std::string("reject = [\"") + refused + "\"]"), 0x0C58);
        EXPECT_EQ(rig.zelk.PostSmartCheck(0), expected) << refused;
        EXPECT_FALSE(Has(rig.Trace(), 0xC2, 0x31)) << refused;
    }
}

TEST(SmartTables, ReadAllThroughTheDrive) {
    DriveRig rig(
        OneDrive(2, Model0C58,
                 "attributes = [{ id = 9, flags = 0x32, value = 90, worst = 80, raw = 90061, threshold = 0 },"
                 "              { id = 194, flags = 0x22, value = 40, worst = 30, raw = 0, threshold = 5 }]"),
        0x0C58);
    ASSERT_EQ(rig.zelk.ReadAll(2), SmartReadOk);
    // Raw 90,061 = 86,400 + 3,661, so one whole day, and 3,661 = 1 h 1 min 1 s leaves 1 in the
    // seconds field.
    EXPECT_EQ(rig.zelk.PowerOnDays, 1);
    EXPECT_EQ(rig.zelk.PowerOnRestSeconds, 1);
    EXPECT_EQ(rig.zelk.AttributeRows[1].Id, 194);
    EXPECT_EQ(rig.zelk.AttributeRows[1].Threshold, 5);
    EXPECT_EQ(std::string(rig.zelk.AttributeRows[1].Name, 15), "HDA Temperature");
    const auto trace = rig.Trace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1]["fea"], 0xD0);
    // The attribute data read moves one sector; the thresholds read follows it as the third
    // command.
    EXPECT_EQ(trace[1]["xfer"], 1);
    EXPECT_EQ(trace[2]["fea"], 0xD1);

    DriveRig refused(OneDrive(0, Model0C58, "reject = [\"B0/D8\"]"), 0x0C58);
    EXPECT_EQ(refused.zelk.ReadAll(0), SmartReadEnableFailed);
    // A refused enable stops the read after its one command.
    EXPECT_EQ(refused.Ops(), (std::vector<int>{0xB0}));
}

TEST(ErrorLog, RefusedEnableKeepsTheCounts) {
    DriveRig rig(OneDrive(0, Model0C58, "log31 = [{ key = 3, asc = 0x11, ascq = 0 }]"), 0x0C58);
    ASSERT_EQ(rig.zelk.ReadErrorLog(0, 0x0C58, 0x31, rig.zelk.ErrorEntries), ErrorLogOk);
    EXPECT_EQ(rig.zelk.ErrorLogCount, 1);
    EXPECT_EQ(std::string(rig.zelk.ErrorEntries[0].Text), "Unrecovered Rd Err");

    DriveRig refused(OneDrive(0, Model0C58, "reject = [\"C1\"]"), 0x0C58);
    refused.zelk.ErrorLogCount = 7;
    EXPECT_EQ(refused.zelk.ReadErrorLog(0, 0x0C58, 0x31, refused.zelk.ErrorEntries), ErrorLogEnableFailed);
    // A refused enable leaves the earlier count as it was, instead of zeroing it.
    EXPECT_EQ(refused.zelk.ErrorLogCount, 7);

    DriveRig unreadable(OneDrive(0, Model0C58, "reject = [\"C2\"]"), 0x0C58);
    unreadable.zelk.SecondLogCount = 4;
    EXPECT_EQ(unreadable.zelk.ReadErrorLog(0, 0x0C58, 0x32, unreadable.zelk.SecondEntries),
              ErrorLogPage32Failed);
    // A failed page read also keeps the old count and leaves UseSectorOverride at 0.
    EXPECT_EQ(unreadable.zelk.SecondLogCount, 4);
    EXPECT_EQ(unreadable.zelk.UseSectorOverride, 0);
    const auto trace = unreadable.Trace();
    ASSERT_EQ(trace.size(), 2u);
    // The second command reads a single sector of page 32h.
    EXPECT_EQ(trace[1]["cnt"], 1);
    EXPECT_EQ(trace[1]["fea"], 0x32);
}

}  // namespace
