// Bay files: reading and checking them with toml++. Every problem becomes one BayError that names
// the position of the offending node (a key, a value, a table header); the first problem found
// stops the load.
#include "platform/sim/Bay.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/sim/TomlRead.h"

namespace sim {

namespace {

constexpr int64_t MaxSectors = 268435455;  // 28-bit LBA
constexpr size_t MaxAttributes = 30;       // entries of the SMART data sector
constexpr size_t MaxLogEntries = 255;      // the page's entry count is one byte
// The largest value 48 bits hold, the width of an attribute's raw field.
constexpr int64_t MaxRaw48 = (int64_t{1} << 48) - 1;

using namespace tomlread;

// An identity string: printable ASCII of at most `limit` characters.
std::string IdentityText(const toml::node& node, std::string_view key, size_t limit) {
    // The length is tested before the characters, so an over-long string reports its length first;
    // any byte below 20h or above 7Eh, tabs included, is refused.
    const std::string& s = String(node, key);
    if (s.size() > limit)
        FailAt(node.source(), Quoted(key) + " must be at most " + std::to_string(limit) + " characters");
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) FailAt(node.source(), Quoted(key) + " must be printable ASCII");
    return s;
}

// One of a few words; returns its index.
size_t Choice(const toml::node& node, std::string_view key, std::initializer_list<std::string_view> words) {
    const std::string& s = String(node, key);
    size_t index = 0;
    std::string listed;
    // The loop also builds the error text: separators run "", ", ", then " or " before the last
    // word, so {"ok", "exceeded", "unsupported"} reads "ok", "exceeded" or "unsupported". The
    // returned index follows the list order, which callers cast to an enum or compare with 1.
    for (std::string_view w : words) {
        if (s == w) return index;
        listed += (index == 0 ? "" : index + 1 == words.size() ? " or " : ", ") + Quoted(w);
        ++index;
    }
    // Reached only when no word matched; FailAt ends the load here, so the function needs no
    // return after it.
    FailAt(node.source(), Quoted(key) + " must be " + listed);
}

// Reads an array of exactly N integers, each 0 to 255; used for the 3-byte sense location and the
// 5-byte access key.
template <size_t N>
std::array<uint8_t, N> Bytes(const toml::node& node, std::string_view key) {
    const toml::array& array = Array(node, key, "integers");
    if (array.size() != N) FailAt(node.source(), Quoted(key) + " must hold " + std::to_string(N) + " bytes");
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(Integer(array[i], key, 0, 255));
    return bytes;
}

// Exactly two hex digits of either case give 0..255, e.g. "B0" gives 176 and "d8" gives 216; any
// other length or character gives -1.
int HexByte(std::string_view s) {
    if (s.size() != 2) return -1;
    int v = 0;
    for (char c : s) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= c - '0';
        else if (c >= 'A' && c <= 'F')
            v |= c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v |= c - 'a' + 10;
        else
            return -1;
    }
    return v;
}

std::vector<CommandRef> Commands(const toml::node& node, std::string_view key) {
    std::vector<CommandRef> commands;
    for (const toml::node& entry : Array(node, key, "strings")) {
        const std::string& s = String(entry, key);
        // Without a slash the whole string is the opcode and the subcommand stays -1, meaning
        // every use of that opcode; "B0/D8" gives opcode B0h with subcommand D8h. "B0/" and
        // "B0/D8/01" fail because the part after the first slash is not exactly two hex digits.
        const size_t slash = s.find('/');
        const int opcode = HexByte(std::string_view(s).substr(0, slash));
        const int sub = slash == std::string::npos ? -1 : HexByte(std::string_view(s).substr(slash + 1));
        if (opcode < 0 || (slash != std::string::npos && sub < 0))
            FailAt(entry.source(), Quoted(key) +
                                       " entries must be an opcode such as \"70\" or a command with its "
                                       "subcommand such as \"B0/D8\"");
        commands.push_back({static_cast<uint8_t>(opcode), sub});
    }
    return commands;
}

// Gregorian rule: 2000 is a leap year, 2100 would not be.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12 or the table index runs out of range; CheckedClock tests the month before
    // calling this.
    return m == 2 && IsLeap(y) ? 29 : Days[m - 1];
}

constexpr int MinYear = 1980, MaxYear = 2099;  // what DOS dates and the RTC's BCD century hold

