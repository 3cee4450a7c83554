#include "platform/sim/ide/DriveState.h"

#include <toml++/toml.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim::ide {

namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

bool Unhex(std::string_view text, std::vector<uint8_t>& bytes) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2) return false;
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

bool ToSector(const std::vector<uint8_t>& bytes, Sector& sector) {
    if (bytes.size() != sector.size()) return false;
    std::copy(bytes.begin(), bytes.end(), sector.begin());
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

template <typename T>
T Int(const toml::node_view<const toml::node>& node, T fallback = 0) {
    return static_cast<T>(node.value_or<int64_t>(fallback));
}

}  // namespace

std::string StateFilePath(const std::string& stateDir, int slot) {
    return (std::filesystem::path(stateDir) / ("drive" + std::to_string(slot) + ".toml")).string();
}

bool LoadDriveState(const std::string& path, const DriveIdentity& identity, DriveState& state) {
    state = DriveState{};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error&) {
        return false;
    }
    const toml::table& t = table;
    if (t["model"].value_or(std::string()) != identity.Model ||
        t["serial"].value_or(std::string()) != identity.Serial ||
        Int<uint32_t>(t["sectors"]) != identity.Sectors)
        return false;
    DriveState loaded;
    std::vector<uint8_t> bytes;
    if (auto* lbas = t["written_lbas"].as_array())
        for (const auto& lba : *lbas)
            loaded.WrittenLbas.push_back(static_cast<uint32_t>(lba.value_or<int64_t>(0)));
    if (auto* sectors = t["sector"].as_array())
        for (const auto& node : *sectors) {
            const toml::table* s = node.as_table();
            Sector data;
            if (!s || !Unhex((*s)["data"].value_or(std::string_view()), bytes) || !ToSector(bytes, data))
                continue;
            loaded.SectorData[Int<uint32_t>((*s)["lba"])] = data;
        }
    if (auto* pages = t["log_page"].as_array())
        for (const auto& node : *pages) {
            const toml::table* p = node.as_table();
            if (!p || !Unhex((*p)["data"].value_or(std::string_view()), bytes)) continue;
            loaded.LogPages[Int<uint8_t>((*p)["page"])] = bytes;
        }
    if (auto* reserved = t["reserved"].as_array())
        for (const auto& node : *reserved) {
            const toml::table* r = node.as_table();
            Sector data;
            if (!r || !Unhex((*r)["data"].value_or(std::string_view()), bytes) || !ToSector(bytes, data))
                continue;
            loaded.ReservedSectors[Int<uint32_t>((*r)["key"])] = data;
        }
    if (auto* logs = t["test_log"].as_array())
        for (const auto& node : *logs) {
            const toml::table* l = node.as_table();
            TestLogWrite write;
            if (!l || !Unhex((*l)["bytes"].value_or(std::string_view()), write.Bytes)) continue;
            write.Reserved = (*l)["where"].value_or(std::string_view()) == "reserved";
            write.Cl = Int<uint8_t>((*l)["cl"]);
            write.Ch = Int<uint8_t>((*l)["ch"]);
            write.Dh = Int<uint8_t>((*l)["dh"]);
            write.Sc = Int<uint8_t>((*l)["sc"]);
            loaded.TestLogs.push_back(std::move(write));
        }
    state = std::move(loaded);
    return true;
}

bool SaveDriveState(const std::string& path, const DriveIdentity& identity, const DriveState& state) {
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

    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << t << "\n";
        if (!out) return false;
    }
    std::filesystem::rename(temporary, target, ec);
    return !ec;
}

std::string DriveStateJson(int slot, const DriveIdentity& identity, const DriveState& state) {
    std::ostringstream out;
    out << "{\"slot\": " << slot << ", \"model\": " << JsonString(identity.Model) << ", \"written_lbas\": [";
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
