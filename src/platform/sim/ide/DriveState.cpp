/*
 * Loads and saves a simulated drive's persistent state as TOML. ParseDriveState runs the checked
 * parse from TomlRead, and ReadState fills a fresh DriveIdentity and DriveState that replace the
 * caller's only once the whole file has been read. DriveStateText writes the same keys back, with
 * byte data as lower-case hex. DriveStateJson gives a short summary of the written LBAs and
 * test-log writes. StateFileName and SlotFileName name the file a state is kept under, one from
 * the drive's identity and one from its slot.
 */
#include "platform/sim/ide/DriveState.h"

#include <cstdio>
#include <sstream>

#include "platform/sim/TomlRead.h"

namespace sim::ide {

namespace {

// Two lower-case digits per byte, high nibble first: {0xAB, 0x01} gives "ab01". Unhex accepts
// either case, so what this writes reads back.
std::string Hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

using namespace tomlread;

constexpr int64_t MaxSectors = 268435455;  // 28-bit LBA

bool Unhex(std::string_view text, std::vector<uint8_t>& bytes) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Odd length fails. An empty string succeeds with zero bytes, which HexBytes then refuses.
    if (text.size() % 2) return false;
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Hex digits of exactly `size` bytes (0: any whole number of bytes, at least one).
std::vector<uint8_t> HexBytes(const toml::node& node, std::string_view key, size_t size) {
    // A size of 0 accepts any non-zero whole number of bytes. Every failure is reported at the
    // value node's position.
    std::vector<uint8_t> bytes;
    if (!Unhex(String(node, key), bytes) || bytes.empty() || (size && bytes.size() != size))
        FailAt(node.source(), Quoted(key) + (size ? " must be " + std::to_string(2 * size) + " hex digits"
                                                  : " must be hex digits, two a byte"));
    return bytes;
}

Sector SectorBytes(const toml::node& node) {
    // HexBytes has already refused any length but 512, so the copy writes a fixed 512 bytes.
    const std::vector<uint8_t> bytes = HexBytes(node, "data", 512);
    Sector sector;
    std::copy(bytes.begin(), bytes.end(), sector.begin());
    return sector;
}

std::string IdentityText(const toml::node& node, std::string_view key, size_t limit) {
    const std::string& s = String(node, key);
    // Only bytes 20h..7Eh are allowed, and the limit counts bytes. The callers' limits of 40 and
    // 20 match the IDENTIFY model and serial fields of 20 and 10 words.
    bool ok = s.size() <= limit;
    for (unsigned char c : s) ok = ok && c >= 0x20 && c <= 0x7E;
    if (!ok)
        FailAt(node.source(),
               Quoted(key) + " must be printable ASCII of at most " + std::to_string(limit) + " characters");
    return s;
}

// Every table of an array of tables, with its keys checked.
template <typename Handle>
void EachTable(const toml::node& node, std::string_view name, std::initializer_list<std::string_view> keys,
               Handle handle) {
    for (const toml::node& entry : Array(node, name, "tables")) {
        const toml::table& table = Table(entry, name);
        // The keys are passed as both allowed and required, so each entry holds exactly these
        // keys. That is why the handlers below dereference t.get() without checking it. The empty
        // callback is there because the values are read by name afterwards.
        Keys(table, "a " + std::string(name) + " entry", keys, keys,
             [](std::string_view, const toml::node&) {});
        handle(table);
    }
}

void ReadState(const toml::table& root, DriveIdentity& identity, DriveState& state) {
    // Collects every LBA node so that all of them can be checked against the sector count after
    // the whole table is read, since "sectors" may come later in the file.
    std::vector<const toml::node*> lbas;
    Keys(root, "the state file",
         {"model", "serial", "sectors", "written_lbas", "sector", "log_page", "reserved", "test_log"},
         {"model", "serial", "sectors"}, [&](std::string_view key, const toml::node& v) {
             if (key == "model") {
                 identity.Model = IdentityText(v, key, 40);
             } else if (key == "serial") {
                 identity.Serial = IdentityText(v, key, 20);
             } else if (key == "sectors") {
                 identity.Sectors = static_cast<uint32_t>(Integer(v, key, 1, MaxSectors));
             } else if (key == "written_lbas") {
                 for (const toml::node& lba : Array(v, key, "integers")) {
                     // Repeated LBAs are kept as listed.
                     state.WrittenLbas.push_back(static_cast<uint32_t>(Integer(lba, key, 0, MaxSectors - 1)));
                     lbas.push_back(&lba);
                 }
             } else if (key == "sector") {
                 EachTable(v, key, {"lba", "data"}, [&](const toml::table& t) {
                     const uint32_t lba =
                         static_cast<uint32_t>(Integer(*t.get("lba"), "lba", 0, MaxSectors - 1));
                     lbas.push_back(t.get("lba"));
                     // A repeated lba overwrites the earlier entry's data.
                     state.SectorData[lba] = SectorBytes(*t.get("data"));
                 });
             } else if (key == "log_page") {
                 EachTable(v, key, {"page", "data"}, [&](const toml::table& t) {
                     const auto page = static_cast<uint8_t>(Integer(*t.get("page"), "page", 0, 255));
                     state.LogPages[page] = HexBytes(*t.get("data"), "data", 0);
                 });
             } else if (key == "reserved") {
                 EachTable(v, key, {"key", "data"}, [&](const toml::table& t) {
                     const auto where = static_cast<uint32_t>(Integer(*t.get("key"), "key", 0, 0xFFFFFFFF));
                     state.ReservedSectors[where] = SectorBytes(*t.get("data"));
                 });
             } else if (key == "test_log") {
                 EachTable(v, key, {"where", "cl", "ch", "dh", "sc", "bytes"}, [&](const toml::table& t) {
                     TestLogWrite write;
                     const std::string& where = String(*t.get("where"), "where");
                     if (where != "reserved" && where != "page-a0")
                         FailAt(t.get("where")->source(), "\"where\" must be \"reserved\" or \"page-a0\"");
                     write.Reserved = where == "reserved";
                     write.Cl = static_cast<uint8_t>(Integer(*t.get("cl"), "cl", 0, 255));
                     write.Ch = static_cast<uint8_t>(Integer(*t.get("ch"), "ch", 0, 255));
                     write.Dh = static_cast<uint8_t>(Integer(*t.get("dh"), "dh", 0, 255));
                     write.Sc = static_cast<uint8_t>(Integer(*t.get("sc"), "sc", 0, 255));
                     write.Bytes = HexBytes(*t.get("bytes"), "bytes", 0);
                     state.TestLogs.push_back(std::move(write));
                 });
             }
         });
    // Runs after Keys has returned, so the required "sectors" is set, and as_integer() is non-null
    // because Integer accepted each node. With sectors = 1000, LBA 999 passes and 1000 fails.
    for (const toml::node* lba : lbas)
        if (lba->as_integer()->get() >= identity.Sectors)
            FailAt(lba->source(), "LBA " + std::to_string(lba->as_integer()->get()) +
                                      " lies beyond the drive's " + std::to_string(identity.Sectors) +
                                      " sectors");
}

}  // namespace

// Letters, digits and '-' are kept, a space becomes '_', and any other byte becomes %XX in
// upper-case hex. So "ST 1/2" gives "ST_1%2F2", and a '+' becomes %2B, which keeps the '+'
// separators unambiguous. The hex buffer holds "%XX" and its terminator.
std::string StateFileName(const DriveIdentity& identity) {
    const auto part = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '_';
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    };
    return part(identity.Model) + "+" + part(identity.Serial) + "+" + std::to_string(identity.Sectors) +
           ".toml";
}

