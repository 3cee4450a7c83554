// The state directory: checks at start, the run's lock, contents kept by drive identity, damaged
// files refused and left alone, earlier-layout files taken over, and saves that never follow a
// planted link.
#include "platform/sim/StateStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/SimFixture.h"

namespace {

namespace fs = std::filesystem;
using sim::ide::DriveIdentity;
using sim::ide::DriveState;

// Reads a file as raw bytes, so its contents can be compared before and after a run.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds one five-line [[drive]] table. Model and size are fixed, so the serial alone tells drives
// apart: DriveToml(0, "A") and DriveToml(2, "A") are one drive in two slots.
std::string DriveToml(int slot, const std::string& serial) {
    return "[[drive]]\nslot = " + std::to_string(slot) + "\nmodel = \"TALVERO TN60102AY\"\nserial = \"" +
           serial + "\"\nsectors = 5000\n";
}

// Parses a bay whose [machine] table points state at the given path, followed by the drive tables.
// A parse failure fails the current test with the parser's message, but the bay is still returned.
sim::BayConfig Bay(const std::string& state, const std::string& drives) {
    sim::BayConfig bay;
    sim::BayError error;
    EXPECT_TRUE(
        sim::LoadBayText("[machine]\nstate = \"" + state + "\"\n" + drives, "bay.toml", "", bay, error))
        << error.Message();
    return bay;
}

// On failure StateStore::Open returns null and leaves the reason in error, which the tests compare
// word for word.
std::unique_ptr<sim::StateStore> Open(const sim::BayConfig& bay, std::string& error) {
    return sim::StateStore::Open(bay, error);
}

// A drive state whose only content is the list of written LBAs, kept in the given order.
DriveState Written(std::vector<uint32_t> lbas) {
    DriveState state;
    state.WrittenLbas = std::move(lbas);
    return state;
}

// One unusable state path. Name becomes the test name, Make builds the path in a scratch
// directory, and Problem is the expected end of the error message.
struct BadDir {
    const char* Name;
    std::function<std::string(const simtest::ScratchDir&)> Make;  // gives the `state` value
    const char* Problem;
};

class StateDirRefused : public testing::TestWithParam<BadDir> {};

TEST_P(StateDirRefused, AtStartWithTheReasonAndNothingWritten) {
    simtest::ScratchDir dir;
    const std::string state = GetParam().Make(dir);
    // Counts the scratch directory's entries, so the test can show that a refused Open created no
    // lock or other file.
    const auto before = std::distance(fs::directory_iterator(dir.Path()), {});
    std::string error;
    EXPECT_EQ(Open(Bay(state, DriveToml(0, "A")), error), nullptr);
    // The message gives the path exactly as the bay wrote it, then the bay file, then the reason.
    EXPECT_EQ(error, "zelk: the state directory " + state + " of the bay bay.toml " + GetParam().Problem);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), before);
}

// The cases are a plain file, a dangling link, a link loop, a device, a directory where the lock
// file cannot be created, and a path beneath a regular file.
INSTANTIATE_TEST_SUITE_P(
    State, StateDirRefused,
    testing::Values(BadDir{"RegularFile",
                           [](const simtest::ScratchDir& d) {
                               std::ofstream(d.File("notes.txt")) << "mine\n";
                               return d.File("notes.txt");
                           },
                           "is not a directory"},
                    BadDir{"DanglingLink",
                           [](const simtest::ScratchDir& d) {
                               // The target does not exist, so the path is a link to nothing; a
                               // plain missing directory would instead be created.
                               fs::create_symlink(d.File("nowhere"), d.File("link"));
                               return d.File("link");
                           },
                           "is a symbolic link to nothing"},
                    BadDir{"LinkLoop",
                           [](const simtest::ScratchDir& d) {
                               // A link to itself cannot be resolved, and the message carries the
                               // system's own text for that error.
                               fs::create_symlink(d.File("loop"), d.File("loop"));
                               return d.File("loop");
                           },
                           "cannot be used: Too many levels of symbolic links"},
                    BadDir{"DevNull", [](const simtest::ScratchDir&) { return std::string("/dev/null"); },
                           "is not a directory"},
                    BadDir{"ProcSelf", [](const simtest::ScratchDir&) { return std::string("/proc/self"); },
                           "cannot be written: zelk.lock: No such file or directory"},
                    BadDir{"UnderARegularFile",
                           [](const simtest::ScratchDir& d) {
                               std::ofstream(d.File("f")) << "x";
                               // The parent is a regular file, so the directory can neither be
                               // found nor made there.
                               return d.File("f/state");
                           },
                           "cannot be used: Not a directory"}),
    [](const testing::TestParamInfo<BadDir>& info) { return info.param.Name; });

