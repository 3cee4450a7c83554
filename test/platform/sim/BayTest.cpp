/*
 * Checks the loader of bay files, the TOML description of a simulated machine and its drives in
 * slots 0 to 3. LoadBayText parses text under a given file name and base directory into a
 * BayConfig. On failure it fills a BayError whose Message is one line of the form
 * name:line:column: problem, and leaves Source as it was. LoadBayFile reads a file first, refusing
 * non-regular files, directories and oversized files at position 0:0, and resolves a relative
 * state directory beside the file. CheckTomlText checks raw text alone, and DefaultBayText
 * supplies the built-in bay, which must load.
 */
#include "platform/sim/Bay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "ident/ModelTable.h"
#include "support/SimFixture.h"

namespace {

using sim::BayConfig;
using sim::BayError;

constexpr const char* Drive0 = "[[drive]]\nslot = 0\nmodel = \"TALVERO T\"\nsectors = 1000\n";

// Joins parts copies of "a" with dots: DottedKey(3) is "a.a.a", and any parts below 2 gives just
// "a".
std::string DottedKey(int parts) {
    std::string key = "a";
    for (int i = 1; i < parts; ++i) key += ".a";
    return key;
}

// One refused bay: a test name, the text, and the exact message expected.
struct BadBay {
    const char* Name;
    std::string Toml;
    const char* Message;  // the whole one-line message
};

class BayErrors : public testing::TestWithParam<BadBay> {};

TEST_P(BayErrors, NameLineColumnAndProblem) {
    BayConfig bay;
    bay.Source = "untouched";
    BayError error;
    // Loaded as b.toml with no base directory, so every expected message starts with b.toml.
    ASSERT_FALSE(sim::LoadBayText(GetParam().Toml, "b.toml", "", bay, error));
    EXPECT_EQ(error.Message(), GetParam().Message);
    EXPECT_EQ(bay.Source, "untouched");  // a failed load leaves the bay alone
}

// Lines and columns count from 1 and point at the offending key, value or character: in windows =
// "no" the value starts at column 11. A duplicate slot names the line of the first drive's
// [[drive]] header. Long keys are cut short and end in "...", control characters appear as \n or
// \x1B, and TOML syntax errors carry the parser's own text after "TOML syntax: ".
INSTANTIATE_TEST_SUITE_P(
    Bay, BayErrors,
    testing::Values(
        BadBay{"UnknownMachineKey", "[machine]\npace = \"instant\"\nspeed = 1\n",
               "b.toml:3:1: unknown key \"speed\" in [machine]"},
        BadBay{"UnknownTopLevelKey", "drives = 1\n", "b.toml:1:1: unknown key \"drives\" in the bay file"},
        BadBay{"UnknownDriveKey", std::string(Drive0) + "colour = \"red\"\n",
               "b.toml:5:1: unknown key \"colour\" in [[drive]]"},
        BadBay{"WrongType", "[machine]\nwindows = \"no\"\n", "b.toml:2:11: \"windows\" must be an integer"},
        BadBay{"WrongTypeString", "[machine]\npace = 1\n", "b.toml:2:8: \"pace\" must be a string"},
        BadBay{"MachineNotATable", "machine = 3\n", "b.toml:1:11: \"machine\" must be a table ([machine])"},
        BadBay{"BadChoice", "[machine]\npace = \"fast\"\n",
               "b.toml:2:8: \"pace\" must be \"realtime\" or \"instant\""},
        BadBay{"SectorsTooMany", "[[drive]]\nslot = 0\nmodel = \"M\"\nsectors = 268435456\n",
               "b.toml:4:11: \"sectors\" must be 1 .. 268435455"},
        BadBay{"SectorsZero", "[[drive]]\nslot = 0\nmodel = \"M\"\nsectors = 0\n",
               "b.toml:4:11: \"sectors\" must be 1 .. 268435455"},
        BadBay{"SlotOutOfRange", "[[drive]]\nslot = 4\nmodel = \"M\"\nsectors = 1\n",
               "b.toml:2:8: \"slot\" must be 0 .. 3"},
        BadBay{"DuplicateSlot", std::string(Drive0) + "\n[[drive]]\nmodel = \"B\"\nslot = 0\nsectors = 9\n",
               "b.toml:8:8: slot 0 already has the drive of line 1"},
        BadBay{"MissingModel", "[machine]\n\n[[drive]]\nslot = 1\nsectors = 5\n",
               "b.toml:3:1: [[drive]] lacks the required key \"model\""},
        BadBay{"BadToml", "[machine\npace = \"instant\"\n",
               "b.toml:1:9: TOML syntax: Error while parsing table header: expected ']', saw '\\n'"},
        BadBay{"LbaBeyondSectors", std::string(Drive0) + "unreadable = [5, 1000]\n",
               "b.toml:5:18: \"unreadable\" LBA 1000 lies beyond the drive's 1000 sectors"},
        BadBay{"FaultyLbaBeyondSectors",
               std::string(Drive0) + "faulty = [{ lba = 2000, key = 4, asc = 0x44 }]\n",
               "b.toml:5:19: \"lba\" LBA 2000 lies beyond the drive's 1000 sectors"},
        BadBay{"FaultyMissingAsc", std::string(Drive0) + "faulty = [{ lba = 2, key = 4 }]\n",
               "b.toml:5:11: a faulty entry lacks the required key \"asc\""},
        BadBay{
            "ClockNoSuchDay", "[machine]\nclock = \"2027-02-29 10:00:00\"\n",
            "b.toml:2:9: \"clock\" must be a date and time from 1980-01-01 00:00:00 to 2099-12-31 23:59:59"},
        BadBay{"ClockFormat", "[machine]\nclock = \"12.12.2026\"\n",
               "b.toml:2:9: \"clock\" must be a date and time \"YYYY-MM-DD HH:MM:SS\""},
        BadBay{
            "DosOneMinorDigit", "[machine]\ndos = \"6.2\"\n",
            "b.toml:2:7: \"dos\" must be a version \"major.minor\" with two minor digits, such as \"6.20\""},
        BadBay{"ModelTooLong", "[[drive]]\nslot = 0\nsectors = 1\nmodel = \"" + std::string(41, 'M') + "\"\n",
               "b.toml:4:9: \"model\" must be at most 40 characters"},
        BadBay{"RejectNotHex", std::string(Drive0) + "reject = [\"70\", \"B0/Z8\"]\n",
               "b.toml:5:17: \"reject\" entries must be an opcode such as \"70\" or a command with its "
               "subcommand "
               "such as \"B0/D8\""},
        BadBay{"SenseLocationTwoBytes", std::string(Drive0) + "sense_location = [1, 2]\n",
               "b.toml:5:18: \"sense_location\" must hold 3 bytes"},
        BadBay{"AccessKeyByteTooBig", std::string(Drive0) + "access_key = [1, 2, 3, 4, 256]\n",
               "b.toml:5:27: \"access_key\" must be 0 .. 255"},
        BadBay{"AttributeUnknownKey", std::string(Drive0) + "attributes = [{ id = 5, norm = 1 }]\n",
               "b.toml:5:25: unknown key \"norm\" in an attributes table"},
        BadBay{"AttributeTwice", std::string(Drive0) + "attributes = [{ id = 5 }, { id = 5 }]\n",
               "b.toml:5:34: attribute id 5 is given twice"},
        BadBay{"LogSenseKeyTooBig", std::string(Drive0) + "[[drive.log31]]\nkey = 16\nasc = 0\nascq = 0\n",
               "b.toml:6:7: \"key\" must be 0 .. 15"},
        BadBay{"TimingWord", std::string(Drive0) + "timing = \"fast\"\n",
               "b.toml:5:10: \"timing\" must be \"realistic\" or \"zero\""},
        BadBay{"StateWithNul", "[machine]\nstate = \"notes.txt\\u0000\"\n",
               "b.toml:2:9: \"state\" must not hold control characters"},
        BadBay{"StateWithNewline", "[machine]\nstate = \"a\\nb\"\n",
               "b.toml:2:9: \"state\" must not hold control characters"},
        BadBay{"InvalidUtf8OnLineTwo", "[machine]\n\xFF = 1\n", "b.toml:2:1: invalid UTF-8 (byte FFh)"},
        BadBay{"InvalidUtf8InAComment", "# caf\xC3\xA9 \xE2\x82\n", "b.toml:1:8: invalid UTF-8 (byte E2h)"},
        BadBay{"Utf8Surrogate", "a = \"\xED\xA0\x80\"\n", "b.toml:1:6: invalid UTF-8 (byte EDh)"},
        BadBay{"NotAsciiOutsideAString", "[[drive]]\nslot = 0\nattribu\xC2\xBDtes = 1\n",
               "b.toml:3:8: a character that is not ASCII outside a string or comment"},
        // Where the TOML parser asks whether a character that is not ASCII is whitespace.
        BadBay{"NotAsciiAfterAQuoteRun", "[machine]\nwindows = 7\"\"\"\xC3\xA9\"\"\"\n",
               "b.toml:2:12: TOML syntax: Error while parsing decimal integer: expected digit, saw '\"'"},
        BadBay{"NotAsciiAfterAQuote", "[machine]\nwindows = 0'\xC3\xA9'\n",
               "b.toml:2:12: TOML syntax: Error while parsing decimal integer: expected digit, saw '''"},
        BadBay{"NotAsciiInATableHeader", "[\"\"\"\\\n  \xC3\xA9\"\"\"]\n",
               "b.toml:1:2: TOML syntax: Error while parsing key: multi-line strings are prohibited in keys"},
        BadBay{
            "NotAsciiInADottedTableHeader", "[[drive.\"\"\"\\\n\xC3\xA9\"\"\"]]\n",
            "b.toml:1:9: TOML syntax: Error while parsing key: multi-line strings are prohibited in dotted "
            "keys"},
        BadBay{"DeepDottedKey", "\n  " + DottedKey(40000) + " = 1\n",
               "b.toml:2:3: a dotted key or table header of more than 16 parts"},
        BadBay{"DeepTableHeader", "[" + DottedKey(17) + "]\n",
               "b.toml:1:2: a dotted key or table header of more than 16 parts"},
        BadBay{"DeepQuotedParts", "x = 1\n\"a\" . 'b'." + DottedKey(15) + " = 2\n",
               "b.toml:2:1: a dotted key or table header of more than 16 parts"},
        BadBay{"LongKeyQuotedShort", "[machine]\n" + std::string(5000, 'k') + " = 1\n",
               "b.toml:2:1: unknown key \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\" in [machine]"},
        BadBay{"LongKeyInAParserMessage",
               "[machine]\n" + std::string(3000, 'k') + " = 1\n" + std::string(3000, 'k') + " = 2\n",
               "b.toml:3:3004: TOML syntax: Error while parsing key-value pair: cannot redefine existing "
               "integer "
               "'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk..."},
        BadBay{"ControlCharactersInAKey", "[machine]\n\"a\\u001b[2Jb\\n\" = 1\n",
               "b.toml:2:1: unknown key \"a\\x1B[2Jb\\n\" in [machine]"}),
    [](const testing::TestParamInfo<BadBay>& info) { return info.param.Name; });

TEST(Bay, ThirtyOneAttributesAreTooMany) {
    std::string toml = std::string(Drive0) + "attributes = [\n";
    for (int id = 1; id <= 31; ++id) toml += "  { id = " + std::to_string(id) + " },\n";
    toml += "]\n";
    BayConfig bay;
    BayError error;
    ASSERT_FALSE(sim::LoadBayText(toml, "b.toml", "", bay, error));
    EXPECT_EQ(error.Message(), "b.toml:36:3: \"attributes\" holds at most 30 tables");
}

// A drive with only slot, model and sectors, so everything else must take its default.
TEST(Bay, DefaultsOfEveryKey) {
    BayConfig bay;
    BayError error;
    ASSERT_TRUE(sim::LoadBayText("[[drive]]\nslot = 2\nmodel = \"M\"\nsectors = 100\n", "b.toml", "/bays",
                                 bay, error))
        << error.Message();
    // Source is the name passed in, not the base directory.
    EXPECT_EQ(bay.Source, "b.toml");
    EXPECT_EQ(bay.Machine.PaceMode, sim::Pace::Realtime);
    EXPECT_FALSE(bay.Machine.Clock);
    EXPECT_EQ(bay.Machine.DosMajor, 7);
    EXPECT_EQ(bay.Machine.DosMinor, 10);
    EXPECT_EQ(bay.Machine.Windows, 0);
    EXPECT_EQ(bay.Machine.VideoMode, 3);
    // With no state key, StateDir stays empty even with a base directory of /bays.
    EXPECT_EQ(bay.Machine.StateDir, "");
    ASSERT_EQ(bay.Drives.size(), 1u);
    const sim::DriveConfig& d = bay.Drives[0];
    EXPECT_EQ(d.Slot, 2);
    EXPECT_EQ(d.Model, "M");
    EXPECT_EQ(d.Serial, "");
    EXPECT_EQ(d.Firmware, "");
    EXPECT_EQ(d.Sectors, 100u);
    EXPECT_EQ(d.Smart, sim::SmartMode::Ok);
    EXPECT_FALSE(d.Attributes);
    EXPECT_TRUE(d.Log31.empty() && d.Log32.empty() && d.Unreadable.empty() && d.Faulty.empty());
    EXPECT_TRUE(d.Reject.empty() && d.Hang.empty());
    EXPECT_EQ(d.HangSeconds, 0u);
    EXPECT_FALSE(d.BufferShifted || d.LogReadbackCorrupt || d.ZeroTiming);
    EXPECT_FALSE(d.SenseLocation);
    EXPECT_FALSE(d.AccessKey);
}

// Every key gets a value other than its default, several at their limits. sectors is at its
// maximum 268435455, an unreadable LBA is at the last sector 268435454, the raw value has 48 bits
// and some byte values are 255.
TEST(Bay, EveryKeySet) {
    const std::string toml = R"([machine]
pace = "instant"
clock = "2026-12-12 09:30:00"
dos = "6.20"
windows = 4
video_mode = 7
state = "st"

[[drive]]
slot = 3
model = "TALVERO X"
serial = "  SN1"
firmware = "F1"
sectors = 268435455
smart = "exceeded"
attributes = [{ id = 1, flags = 0x0F, value = 90, worst = 80, raw = 0xFFFFFFFFFFFF, threshold = 6 }, { id = 9 }]
log31 = [{ key = 4, asc = 0x44, ascq = 1, info = 0xFFFFFFFF, sensor = -5, seconds = 3661 }]
log32 = [{ key = 3, asc = 0x11, ascq = 0 }]
unreadable = [0, 268435454]
faulty = [{ lba = 7, key = 4, asc = 0x32 }]
reject = ["70", "b0/d8"]
hang = ["C1"]
hang_seconds = 90
buffer = "shifted"
log_readback = "corrupt"
sense_location = [1, 2, 255]
access_key = [10, 20, 30, 40, 50]
timing = "zero"
)";
    BayConfig bay;
    BayError error;
    ASSERT_TRUE(sim::LoadBayText(toml, "b.toml", "/bays", bay, error)) << error.Message();
    const sim::MachineConfig& m = bay.Machine;
    EXPECT_EQ(m.PaceMode, sim::Pace::Instant);
    EXPECT_EQ(m.Clock, (std::array<int, 6>{2026, 12, 12, 9, 30, 0}));
    EXPECT_EQ(m.DosMajor, 6);
    EXPECT_EQ(m.DosMinor, 20);
    EXPECT_EQ(m.Windows, 4);
    EXPECT_EQ(m.VideoMode, 7);
    // The relative state "st" is joined to the base directory passed to LoadBayText.
    EXPECT_EQ(m.StateDir, "/bays/st");
    ASSERT_EQ(bay.Drives.size(), 1u);
    const sim::DriveConfig& d = bay.Drives[0];
    EXPECT_EQ(d.Slot, 3);
    EXPECT_EQ(d.Model, "TALVERO X");
    // Leading spaces in the serial are kept as written.
    EXPECT_EQ(d.Serial, "  SN1");
    EXPECT_EQ(d.Firmware, "F1");
    EXPECT_EQ(d.Sectors, 268435455u);
    EXPECT_EQ(d.Smart, sim::SmartMode::Exceeded);
    ASSERT_TRUE(d.Attributes);
    ASSERT_EQ(d.Attributes->size(), 2u);
    const sim::AttributeConfig& a = (*d.Attributes)[0];
    EXPECT_EQ(a.Id, 1);
    EXPECT_EQ(a.Flags, 0x0F);
    EXPECT_EQ(a.Value, 90);
    EXPECT_EQ(a.Worst, 80);
    EXPECT_EQ(a.Raw, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(a.Threshold, 6);
    const sim::AttributeConfig& b = (*d.Attributes)[1];  // only the id: value 100, worst = value
    EXPECT_EQ(b.Id, 9);
    EXPECT_EQ(b.Value, 100);
    EXPECT_EQ(b.Worst, 100);
    EXPECT_EQ(b.Raw, 0u);
    ASSERT_EQ(d.Log31.size(), 1u);
    EXPECT_EQ(d.Log31[0].Key, 4);
    EXPECT_EQ(d.Log31[0].Asc, 0x44);
    EXPECT_EQ(d.Log31[0].Ascq, 1);
    EXPECT_EQ(d.Log31[0].Info, 0xFFFFFFFFu);
    EXPECT_EQ(d.Log31[0].Sensor, -5);
    EXPECT_EQ(d.Log31[0].Seconds, 3661u);
    ASSERT_EQ(d.Log32.size(), 1u);
    EXPECT_EQ(d.Log32[0].Asc, 0x11);
    // An entry without seconds gets 0.
    EXPECT_EQ(d.Log32[0].Seconds, 0u);
    EXPECT_EQ(d.Unreadable, (std::vector<uint32_t>{0, 268435454}));
    ASSERT_EQ(d.Faulty.size(), 1u);
    EXPECT_EQ(d.Faulty[0].Lba, 7u);
    EXPECT_EQ(d.Faulty[0].Key, 4);
    EXPECT_EQ(d.Faulty[0].Asc, 0x32);
    // Commands may be written in either case. A bare opcode carries -1 as its subcommand, while
    // "b0/d8" gives 0xB0 with 0xD8.
    EXPECT_EQ(d.Reject, (std::vector<sim::CommandRef>{{0x70, -1}, {0xB0, 0xD8}}));
    EXPECT_EQ(d.Hang, (std::vector<sim::CommandRef>{{0xC1, -1}}));
    EXPECT_EQ(d.HangSeconds, 90u);
    EXPECT_TRUE(d.BufferShifted);
    EXPECT_TRUE(d.LogReadbackCorrupt);
    EXPECT_EQ(d.SenseLocation, (std::array<uint8_t, 3>{1, 2, 255}));
    EXPECT_EQ(d.AccessKey, (std::array<uint8_t, 5>{10, 20, 30, 40, 50}));
    EXPECT_TRUE(d.ZeroTiming);
}

// After a line-ending backslash in a multi-line string the parser skips whitespace, asking of each
// character whether it is whitespace: every character that is not ASCII gets the right answer (the
// library trims the Unicode blanks too) and the others stay in the string.
TEST(Bay, AnyCharacterAfterALineEndingBackslash) {
    // Encodes c as two UTF-8 bytes below 0x800 and as three otherwise; with no one-byte branch, it
    // is only used for c of 0xA0 and above. For example, 0xA0 gives C2 A0.
    const auto utf8 = [](char32_t c) {
        std::string out;
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        }
        return out + static_cast<char>(0x80 | (c & 0x3F));
    };
    // The code points the library trims as whitespace. Any other character after the backslash and
    // the indentation must stay in the string.
    const std::u32string blanks =
        U"\u00A0\u1680\u180E\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
        U"\u2009\u200A\u200B\u202F\u205F\u2060\u3000\uFEFF";
    int wrong = 0;
    // Every code point from 0xA0 to 0xFFFD except the surrogates skipped next, which UTF-8 cannot
    // carry and the loader refuses (see Utf8Surrogate).
    for (char32_t c = 0xA0; c <= 0xFFFD; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // state holds a multi-line basic string whose first line ends in a backslash, followed by
        // two spaces of indentation, the character and "st".
        const std::string text = "[machine]\nstate = \"\"\"\\\n  " + utf8(c) + "st\"\"\"\n";
        const std::string expected = (blanks.find(c) == std::u32string::npos ? utf8(c) : "") + "st";
        BayConfig bay;
        BayError error;
        // A case is wrong if the load fails or the state differs from the expected text.
        if (!sim::LoadBayText(text, "b.toml", "", bay, error) || bay.Machine.StateDir != expected) {
            EXPECT_LT(++wrong, 5) << std::hex << static_cast<uint32_t>(c) << ": " << error.Message();
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Besides the quoted form, a TOML local date-time is accepted. 2028 is a leap year, so February 29
// passes, where the 2027 date of ClockNoSuchDay does not.
TEST(Bay, ClockAsTomlDateTime) {
    BayConfig bay;
    BayError error;
    ASSERT_TRUE(sim::LoadBayText("[machine]\nclock = 2028-02-29T23:59:58\n", "b.toml", "", bay, error))
        << error.Message();
    EXPECT_EQ(bay.Machine.Clock, (std::array<int, 6>{2028, 2, 29, 23, 59, 58}));
}

TEST(Bay, FileStateDirectoryLivesBesideTheFile) {
    simtest::ScratchDir dir;
    // Writes state first and Drive0 after it, so the file is valid.
    std::ofstream(dir.File("bay.toml")) << "[machine]\nstate = \"kept\"\n" << Drive0;
    BayConfig bay;
    BayError error;
    ASSERT_TRUE(sim::LoadBayFile(dir.File("bay.toml"), bay, error)) << error.Message();
    EXPECT_EQ(bay.Source, dir.File("bay.toml"));
    // The relative state directory lands in the file's own directory.
    EXPECT_EQ(bay.Machine.StateDir, dir.File("kept"));
    // The same bay is loaded again; an absolute state path ignores the base directory.
    ASSERT_TRUE(sim::LoadBayText("[machine]\nstate = \"/abs/st\"\n", "b.toml", "/bays", bay, error));
    EXPECT_EQ(bay.Machine.StateDir, "/abs/st");
}

TEST(Bay, FileErrorsNameTheFile) {
    simtest::ScratchDir dir;
    BayConfig bay;
    BayError error;
    EXPECT_FALSE(sim::LoadBayFile(dir.File("missing.toml"), bay, error));
    // A file-level failure has no position, shown as 0:0, followed by the system's error text.
    EXPECT_EQ(error.Message(),
              dir.File("missing.toml") + ":0:0: cannot read the file: No such file or directory");
    std::ofstream(dir.File("bad.toml")) << "[machine]\nvideo_mode = 300\n";
    EXPECT_FALSE(sim::LoadBayFile(dir.File("bad.toml"), bay, error));
    // Here the position is real: "video_mode = " takes 13 characters, so the value starts at
    // column 14, and 300 is out of the 0 .. 255 range.
    EXPECT_EQ(error.Message(), dir.File("bad.toml") + ":2:14: \"video_mode\" must be 0 .. 255");
}

TEST(Bay, SixteenKeyPartsAndDotsInStringsAndNumbersPass) {
    sim::BayError error;
    // Sixteen parts is the most a key may have. Forty dotted parts inside a comment, a basic
    // string and a multi-line literal string, and the dots of floats, must not count as key parts.
    const std::string text = DottedKey(16) + " = 1\n# " + DottedKey(40) + "\nb = \"" + DottedKey(40) +
                             "\"\nc = '''\n" + DottedKey(40) + "'''\nd = [1.5, 2.5, 3.5]\n";
    EXPECT_TRUE(sim::CheckTomlText(text, "b.toml", error)) << error.Message();
}

// A path the loader must refuse, made in the scratch directory by Make, with the problem that must
// follow "path:0:0: ".
struct BadFile {
    const char* Name;
    std::function<std::string(const simtest::ScratchDir&)> Make;  // the path to load
    const char* Problem;
};

class BayFileRefused : public testing::TestWithParam<BadFile> {};

// The refusals must come from looking at the path, not its content. /dev/zero never ends, and the
// FIFO has no writer, so opening it for reading would block the test.
TEST_P(BayFileRefused, WithoutReadingOrWaiting) {
    simtest::ScratchDir dir;
    const std::string path = GetParam().Make(dir);
    BayConfig bay;
    BayError error;
    EXPECT_FALSE(sim::LoadBayFile(path, bay, error));
    EXPECT_EQ(error.Message(), path + ":0:0: " + GetParam().Problem);
}

INSTANTIATE_TEST_SUITE_P(
    Bay, BayFileRefused,
    testing::Values(BadFile{"DevZero", [](const simtest::ScratchDir&) { return std::string("/dev/zero"); },
                            "cannot read the file: it is not a regular file"},
                    BadFile{"FifoWithoutWriter",
                            [](const simtest::ScratchDir& d) {
                                EXPECT_EQ(mkfifo(d.File("fifo").c_str(), 0600), 0);
                                return d.File("fifo");
                            },
                            "cannot read the file: it is not a regular file"},
                    BadFile{"Directory", [](const simtest::ScratchDir& d) { return d.Path(); },
                            "cannot read the file: it is a directory"},
                    BadFile{"OverOneMebibyte",
                            [](const simtest::ScratchDir& d) {
                                // One byte over MaxBayFileBytes.
                                std::ofstream(d.File("big.toml"))
                                    << std::string(sim::MaxBayFileBytes + 1, '#');
                                return d.File("big.toml");
                            },
                            "the file is larger than 1048576 bytes"}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.Name; });

TEST(Bay, MessagesEscapeFileNamesAndStayOneLine) {
    simtest::ScratchDir dir;
    // A name holding a newline and an escape character, both of which must be escaped in the
    // message.
    const std::string name = dir.File("odd\nname\x1b.toml");
    std::ofstream(name) << "[machine]\nwindows = \"" << std::string(3000, 'w') << "\n";
    BayConfig bay;
    BayError error;
    EXPECT_FALSE(sim::LoadBayFile(name, bay, error));
    const std::string message = error.Message();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(message.rfind(dir.File("odd\\nname\\x1B.toml:2:"), 0), 0u) << message;
    EXPECT_LT(message.size(), name.size() + 300);
}

TEST(Bay, DefaultBay) {
    BayConfig bay;
    BayError error;
    // The built-in text loads under the name default with no base directory.
    ASSERT_TRUE(sim::LoadBayText(sim::DefaultBayText(), "default", "", bay, error)) << error.Message();
    EXPECT_EQ(bay.Machine.PaceMode, sim::Pace::Realtime);
    EXPECT_EQ(bay.Machine.StateDir, "");  // nothing outlives the run
    ASSERT_EQ(bay.Drives.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        const sim::DriveConfig& d = bay.Drives[slot];
        EXPECT_EQ(d.Slot, slot);
        EXPECT_FALSE(d.ZeroTiming);
        // Slots 0 and 2 hold TALVERO models that the model table knows; slot 1 holds a model it
        // does not match.
        EXPECT_EQ(d.Model.rfind("TALVERO ", 0) == 0, slot != 1) << d.Model;
        EXPECT_EQ(ident::MatchModel(d.Model.c_str()) != nullptr, slot != 1) << d.Model;
    }
    // About twenty million sectors, within a million either way.
    EXPECT_NEAR(bay.Drives[0].Sectors, 20000000u, 1000000u);
    EXPECT_TRUE(bay.Drives[0].Unreadable.empty() && bay.Drives[0].Faulty.empty());
    ASSERT_EQ(bay.Drives[2].Unreadable.size(), 1u);  // one bad sector inside the outer-area scan
    EXPECT_LT(bay.Drives[2].Unreadable[0], 292968u);
    EXPECT_TRUE(bay.Drives[2].Faulty.empty());
}

}  // namespace
