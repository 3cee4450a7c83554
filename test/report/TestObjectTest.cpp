// The run report through the program entry on a simulated PC: which objects each mode hands over,
// in which order, and that each says what the records say (code, verdict, exit status, bad blocks,
// the log record's bytes).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "app/PromptKeyboard.h"
#include "app/Zelk.h"
#include "diag/SeekTest.h"
#include "log/TestLogRecord.h"
#include "platform/KeyCodes.h"
#include "support/SimFixture.h"

namespace {

using namespace platform::keys;
using Json = nlohmann::json;

// Report sink that parses each appended line as one JSON object; Json::parse throws on a line that
// is not valid JSON, which gtest reports as a failure of the test.
class ReportLines : public platform::ReportSink {
public:
    std::vector<Json> Objects;
    void Append(std::string_view line) override {
        EXPECT_EQ(line.find('\n'), std::string_view::npos) << "an object takes one line";
        Objects.push_back(Json::parse(line));
    }
};

// The simulated PC's DOS without the closing messages on the test's standard output.
class QuietDos : public platform::Dos {
public:
    // Forwards the version and the Windows query to the wrapped DOS and drops everything written
    // to standard output; it holds a reference, so the wrapped DOS must outlive it.
    explicit QuietDos(platform::Dos& dos) : dos_(dos) {}
    platform::DosVersion Version() override { return dos_.Version(); }
    uint8_t WindowsQuery() override { return dos_.WindowsQuery(); }
    void WriteStdout(const char*) override {}

private:
    platform::Dos& dos_;
};

// One bad block as the report lists it: its lba and whether it was restored.
struct Block {
    uint32_t Lba;
    bool Restored;
};

// What one report object must say; the special values mark fields expected to be null or absent.
struct Expected {
    const char* Test;
    const char* Code;     // the code word; nullptr: no code
    const char* Verdict;  // nullptr: null
    int ExitStatus;       // -1: null
    std::vector<Block> Blocks;
    int RecordSaved;  // -1: no record, 0: not saved, 1: saved
};

// One run: the arguments after the program name, extra bay lines for drive 0, the scripted keys,
// whether F10 abandons the QUICK TEST, and the objects expected, in order.
struct ReportCase {
    const char* Name;
    std::vector<const char*> Arguments;
    std::string Drive;  // drive 0's extra bay lines
    std::vector<platform::KeyEvent> Keys;
    bool AbandonQuick;
    std::vector<Expected> Objects;
    // Only the bay uses this; HandsOverOneObjectPerEndedTest still expects the default model, so
    // its cases keep it.
    const char* Model = "TALVERO TK2020AT";
};

class RunReport : public testing::TestWithParam<ReportCase> {};

// Bay TOML with the clock at FixedClock's moment and one drive in slot 0. The serial carries
// leading blanks, which the report must strip. extra comes after timing, so its lines become
// further keys of the same [[drive]] table.
std::string Drive0(const std::string& model, const std::string& extra) {
    return "[machine]\nclock = \"2026-12-12 09:30:00\"\n[[drive]]\nslot = 0\nmodel = \"" + model +
           "\"\nserial = \"      TV0A12345987\"\nsectors = 2000000\ntiming = \"zero\"\n" + extra + "\n";
}

// The record's code word, as its bytes hold it (high byte first) behind the identification.
std::string RecordCode(const std::string& hex) {
    // A full record's hex is twice TestLogRecordBytes long, and its body starts at TestLogBody;
    // any other length is read as the compact form, at CompactLogBody.
    const size_t body =
        hex.size() == 2 * testlog::TestLogRecordBytes ? testlog::TestLogBody : testlog::CompactLogBody;
    // Four hex digits are the two bytes of the code word at BodyErrorCode within the body;
    // uppercasing lets them compare with words such as A000.
    std::string word = hex.substr(2 * (body + testlog::BodyErrorCode), 4);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// Runs zelk with the case's arguments, keys and drive 0; the objects handed to the report.
std::vector<Json> Report(const ReportCase& c) {
    // Fixes the state of tests::SeekRandom before each run, so the seek test's choices repeat from
    // run to run.
    tests::SeekRandom().State = 1;
    simtest::SimFixture pc(Drive0(c.Model, c.Drive));
    apptest::PromptKeyboard keys;
    ReportLines lines;
    platform::Machine machine = platform::Pc();
    // Wraps the machine's own DOS before replacing it, so version and Windows queries still reach
    // it.
    QuietDos dos(*machine.System);
    machine.System = &dos;
    machine.Keys = &keys;
    machine.Report = &lines;
    // Each object reports this text as its pc field.
    machine.Description = "simulated bay.toml";
    platform::Install(machine);
    keys.Script.assign(c.Keys.begin(), c.Keys.end());
    CZelk zelk;
    // For abandoning cases, F10 is set to come by way of AfterLooks with 50, once drive 0's
    // results exist and show Tested equal to 1. The DriveResults check keeps the index from being
    // read before the results are allocated.
    if (c.AbandonQuick)
        keys.F10When =
            apptest::AfterLooks(50, [&] { return zelk.DriveResults && zelk.DriveResults[0].Tested == 1; });
    // argv[0] is the program name, as on a real command line, and the count passed to ProgramEntry
    // includes it.
    std::vector<const char*> argv{"zelk"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    app::ProgramEntry(static_cast<int>(argv.size()), argv.data(), zelk);
    // Every scripted key must have been read; keys left over mean the run took a different path
    // from the one the case describes.
    EXPECT_TRUE(keys.Script.empty());
    return lines.Objects;
}

// Checks each object against its Expected entry in order; the fields common to every object come
// from the case itself.
TEST_P(RunReport, HandsOverOneObjectPerEndedTest) {
    const ReportCase& c = GetParam();
    const std::vector<Json> objects = Report(c);
    ASSERT_EQ(objects.size(), c.Objects.size());
    for (size_t i = 0; i < c.Objects.size(); ++i) {
        const Expected& want = c.Objects[i];
        const Json& got = objects[i];
        SCOPED_TRACE(std::string(c.Name) + ", object " + std::to_string(i) + ": " + got.dump());
        EXPECT_EQ(got["report_format"], 1);
        EXPECT_EQ(got["pc"], "simulated bay.toml");
        // A run with no arguments is interactive; any arguments make it exit-code mode.
        EXPECT_EQ(got["mode"], c.Arguments.empty() ? "interactive" : "exit-code");
        EXPECT_EQ(got["arguments"], Json(std::vector<std::string>(c.Arguments.begin(), c.Arguments.end())));
        EXPECT_EQ(got["drive"]["model"], "TALVERO TK2020AT");
        // The bay's serial has leading blanks; the report carries it trimmed.
        EXPECT_EQ(got["drive"]["serial"], "TV0A12345987");
        EXPECT_EQ(got["drive"]["sectors"], 2000000);
        EXPECT_EQ(got["test"], want.Test);
        EXPECT_EQ(got["abandoned"], c.AbandonQuick);
        // When code is null the comparison is against null, so a case without a code word requires
        // code to be null; otherwise code.code must equal the word.
        EXPECT_EQ(got["code"].is_null() ? Json() : got["code"]["code"], want.Code ? Json(want.Code) : Json());
        if (want.Code) {
            // The code's text begins with the same four characters, as D20223 does with D202.
            EXPECT_EQ(got["code"]["text"].get<std::string>().substr(0, 4), want.Code);
        }
        EXPECT_EQ(got["verdict"], want.Verdict ? Json(want.Verdict) : Json());
        // Interactive cases give -1 here, so exit_status must be null in interactive mode.
        EXPECT_EQ(got["exit_status"], want.ExitStatus < 0 ? Json() : Json(want.ExitStatus));
        ASSERT_EQ(got["bad_blocks"].size(), want.Blocks.size());
        for (size_t b = 0; b < want.Blocks.size(); ++b) {
            EXPECT_EQ(got["bad_blocks"][b]["lba"], want.Blocks[b].Lba);
            EXPECT_EQ(got["bad_blocks"][b]["restored"], want.Blocks[b].Restored);
        }
        // Cases with -1 need a null record. Otherwise the record must be an object with its saved
        // flag and its bytes as a hex string.
        const Json& record = got["record"];
        if (want.RecordSaved < 0) {
            EXPECT_TRUE(record.is_null());
            continue;
        }
        ASSERT_TRUE(record.is_object());
        EXPECT_EQ(record["saved"], want.RecordSaved == 1);
        ASSERT_TRUE(record["bytes"].is_string());
        // A record that could not be saved holds the code from before the failure replaced it.
        if (want.RecordSaved == 1) {
            EXPECT_EQ(RecordCode(record["bytes"]), want.Code) << "the record's own code";
        }
    }
}

// Enter answers Yes (selected first) and OK; Tab, Enter answers No.
INSTANTIATE_TEST_SUITE_P(
    Modes, RunReport,
    testing::Values(
        ReportCase{"exit-code C, a bad block only the COMPREHENSIVE TEST reaches",
                   {"S", "C"},
                   "unreadable = [1000000]",
                   {},
                   false,
                   {{"QUICK TEST", "A000", "PASS", -1, {}, 1},
                    {"COMPREHENSIVE TEST", "B101", "FAIL", 1, {{1000000, false}}, 1}}},
        ReportCase{"exit-code Q, log not written",
                   {"S", "Q"},
                   "reject = [\"FD\"]",
                   {},
                   false,
                   {{"QUICK TEST", "A198", "FAIL", 152, {}, 0}}},
        ReportCase{"exit-code Q abandoned",
                   {"S", "Q"},
                   "",
                   {Enter},
                   true,
                   {{"QUICK TEST", nullptr, nullptr, 243, {}, -1}}},
        ReportCase{"interactive: QUICK TEST abandoned",
                   {},
                   "",
                   {Space, Enter, Enter, Enter, Esc, Enter},
                   true,
                   {{"QUICK TEST", nullptr, nullptr, -1, {}, -1}}},
        ReportCase{"interactive: one bad block restored, COMPREHENSIVE refused",
                   {},
                   "unreadable = [1000]",
                   {Space, Enter, Enter, Enter, Tab, Enter, Enter, Esc, Enter},
                   false,
                   {{"QUICK TEST", "D202", "WARNING", -1, {{1000, false}}, 1},
                    {"RESTORATION", "D010", "DONE", -1, {{1000, true}}, 1}}},
        ReportCase{"interactive: one bad block restored, COMPREHENSIVE passed",
                   {},
                   "unreadable = [1000]",
                   {Space, Enter, Enter, Enter, Enter, Enter, Esc, Enter},
                   false,
                   {{"QUICK TEST", "D202", "WARNING", -1, {{1000, false}}, 1},
                    {"RESTORATION", nullptr, "DONE", -1, {{1000, true}}, -1},
                    {"COMPREHENSIVE TEST", "B000", "PASS", -1, {}, 1}}},
        ReportCase{
            "interactive: COMPREHENSIVE restores three",
            {},
            "unreadable = [1500000, 1600000, 1700000]",
            {Space, Enter, Enter, Enter, Enter, Enter, Esc, Enter},
            false,
            {{"QUICK TEST", "A000", "PASS", -1, {}, 1},
             {"COMPREHENSIVE TEST",
              "E202",
              "WARNING",
              -1,
              {{1500000, false}, {1600000, false}, {1700000, false}},
              1},
             {"RESTORATION", "E010", "DONE", -1, {{1500000, true}, {1600000, true}, {1700000, true}}, 1}}}),
    [](const testing::TestParamInfo<ReportCase>& info) {
        // Same naming rule as the summary cases: non-alphanumeric characters become '_'.
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace

// An abandoned test's steps: passed ones, then at most one abandoned, then steps not run; it has
// no end reading.
TEST(RunReportSteps, AbandonedTestEndsWhereTheQuitCame) {
    // An empty expected list is fine here, because only Report's result is used, not
    // HandsOverOneObjectPerEndedTest's checks.
    const std::vector<Json> objects = Report({"abandoned", {"S", "Q"}, "", {Enter}, true, {}});
    ASSERT_EQ(objects.size(), 1u);
    std::string outcomes;
    // Keeps the first letter of each step's outcome, so passed, abandoned and not-run steps read
    // as p, a and n.
    for (const Json& step : objects[0]["steps"]) outcomes += step["outcome"].get<std::string>()[0];
    ASSERT_EQ(outcomes.size(), 6u);
    // A step that did not pass must exist, since the quit came during the QUICK TEST.
    const size_t end = outcomes.find_first_not_of('p');
    ASSERT_NE(end, std::string::npos) << outcomes;
    // Skip one 'a' if there is one; everything after it must be 'n'. For 'ppannn', end is 2, rest
    // is 3, and no other letter follows. 'ppnnnn' also passes, with no step marked abandoned.
    const size_t rest = outcomes[end] == 'a' ? end + 1 : end;
    EXPECT_EQ(outcomes.find_first_not_of('n', rest), std::string::npos) << outcomes;
    EXPECT_TRUE(objects[0]["times"]["end"].is_null());
    EXPECT_FALSE(objects[0]["times"]["start"].is_null());
}

// A Post-SMART Check that reads the tables and both error-log pages: every attribute, and each
// page's entries (decoded one after the other into the same array) with the hardware one marked.
TEST(RunReportSmart, AttributesAndBothErrorLogPages) {
    // Drive 0 gets entries for two error-log pages through the bay keys log31 and log32, and uses
    // a different model.
    ReportCase c{"error log",
                 {"S", "Q"},
                 "log31 = [{ key = 4, asc = 0x15, ascq = 0 }]\n"
                 "log32 = [{ key = 3, asc = 0x11, ascq = 0 }, { key = 4, asc = 0xC4, ascq = 1 }]",
                 {},
                 false,
                 {},
                 "TALVERO TN50040SB"};
    const std::vector<Json> objects = Report(c);
    ASSERT_EQ(objects.size(), 1u);
    const Json& object = objects[0];
    // With this error log the run ends with code A130 and a failed sixth step.
    EXPECT_EQ(object["code"]["code"], "A130");
    EXPECT_EQ(object["steps"][5]["outcome"], "failed");
    const Json& smart = object["smart"];
    EXPECT_EQ(smart["check"], "Post-SMART Check");
    // The status value and its name must agree with the SmartCheckErrorLog constant.
    EXPECT_EQ(smart["status"], SmartCheckErrorLog);
    EXPECT_EQ(smart["status_name"], "error-log-hardware-entry");
    ASSERT_TRUE(smart["attributes"].is_array());
    EXPECT_FALSE(smart["attributes"].empty());
    // Every attribute row has a nonzero id, a 12-character raw string, and a flag equal to value
    // <= threshold.
    for (const Json& a : smart["attributes"]) {
        EXPECT_NE(a["id"], 0);
        EXPECT_EQ(a["raw"].get<std::string>().size(), 12u);
        EXPECT_EQ(a["at_or_below_threshold"], a["value"] <= a["threshold"]);
    }
    // The bay's entries come back in bay order, log31 first, with page and asc in decimal: 0x31 is
    // 49, 0x32 is 50, 0x15 is 21, 0x11 is 17 and 0xC4 is 196.
    const Json want = Json::parse(R"([
        {"page": 49, "sense_key": 4, "asc": 21, "ascq": 0, "hardware": false},
        {"page": 50, "sense_key": 3, "asc": 17, "ascq": 0, "hardware": false},
        {"page": 50, "sense_key": 4, "asc": 196, "ascq": 1, "hardware": true}])");
    // Only the keys listed here are compared, so an entry may hold more.
    ASSERT_EQ(smart["error_log"].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        for (const auto& [key, value] : want[i].items())
            EXPECT_EQ(smart["error_log"][i][key], value) << i << key;
}