TEST(State, ReadOnlyDirectoryRefused) {
    // Permission bits do not stop root, so the refusal cannot be observed when the test runs as
    // root.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    simtest::ScratchDir dir;
    fs::create_directory(dir.File("ro"));
    // Read and search are kept, so the directory can still be entered; only writing is denied.
    fs::permissions(dir.File("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_EQ(Open(Bay(dir.File("ro"), DriveToml(0, "A")), error), nullptr);
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

TEST(State, MissingDirectoryIsMade) {
    simtest::ScratchDir dir;
    std::string error;
    // Missing parents are created too, here both a and a/b.
    EXPECT_NE(Open(Bay(dir.File("a/b"), DriveToml(0, "A")), error), nullptr) << error;
    EXPECT_TRUE(fs::is_directory(dir.File("a/b")));
}

TEST(State, ASecondRunIsRefusedWhileTheFirstHoldsTheDirectory) {
    simtest::ScratchDir dir;
    const sim::BayConfig bay = Bay(dir.Path(), DriveToml(0, "A"));
    std::string error;
    auto first = Open(bay, error);
    ASSERT_NE(first, nullptr) << error;
    // A second Open from the same process still counts as a second run, and the message names the
    // holder's pid.
    EXPECT_EQ(Open(bay, error), nullptr);
    EXPECT_EQ(error, "zelk: the state directory " + dir.Path() +
                         " of the bay bay.toml is in use by process " + std::to_string(getpid()) +
                         " (another run on it); nothing was run");
    // Destroying the first store releases the lock, and the same bay then opens.
    first.reset();
    EXPECT_NE(Open(bay, error), nullptr) << error;
}

TEST(State, ContentsGoWithTheDriveNotTheSlot) {
    simtest::ScratchDir dir;
    std::string error;
    {
        auto store = Open(Bay(dir.Path(), DriveToml(0, "A")), error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->Save(Bay(dir.Path(), DriveToml(0, "A")).Drives[0], Written({9})));
    }
    struct Step {
        std::string Drives;
        int Slot;
        std::vector<uint32_t> Kept;
    };
    // Each step reopens the directory with another bay. A moved to slot 2 still sees LBA 9; B in
    // slot 0 starts empty; A back in slot 0 beside B gets LBA 9 again.
    for (const Step& step : {Step{DriveToml(2, "A"), 2, {9}},                         // moved: keeps it
                             Step{DriveToml(0, "B"), 0, {}},                          // another: empty
                             Step{DriveToml(0, "A") + DriveToml(1, "B"), 0, {9}}}) {  // back again
        auto store = Open(Bay(dir.Path(), step.Drives), error);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_EQ(store->Initial(step.Slot).WrittenLbas, step.Kept) << step.Drives;
    }
    EXPECT_TRUE(fs::exists(dir.File("TALVERO_TN60102AY+A+5000.toml")));
    // Opening a drive that has no saved contents creates no file for it.
    EXPECT_FALSE(fs::exists(dir.File("TALVERO_TN60102AY+B+5000.toml")));  // never written to
}

TEST(State, FileNamesEscapeWhatIsNotALetterOrDigit) {
    // Spaces become '_', and model, serial and sector count are joined by '+', with the count in
    // decimal.
    EXPECT_EQ(sim::ide::StateFileName({"TALVERO TN60102AY", "      TV0A1", 20000000}),
              "TALVERO_TN60102AY+______TV0A1+20000000.toml");
    // Any other byte that is not a letter or digit, '_' and '+' included, becomes '%' and two
    // uppercase hex digits. So an escaped space and the separator stay distinct from the real
    // characters, and an empty serial leaves two '+' side by side.
    EXPECT_EQ(sim::ide::StateFileName({"../a/b.c_d+e%", "", 7}), "%2E%2E%2Fa%2Fb%2Ec%5Fd%2Be%25++7.toml");
}

struct Damage {
    const char* Name;
    std::string Text;
    const char* Message;  // after "s.toml:"
};

class DamagedStateText : public testing::TestWithParam<Damage> {};

TEST_P(DamagedStateText, FailsAtItsPosition) {
    DriveIdentity identity;
    DriveState state = Written({1});
    sim::FileError error;
    // The state is filled beforehand, so the test can show that a failed parse leaves it
    // unchanged.
    EXPECT_FALSE(sim::ide::ParseDriveState(GetParam().Text, "s.toml", identity, state, error));
    EXPECT_EQ(error.Message(), std::string("s.toml:") + GetParam().Message);
    EXPECT_EQ(state.WrittenLbas, std::vector<uint32_t>{1});  // untouched
}

const std::string Head = "model = \"M\"\nserial = \"S\"\nsectors = 100\n";

// Positions are line:column, both from 1. In "written_lbas = [5, 100]" the 100 starts at column
// 20, and it is out of range because a 100-sector drive has LBAs 0 to 99. Sector data must be 1024
// hex digits, which is 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    State, DamagedStateText,
    testing::Values(
        Damage{"StrayByte", Head + "written_lbas = [1, 2]x\n",
               "4:22: TOML syntax: Error while parsing key-value pair: expected a comment or "
               "whitespace, saw 'x'"},
        Damage{"MissingSerial", "model = \"M\"\nsectors = 1\n",
               "1:1: the state file lacks the required key \"serial\""},
        Damage{"UnknownKey", Head + "colour = 1\n", "4:1: unknown key \"colour\" in the state file"},
        Damage{"LbaBeyondTheDrive", Head + "written_lbas = [5, 100]\n",
               "4:20: LBA 100 lies beyond the drive's 100 sectors"},
        Damage{"ShortSector", Head + "[[sector]]\nlba = 1\ndata = \"00ff\"\n",
               "6:8: \"data\" must be 1024 hex digits"},
        Damage{"NotHex",
               Head + "[[test_log]]\nwhere = \"reserved\"\ncl = 1\nch = 1\ndh = 1\nsc = "
                      "0\nbytes = \"0g\"\n",
               "10:9: \"bytes\" must be hex digits, two a byte"},
        Damage{"Where",
               Head + "[[test_log]]\nwhere = \"disk\"\ncl = 1\nch = 1\ndh = 1\nsc = "
                      "0\nbytes = \"00\"\n",
               "5:9: \"where\" must be \"reserved\" or \"page-a0\""},
        Damage{"InvalidUtf8", Head + "serial = \"\xC3\x28\"\n", "4:11: invalid UTF-8 (byte C3h)"},
        Damage{"NotAsciiAfterALineEndingBackslash",
               "model = \"\"\"\\\n  \xC3\xA9t\xC3\xA9\"\"\"\nserial = \"S\"\nsectors = 9\n",
               "1:9: \"model\" must be printable ASCII of at most 40 characters"},
        Damage{"NotAsciiAfterAQuoteRun", Head + "written_lbas = 7\"\"\"\xC3\xA9\"\"\"\n",
               "4:17: TOML syntax: Error while parsing decimal integer: expected digit, saw '\"'"},
        Damage{
            "NotAsciiInATableHeader", Head + "[[sector.\"\"\"\\\n\xC3\xA9\"\"\"]]\n",
            "4:10: TOML syntax: Error while parsing key: multi-line strings are prohibited in dotted keys"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.Name; });

TEST(State, TextRoundTrips) {
    // Duplicates and order in the written list, {3, 1, 3}, survive the round trip.
    DriveState state = Written({3, 1, 3});
    state.SectorData[3].fill(0xA5);
    state.LogPages[0xA0] = std::vector<uint8_t>(1024, 7);
    state.ReservedSectors[sim::ide::DriveState::ReservedKey(1, 2, 3, 4)].fill(1);
    // A test log entry whose first two fields are read back as Reserved and Cl.
    state.TestLogs.push_back({true, 0x13, 1, 0xA0, 0, std::vector<uint8_t>(512, 0x5A)});
    // A serial with leading spaces and a double quote checks that the text keeps both.
    const DriveIdentity identity{"TALVERO X", "  S\"N", 1000};
    DriveIdentity readIdentity;
    DriveState read;
    sim::FileError error;
    ASSERT_TRUE(
        sim::ide::ParseDriveState(sim::ide::DriveStateText(identity, state), "s", readIdentity, read, error))
        << error.Message();
    EXPECT_EQ(readIdentity, identity);
    EXPECT_EQ(read.WrittenLbas, state.WrittenLbas);
    EXPECT_EQ(read.SectorData, state.SectorData);
    EXPECT_EQ(read.LogPages, state.LogPages);
    EXPECT_EQ(read.ReservedSectors, state.ReservedSectors);
    ASSERT_EQ(read.TestLogs.size(), 1u);
    EXPECT_EQ(read.TestLogs[0].Bytes, state.TestLogs[0].Bytes);
    EXPECT_EQ(read.TestLogs[0].Cl, 0x13);
    EXPECT_TRUE(read.TestLogs[0].Reserved);
}

TEST(State, ADamagedFileStopsTheRunAndIsLeftAsItWas) {
    simtest::ScratchDir dir;
    const sim::BayConfig bay = Bay(dir.Path(), DriveToml(1, "A"));
    const std::string file = dir.File("TALVERO_TN60102AY+A+5000.toml");
    std::ofstream(file)
        << "model = \"TALVERO TN60102AY\"\nserial = \"A\"\nsectors = 5000\nwritten_lbas = [1,,]\n";
    const std::string before = ReadAll(file);
    std::string error;
    EXPECT_EQ(Open(bay, error), nullptr);
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(error.rfind(file + ":4:", 0), 0u) << error;
    std::string json;
    // The JSON dump refuses the same damaged file, and neither it nor Open rewrites the file.
    EXPECT_FALSE(sim::DumpStateJson(bay, json, error));
    EXPECT_EQ(ReadAll(file), before);
}

TEST(State, AFileUnderTheDrivesNameHoldingAnotherDriveIsRefused) {
    simtest::ScratchDir dir;
    // The file carries drive A's name, but its text identifies drive B.
    std::ofstream(dir.File("TALVERO_TN60102AY+A+5000.toml"))
        << sim::ide::DriveStateText({"TALVERO TN60102AY", "B", 5000}, Written({4}));
    std::string error;
    EXPECT_EQ(Open(Bay(dir.Path(), DriveToml(0, "A")), error), nullptr);
    // Position 0:0 marks a problem with the file as a whole rather than with a line in it.
    EXPECT_NE(error.find(":0:0: the file holds another drive's state (\"TALVERO TN60102AY\", serial \"B\""),
              std::string::npos)
        << error;
}

TEST(State, EarlierSlotFilesAreTakenOverOnTheFirstSave) {
    simtest::ScratchDir dir;
    // drive0.toml: drive A, now in slot 1; drive1.toml: a drive that is not in the bay.
    std::ofstream(dir.File("drive0.toml"))
        << sim::ide::DriveStateText({"TALVERO TN60102AY", "A", 5000}, Written({7}));
    std::ofstream(dir.File("drive1.toml")) << sim::ide::DriveStateText({"OTHER", "Z", 5000}, Written({8}));
    const std::string other = ReadAll(dir.File("drive1.toml"));
    const sim::BayConfig bay = Bay(dir.Path(), DriveToml(1, "A") + DriveToml(0, "B"));
    std::string error;
    {
        auto store = Open(bay, error);
        ASSERT_NE(store, nullptr) << error;
        // Drive A is now in slot 1 yet gets LBA 7 from drive0.toml, which the identity inside the
        // file matches. Drive B finds nothing there.
        EXPECT_EQ(store->Initial(1).WrittenLbas, std::vector<uint32_t>{7});
        EXPECT_TRUE(store->Initial(0).WrittenLbas.empty());
        std::string json;
        // The JSON dump already shows the taken-over contents before any save.
        ASSERT_TRUE(sim::DumpStateJson(bay, json, error)) << error;
        EXPECT_NE(json.find("\"slot\": 1, \"model\": \"TALVERO TN60102AY\", \"written_lbas\": [7]"),
                  std::string::npos)
            << json;
        EXPECT_TRUE(fs::exists(dir.File("drive0.toml")));  // nothing written yet
        // bay.Drives[0] is the first table in the bay text, which is drive A in slot 1.
        ASSERT_TRUE(store->Save(bay.Drives[0], Written({7, 9})));
    }
    // The first save wrote the file under the drive's name and removed the old slot file.
    // drive1.toml, whose drive is not in the bay, is left byte for byte.
    EXPECT_FALSE(fs::exists(dir.File("drive0.toml")));
    EXPECT_EQ(ReadAll(dir.File("drive1.toml")), other);
    auto store = Open(bay, error);
    ASSERT_NE(store, nullptr) << error;
    // A fresh Open reads the saved contents from the new file.
    EXPECT_EQ(store->Initial(1).WrittenLbas, (std::vector<uint32_t>{7, 9}));
}

TEST(State, SavesReplaceAPlantedLinkInsteadOfFollowingIt) {
    simtest::ScratchDir dir;
    fs::create_directory(dir.File("st"));
    std::ofstream(dir.File("victim")) << "precious\n";
    const sim::BayConfig bay = Bay(dir.File("st"), DriveToml(0, "A"));
    std::string error;
    auto store = Open(bay, error);
    ASSERT_NE(store, nullptr) << error;
    const std::string file = dir.File("st/TALVERO_TN60102AY+A+5000.toml");
    // The link is planted after Open, so it is in place when Save runs.
    fs::create_symlink(dir.File("victim"), file);
    ASSERT_TRUE(store->Save(bay.Drives[0], Written({1})));
    // The file the link pointed to is unchanged, and the path now holds a regular file.
    EXPECT_EQ(ReadAll(dir.File("victim")), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    // Only the drive's file and the lock: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("st")), {}), 2);
}

// A run killed while it saved left its temporary file; the next holder of the lock removes those of
// its drives, and nothing else.
TEST(State, TemporariesOfAnInterruptedSaveAreRemovedByTheNextRun) {
    simtest::ScratchDir dir;
    const sim::BayConfig bay = Bay(dir.Path(), DriveToml(0, "A") + DriveToml(1, "B"));
    const std::string kept = sim::ide::DriveStateText({"TALVERO TN60102AY", "A", 5000}, Written({4}));
    // mkstemp fills six characters, so only a dot, a bay drive's file name or zelk-probe, a dot
    // and exactly six characters are removed. Five, seven or a trailing dot, and names of drives
    // outside the bay, stay.
    const std::pair<const char*, bool> names[] = {
        {".TALVERO_TN60102AY+A+5000.toml.Ab12Cd", false},  // a stale copy of a drive's file
        {".TALVERO_TN60102AY+B+5000.toml.x9Y8z7", false},
        {".zelk-probe.QwErTy", false},
        {".TALVERO_TN60102AY+A+5000.toml.Ab12C", true},  // not what mkstemp makes
        {".TALVERO_TN60102AY+A+5000.toml.Ab12C.", true},
        {".TALVERO_TN60102AY+A+5000.toml.Ab12Cde", true},
        {".OTHER+Z+5000.toml.Ab12Cd", true},      // not a drive of this bay
        {"TALVERO_TN60102AY+A+5000.toml", true},  // the drive's own file
        {"notes.txt", true},
    };
    // Every file holds valid state text for drive A, so only the names decide what is removed.
    for (const auto& [name, stays] : names) std::ofstream(dir.File(name)) << kept;
    std::string error;
    auto store = Open(bay, error);
    ASSERT_NE(store, nullptr) << error;
    for (const auto& [name, stays] : names) EXPECT_EQ(fs::exists(dir.File(name)), stays) << name;
    // The drive's own file survives the cleanup and is loaded.
    EXPECT_EQ(store->Initial(0).WrittenLbas, std::vector<uint32_t>{4});
}

TEST(State, AStateFileThatIsALinkIsRefused) {
    simtest::ScratchDir dir;
    std::ofstream(dir.File("elsewhere.toml"))
        << sim::ide::DriveStateText({"TALVERO TN60102AY", "A", 5000}, Written({1}));
    // The drive's state file is a link to a valid file for the same drive.
    fs::create_symlink(dir.File("elsewhere.toml"), dir.File("TALVERO_TN60102AY+A+5000.toml"));
    std::string error;
    EXPECT_EQ(Open(Bay(dir.Path(), DriveToml(0, "A")), error), nullptr);
    // Open refuses to read through the link, even though the target holds matching state.
    EXPECT_NE(error.find(":0:0: cannot read the file: it is a symbolic link"), std::string::npos) << error;
}

TEST(State, AFailedSaveIsReportedUntilALaterSaveSucceeds) {
    simtest::ScratchDir dir;
    const sim::BayConfig bay = Bay(dir.File("st"), DriveToml(3, "A"));
    std::string error;
    auto store = Open(bay, error);
    ASSERT_NE(store, nullptr) << error;
    // With the directory moved away, the next save cannot create its file.
    fs::rename(dir.File("st"), dir.File("gone"));
    EXPECT_FALSE(store->Save(bay.Drives[0], Written({1})));
    // Unsaved names the drive's slot and model, the full path and the system's reason.
    EXPECT_EQ(store->Unsaved(), "zelk: the state of drive 3 (\"TALVERO TN60102AY\") could not be saved to " +
                                    dir.File("st/TALVERO_TN60102AY+A+5000.toml") +
                                    ": No such file or directory");
    fs::rename(dir.File("gone"), dir.File("st"));
    // Once the directory is back, a successful save clears the report.
    EXPECT_TRUE(store->Save(bay.Drives[0], Written({1})));
    EXPECT_EQ(store->Unsaved(), "");
}

TEST(State, TwoDrivesAlikeAreRefusedWithAStateDirectory) {
    sim::BayConfig bay;
    sim::BayError error;
    // The same drive twice, in slots 0 and 2, with a blank line between the tables.
    const std::string drives = DriveToml(0, "A") + "\n" + DriveToml(2, "A");
    // Without a state directory, identical drives are allowed.
    EXPECT_TRUE(sim::LoadBayText(drives, "b.toml", "", bay, error)) << error.Message();
    EXPECT_FALSE(sim::LoadBayText("[machine]\nstate = \"st\"\n" + drives, "b.toml", "", bay, error));
    EXPECT_EQ(
        error.Message(),
        "b.toml:9:1: the drive of line 3 has the same model, serial and sectors: give each drive its own "
        "serial, so that the state directory keeps them apart");
}

}  // namespace