std::string SlotFileName(int slot) { return "drive" + std::to_string(slot) + ".toml"; }

// Parsing into locals leaves the caller's identity and state untouched when the parse fails.
bool ParseDriveState(std::string_view text, const std::string& name, DriveIdentity& identity,
                     DriveState& state, FileError& error) {
    DriveIdentity readIdentity;
    DriveState read;
    if (!ParseToml(
            text, name, [&](const toml::table& root) { ReadState(root, readIdentity, read); }, error))
        return false;
    identity = std::move(readIdentity);
    state = std::move(read);
    return true;
}

// Writes every key ReadState reads, with LBAs and pages as integers and byte data as hex that
// Unhex reads back.
std::string DriveStateText(const DriveIdentity& identity, const DriveState& state) {
    toml::table t;
    t.insert("model", identity.Model);
    t.insert("serial", identity.Serial);
    t.insert("sectors", static_cast<int64_t>(identity.Sectors));
    toml::array lbas;
    for (uint32_t lba : state.WrittenLbas) lbas.push_back(static_cast<int64_t>(lba));
    t.insert("written_lbas", std::move(lbas));
    toml::array sectors;
    for (const auto& [lba, data] : state.SectorData)
        sectors.push_back(
            toml::table{{"lba", static_cast<int64_t>(lba)}, {"data", Hex(data.data(), data.size())}});
    t.insert("sector", std::move(sectors));
    toml::array pages;
    for (const auto& [page, data] : state.LogPages)
        pages.push_back(
            toml::table{{"page", static_cast<int64_t>(page)}, {"data", Hex(data.data(), data.size())}});
    t.insert("log_page", std::move(pages));
    toml::array reserved;
    for (const auto& [key, data] : state.ReservedSectors)
        reserved.push_back(
            toml::table{{"key", static_cast<int64_t>(key)}, {"data", Hex(data.data(), data.size())}});
    t.insert("reserved", std::move(reserved));
    toml::array logs;
    for (const TestLogWrite& write : state.TestLogs)
        logs.push_back(toml::table{{"where", write.Reserved ? "reserved" : "page-a0"},
                                   {"cl", write.Cl},
                                   {"ch", write.Ch},
                                   {"dh", write.Dh},
                                   {"sc", write.Sc},
                                   {"bytes", Hex(write.Bytes.data(), write.Bytes.size())}});
    t.insert("test_log", std::move(logs));
    std::ostringstream out;
    out << t << "\n";
    return out.str();
}

// Only the slot, the model (escaped by JsonString), the written LBAs and the test-log writes are
// included; the serial, sectors and sector data are left out.
std::string DriveStateJson(int slot, const DriveIdentity& identity, const DriveState& state) {
    std::ostringstream out;
    out << "{\"slot\": " << slot << ", \"model\": " << JsonString(identity.Model) << ", \"written_lbas\": [";
    // Separators go only between elements, so an empty list prints as [].
    for (size_t i = 0; i < state.WrittenLbas.size(); ++i) out << (i ? ", " : "") << state.WrittenLbas[i];
    out << "], \"test_logs\": [";
    for (size_t i = 0; i < state.TestLogs.size(); ++i) {
        const TestLogWrite& write = state.TestLogs[i];
        out << (i ? ", " : "") << "{\"where\": \"" << (write.Reserved ? "reserved" : "page-a0")
            << "\", \"cl\": " << int(write.Cl) << ", \"ch\": " << int(write.Ch)
            << ", \"dh\": " << int(write.Dh) << ", \"sc\": " << int(write.Sc) << ", \"bytes\": \""
            << Hex(write.Bytes.data(), write.Bytes.size()) << "\"}";
    }
    out << "]}";
    return out.str();
}

}  // namespace sim::ide