std::array<int, 6> CheckedClock(const toml::node& node, std::array<int, 6> c) {
    // The && chain stops at its first false test, so DaysIn is reached only with year and month
    // already in range; 2001-02-29 fails because DaysIn(2001, 2) is 28, while 2000-02-29 passes.
    const bool ok = c[0] >= MinYear && c[0] <= MaxYear && c[1] >= 1 && c[1] <= 12 && c[2] >= 1 &&
                    c[2] <= DaysIn(c[0], c[1]) && c[3] >= 0 && c[3] <= 23 && c[4] >= 0 && c[4] <= 59 &&
                    c[5] >= 0 && c[5] <= 59;
    if (!ok)
        FailAt(node.source(),
               "\"clock\" must be a date and time from 1980-01-01 00:00:00 to 2099-12-31 23:59:59");
    return c;
}

// Accepts either a TOML date-time value or a string; both paths end in the same range check.
std::array<int, 6> Clock(const toml::node& node) {
    if (const auto* dt = node.as_date_time()) {
        const toml::date_time& v = dt->get();
        if (v.offset) FailAt(node.source(), "\"clock\" is local time: leave out the time zone offset");
        return CheckedClock(
            node, {v.date.year, v.date.month, v.date.day, v.time.hour, v.time.minute, v.time.second});
    }
    if (!node.is_string()) FailAt(node.source(), "\"clock\" must be a string \"YYYY-MM-DD HH:MM:SS\"");
    const std::string& s = node.as_string()->get();
    std::array<int, 6> c{};
    static constexpr char Pattern[] = "dddd-dd-dd dd:dd:dd";
    // The length must be 19, the pattern's size less its terminating NUL; each character is then
    // matched against the pattern, with 'T' allowed in place of the space at index 10.
    bool ok = s.size() == sizeof Pattern - 1;
    for (size_t i = 0; ok && i < s.size(); ++i)
        ok = Pattern[i] == 'd' ? (s[i] >= '0' && s[i] <= '9')
                               : (s[i] == Pattern[i] || (i == 10 && s[i] == 'T'));
    if (!ok) FailAt(node.source(), "\"clock\" must be a date and time \"YYYY-MM-DD HH:MM:SS\"");
    // Offsets and widths of the six fields: "2001-09-30 14:05:07" yields {2001, 9, 30, 14, 5, 7}.
    // std::stoi cannot fail here because every slice was checked to be all digits.
    static constexpr int Start[] = {0, 5, 8, 11, 14, 17}, Len[] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) c[i] = std::stoi(s.substr(Start[i], Len[i]));
    return CheckedClock(node, c);
}

void Dos(const toml::node& node, MachineConfig& machine) {
    const std::string& s = String(node, "dos");
    const size_t dot = s.find('.');
    // The major part has one or two digits and the minor exactly two: "6.20" has dot 1 and size 4
    // = dot + 3, giving DosMajor 6 and DosMinor 20; "6.2", "622" and "100.00" fail.
    bool ok = dot != std::string::npos && dot >= 1 && dot <= 2 && s.size() == dot + 3;
    for (size_t i = 0; ok && i < s.size(); ++i) ok = i == dot || (s[i] >= '0' && s[i] <= '9');
    if (!ok)
        FailAt(node.source(),
               "\"dos\" must be a version \"major.minor\" with two minor digits, such as \"6.20\"");
    machine.DosMajor = static_cast<uint8_t>(std::stoi(s.substr(0, dot)));
    machine.DosMinor = static_cast<uint8_t>(std::stoi(s.substr(dot + 1)));
}

// A relative name is joined to the bay file's folder, so "state" beside /x/bay.toml becomes
// /x/state; with an empty folder, which LoadBayText allows, it stays relative to the working
// directory.
std::string StateDir(const toml::node& node, const std::string& folder) {
    const std::string& s = String(node, "state");
    if (s.empty()) FailAt(node.source(), "\"state\" must name a directory");
    // A NUL would end the name early, at another file than the one named.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) FailAt(node.source(), "\"state\" must not hold control characters");
    const std::filesystem::path state(s);
    if (state.is_absolute() || folder.empty()) return state.string();
    return (std::filesystem::path(folder) / state).string();
}

