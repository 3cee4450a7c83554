/*
 * Turns what init reads into decisions, with no system calls. Kernel command-line words become
 * BootOptions, and a partition's first sector is matched against the report volume's signature,
 * serial, label and FAT type. It also names the report file from the UTC time and builds the
 * unattended summary from the report's last line. The functions share no state; init passes
 * LastLine's result to UnattendedSummary.
 */
#include "boot/BootPlan.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

namespace boot {

namespace {

// Empty items are dropped, so "S,,C" gives two arguments and an empty list gives none, which
// leaves the run attended.
std::vector<std::string> SplitCommas(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// Reads four bytes least significant first; the top byte is widened before its shift so it cannot
// land in int's sign bit.
uint32_t Little32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The extended boot record of a FAT volume at `offset`: signature 29h, serial, label, type.
bool HasReportVolume(const uint8_t* sector, size_t offset) {
    const uint8_t kExtendedBootSignature = 0x29;
    // The label field is 11 space-padded bytes: copying the name over the spaces keeps the
    // padding, and the terminator at index 11 is never compared.
    char label[12] = "           ";
    std::memcpy(label, ReportLabel, std::strlen(ReportLabel));
    return sector[offset] == kExtendedBootSignature && Little32(sector + offset + 1) == ReportSerial &&
           std::memcmp(sector + offset + 5, label, 11) == 0 &&
           std::memcmp(sector + offset + 16, "FAT", 3) == 0;
}

}  // namespace

BootOptions ParseCommandLine(const std::string& commandLine) {
    BootOptions options;
    std::stringstream stream(commandLine);
    for (std::string word; stream >> word;) {
        // "zelk.bus=" is 9 characters, so an empty value keeps the default; a later word with the
        // same prefix replaces an earlier one.
        if (word.rfind("zelk.bus=", 0) == 0 && word.size() > 9) options.Bus = word.substr(9);
        if (word.rfind("zelk.args=", 0) == 0) options.Args = SplitCommas(word.substr(10));
    }
    return options;
}

bool IsReportPartition(const uint8_t* sector, size_t size) {
    const size_t kFat16Record = 0x26, kFat32Record = 0x42;
    // The 55h AAh signature and the 512-byte minimum are checked before either record offset is
    // read.
    if (size < 512 || sector[510] != 0x55 || sector[511] != 0xAA) return false;
    return HasReportVolume(sector, kFat16Record) || HasReportVolume(sector, kFat32Record);
}

std::string ReportFileName(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char name[40];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S.jsonl", &utc);
    return name;
}

std::string LastLine(const std::string& text) {
    const size_t end = text.rfind('\n');
    // Only text before the last newline counts: "a\nb" yields "a", since "b" is incomplete.
    if (end == std::string::npos || end == 0) return "";
    const size_t before = text.rfind('\n', end - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return text.substr(start, end - start);
}

std::vector<std::string> UnattendedSummary(int exitStatus, const std::string& lastReportLine) {
    std::vector<std::string> lines{"ZELK exit-code test of drive 0: exit status " +
                                   std::to_string(exitStatus)};
    // Parsing without exceptions yields a discarded value on bad input, which is_object rejects,
    // so an empty or cut-off line gives the no-code line.
    const nlohmann::json object = nlohmann::json::parse(lastReportLine, nullptr, false);
    if (!object.is_object() || !object.contains("test")) {
        lines.push_back("No test of drive 0 ended: no code.");
        return lines;
    }
    const nlohmann::json drive = object.value("drive", nlohmann::json::object());
    const nlohmann::json code = object.value("code", nlohmann::json());
    const nlohmann::json verdict = object.value("verdict", nlohmann::json());
    std::string line =
        "Drive 0: " + drive.value("model", std::string("?")) + ", " + object.value("test", std::string());
    // An abandoned test shows no code; the verdict is appended only when it is a string.
    if (object.value("abandoned", false))
        line += " abandoned";
    else if (code.is_object())
        line += " code " + code.value("text", std::string("?")) +
                (verdict.is_string() ? " " + verdict.get<std::string>() : "");
    else
        line += ": no code";
    lines.push_back(line);
    return lines;
}

}  // namespace boot