void Machine(const toml::node& node, const std::string& folder, MachineConfig& machine) {
    const auto* table = node.as_table();
    if (!table) FailAt(node.source(), "\"machine\" must be a table ([machine])");
    Keys(*table, "[machine]", {"pace", "clock", "dos", "windows", "video_mode", "state"}, {},
         [&](std::string_view key, const toml::node& v) {
             if (key == "pace")
                 machine.PaceMode =
                     Choice(v, key, {"realtime", "instant"}) == 0 ? Pace::Realtime : Pace::Instant;
             else if (key == "clock")
                 machine.Clock = Clock(v);
             else if (key == "dos")
                 Dos(v, machine);
             else if (key == "windows")
                 machine.Windows = static_cast<uint8_t>(Integer(v, key, 0, 255));
             else if (key == "video_mode")
                 machine.VideoMode = static_cast<uint8_t>(Integer(v, key, 0, 255));
             else if (key == "state")
                 machine.StateDir = StateDir(v, folder);
         });
}

std::vector<AttributeConfig> Attributes(const toml::node& node) {
    const toml::array& array = Array(node, "attributes", "tables");
    // A 31st table is reported at its own position, array[30], not at the array as a whole.
    if (array.size() > MaxAttributes)
        FailAt(array[MaxAttributes].source(), "\"attributes\" holds at most 30 tables");
    std::vector<AttributeConfig> attributes;
    for (const toml::node& entry : array) {
        AttributeConfig a;
        bool worstGiven = false;
        Keys(Table(entry, "attributes"), "an attributes table",
             {"id", "flags", "value", "worst", "raw", "threshold"}, {"id"},
             [&](std::string_view key, const toml::node& v) {
                 if (key == "id") {
                     a.Id = static_cast<uint8_t>(Integer(v, key, 1, 255));
                     // Compared only with attributes already pushed, so of two equal ids the
                     // second one is reported.
                     for (const AttributeConfig& other : attributes)
                         if (other.Id == a.Id)
                             FailAt(v.source(), "attribute id " + std::to_string(a.Id) + " is given twice");
                 } else if (key == "flags")
                     a.Flags = static_cast<uint16_t>(Integer(v, key, 0, 0xFFFF));
                 else if (key == "value")
                     a.Value = static_cast<uint8_t>(Integer(v, key, 0, 255));
                 else if (key == "worst")
                     a.Worst = static_cast<uint8_t>(Integer(v, key, 0, 255)), worstGiven = true;
                 else if (key == "raw")
                     a.Raw = static_cast<uint64_t>(Integer(v, key, 0, MaxRaw48));
                 else if (key == "threshold")
                     a.Threshold = static_cast<uint8_t>(Integer(v, key, 0, 255));
             });
        // Defaults are applied after Keys has seen the whole table, so key order inside it does
        // not matter: a table with only an id gets value 100 and worst 100, and value = 90 alone
        // gives worst 90.
        if (!Table(entry, "attributes").contains("value")) a.Value = 100;
        if (!worstGiven) a.Worst = a.Value;
        attributes.push_back(a);
    }
    return attributes;
}

// Serves both log31 and log32; name is the key itself, so messages name the right log.
std::vector<LogEntryConfig> LogEntries(const toml::node& node, std::string_view name) {
    const toml::array& array = Array(node, name, "tables");
    if (array.size() > MaxLogEntries)
        FailAt(array[MaxLogEntries].source(), Quoted(name) + " holds at most 255 entries");
    std::vector<LogEntryConfig> entries;
    for (const toml::node& entry : array) {
        LogEntryConfig e;
        Keys(Table(entry, name), "a " + std::string(name) + " entry",
             {"key", "asc", "ascq", "info", "sensor", "seconds"}, {"key", "asc", "ascq"},
             [&](std::string_view key, const toml::node& v) {
                 // key is limited to 0..15, a four-bit field; sensor accepts -32768..65535, so
                 // both signed and unsigned 16-bit readings fit.
                 if (key == "key")
                     e.Key = static_cast<uint8_t>(Integer(v, key, 0, 15));
                 else if (key == "asc")
                     e.Asc = static_cast<uint8_t>(Integer(v, key, 0, 255));
                 else if (key == "ascq")
                     e.Ascq = static_cast<uint8_t>(Integer(v, key, 0, 255));
                 else if (key == "info")
                     e.Info = static_cast<uint32_t>(Integer(v, key, 0, 0xFFFFFFFF));
                 else if (key == "sensor")
                     e.Sensor = static_cast<int32_t>(Integer(v, key, -32768, 65535));
                 else if (key == "seconds")
                     e.Seconds = static_cast<uint32_t>(Integer(v, key, 0, 0xFFFFFFFF));
             });
        entries.push_back(e);
    }
    return entries;
}

// An LBA named before the drive's size is known; checked once the whole table has been read.
struct PendingLba {
    // Points into the parsed TOML tree, which lives through the whole parse, so the node can be
    // read again for its value and position.
    const toml::node* Node;
    std::string Key;
};

// earlier and earlierLines run in parallel: earlierLines[i] is the header line of earlier[i], used
// only to name the drive a slot clashes with.
DriveConfig Drive(const toml::node& node, const std::vector<DriveConfig>& earlier,
                  const std::vector<int>& earlierLines) {
    const toml::table& table = Table(node, "drive");
    DriveConfig d;
    std::vector<PendingLba> lbas;
    // Checks each LBA against the largest possible sector now and records its node, so it can be
    // checked against this drive's own size once "sectors" has been read, wherever that key sits
    // in the table.
    auto lba = [&](const toml::node& v, std::string_view key) {
        const uint32_t value = static_cast<uint32_t>(Integer(v, key, 0, MaxSectors - 1));
        lbas.push_back({&v, std::string(key)});
        return value;
    };
    Keys(table, "[[drive]]",
         {"slot", "model", "serial", "firmware", "sectors", "smart", "attributes", "log31", "log32",
          "unreadable", "faulty", "reject", "buffer", "log_readback", "sense_location", "hang",
          "hang_seconds", "access_key", "timing"},
         {"slot", "model", "sectors"}, [&](std::string_view key, const toml::node& v) {
             if (key == "slot") {
                 // Slot 0..3 becomes channel slot / 2 and device slot % 2 in SimIde.
                 d.Slot = static_cast<int>(Integer(v, key, 0, 3));
                 for (size_t i = 0; i < earlier.size(); ++i)
                     if (earlier[i].Slot == d.Slot)
                         FailAt(v.source(), "slot " + std::to_string(d.Slot) +
                                                " already has the drive of line " +
                                                std::to_string(earlierLines[i]));
             } else if (key == "model")
                 d.Model = IdentityText(v, key, 40);
             else if (key == "serial")
                 d.Serial = IdentityText(v, key, 20);
             else if (key == "firmware")
                 d.Firmware = IdentityText(v, key, 8);
             else if (key == "sectors")
                 d.Sectors = static_cast<uint32_t>(Integer(v, key, 1, MaxSectors));
             else if (key == "smart")
                 d.Smart = static_cast<SmartMode>(Choice(v, key, {"ok", "exceeded", "unsupported"}));
             else if (key == "attributes")
                 d.Attributes = Attributes(v);
             else if (key == "log31")
                 d.Log31 = LogEntries(v, key);
             else if (key == "log32")
                 d.Log32 = LogEntries(v, key);
             else if (key == "unreadable") {
                 for (const toml::node& e : Array(v, key, "integers")) d.Unreadable.push_back(lba(e, key));
             } else if (key == "faulty") {
                 for (const toml::node& e : Array(v, key, "tables")) {
                     FaultyConfig f;
                     // All three keys are both allowed and required, so a faulty entry cannot
                     // leave any of them at its default.
                     Keys(Table(e, key), "a faulty entry", {"lba", "key", "asc"}, {"lba", "key", "asc"},
                          [&](std::string_view k, const toml::node& fv) {
                              if (k == "lba")
                                  f.Lba = lba(fv, k);
                              else if (k == "key")
                                  f.Key = static_cast<uint8_t>(Integer(fv, k, 0, 15));
                              else if (k == "asc")
                                  f.Asc = static_cast<uint8_t>(Integer(fv, k, 0, 255));
                          });
                     d.Faulty.push_back(f);
                 }
             } else if (key == "reject")
                 d.Reject = Commands(v, key);
             else if (key == "hang")
                 d.Hang = Commands(v, key);
             else if (key == "hang_seconds")
                 d.HangSeconds = static_cast<uint32_t>(Integer(v, key, 0, 86400));
             else if (key == "buffer")
                 d.BufferShifted = Choice(v, key, {"ok", "shifted"}) == 1;
             else if (key == "log_readback")
                 d.LogReadbackCorrupt = Choice(v, key, {"ok", "corrupt"}) == 1;
             else if (key == "sense_location")
                 d.SenseLocation = Bytes<3>(v, key);
             else if (key == "access_key")
                 d.AccessKey = Bytes<5>(v, key);
             else if (key == "timing")
                 d.ZeroTiming = Choice(v, key, {"realistic", "zero"}) == 1;
         });
    // An LBA must lie below Sectors: with sectors = 12500000, unreadable = [123456] passes and
    // 12500000 fails. "sectors" is required, so d.Sectors is at least 1 here.
    for (const PendingLba& p : lbas)
        if (p.Node->as_integer()->get() >= d.Sectors)
            FailAt(p.Node->source(), Quoted(p.Key) + " LBA " + std::to_string(p.Node->as_integer()->get()) +
                                         " lies beyond the drive's " + std::to_string(d.Sectors) +
                                         " sectors");
    return d;
}

// Drives are parsed in file order, each checked against those before it; driveLines grows only
// after each Drive call, so its indexes stay aligned with bay.Drives.
void Bay(const toml::table& root, const std::string& folder, BayConfig& bay) {
    std::vector<int> driveLines;
    Keys(root, "the bay file", {"machine", "drive"}, {}, [&](std::string_view key, const toml::node& v) {
        if (key == "machine") {
            Machine(v, folder, bay.Machine);
            return;
        }
        const auto* drives = v.as_array();
        if (!drives) FailAt(v.source(), "\"drive\" must be an array of tables ([[drive]])");
        for (const toml::node& d : *drives) {
            bay.Drives.push_back(Drive(d, bay.Drives, driveLines));
            driveLines.push_back(static_cast<int>(d.source().begin.line));
        }
    });
    // A state directory keeps each drive's contents by model, serial and size: two drives alike in
    // all three would write over each other's.
    if (bay.Machine.StateDir.empty()) return;
    // Each pair is compared once (j < i), and the later drive of a clashing pair is the one
    // reported, at its header line.
    for (size_t i = 0; i < bay.Drives.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const DriveConfig &a = bay.Drives[j], &b = bay.Drives[i];
            if (a.Model == b.Model && a.Serial == b.Serial && a.Sectors == b.Sectors)
                throw Stop{driveLines[i], 1,
                           "the drive of line " + std::to_string(driveLines[j]) +
                               " has the same model, serial and sectors: give each drive its own serial, so "
                               "that the state directory keeps them apart"};
        }
}

}  // namespace

// Parses into a local BayConfig and moves it into bay only on success, so a failed load leaves bay
// as it was.
bool LoadBayText(const std::string& text, const std::string& name, const std::string& folder, BayConfig& bay,
                 BayError& error) {
    BayConfig parsed;
    parsed.Source = name;
    if (!tomlread::ParseToml(
            text, name, [&](const toml::table& root) { Bay(root, folder, parsed); }, error))
        return false;
    bay = std::move(parsed);
    return true;
}

bool LoadBayFile(const std::string& path, BayConfig& bay, BayError& error) {
    std::string text;
    if (!ReadTomlFile(path, MaxBayFileBytes, true, text, error)) return false;
    // A bare name such as "bay.toml" has an empty parent path, so "." is used instead and a
    // relative state directory still gets joined to a folder.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    return LoadBayText(text, path, folder, bay, error);
}

const std::string& DefaultBayText() {
    // Slot 0: a healthy supported drive of about 10 GB; slot 1: another supplier's drive; slot 2: a
    // supported drive with one unreadable sector inside the outer-area scan (the first 150 MB);
    // slot 3: empty. No state directory: nothing written to the drives outlives the run.
    static const std::string text =
        R"(# ZELK built-in bay: what zelk runs on when neither ZELK_BAY nor ZELK_BUS is set.
[machine]
pace = "realtime"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
serial = "      TV0A12345678"
firmware = "TA2.01"
sectors = 20000000

[[drive]]
slot = 1
model = "ORBICON OD-2100AT"
serial = "OB9920441"
firmware = "1.04"
sectors = 8400000

[[drive]]
slot = 2
model = "TALVERO TS30064AY"
serial = "      TV0B87654321"
firmware = "TB1.10"
sectors = 12500000
unreadable = [123456]
)";
    // The function-local static is built on the first call, and the returned reference stays valid
    // for the rest of the program.
    return text;
}

}  // namespace sim
