#include "report/Summary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace report {

namespace {

using Json = nlohmann::json;

// A member of an object, or null when there is none (a line written by hand may lack anything).
const Json& Member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::string Text(const Json& value, const char* otherwise = "-") {
    return value.is_string() ? value.get<std::string>() : otherwise;
}

// The least width of each column, so that a listing of one kind of line looks as one of another:
// a clock reading ("-" when a restoration read none), the position, the model and serial (as long
// as the listing's longest), the longest test name, a code, a verdict.
constexpr size_t kLeastWidths[] = {19, 0, 0, 0, 18, 6, 7};

std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The time of the test's log record, else the day and start of the test, else "-".
std::string When(const Json& object) {
    if (const Json& at = Member(Member(object, "record"), "logged_at"); at.is_string()) return Text(at);
    const Json& times = Member(object, "times");
    if (!times.is_object()) return "-";
    return Text(Member(times, "date")) + " " + Text(Member(times, "start"), "--:--:--");
}

std::string BadBlocks(const Json& blocks) {
    if (!blocks.is_array() || blocks.empty()) return "no bad blocks";
    std::string text = "bad blocks:";
    for (const Json& block : blocks) {
        const Json& lba = Member(block, "lba");
        text += " " + (lba.is_number_unsigned() ? std::to_string(lba.get<uint64_t>()) : std::string("?"));
        if (Member(block, "restored") == true) text += " (restored)";
    }
    return text;
}

}  // namespace

std::optional<std::vector<std::string>> SummaryCells(std::string_view jsonLine) {
    const Json object = Json::parse(jsonLine, nullptr, false);
    const Json& drive = Member(object, "drive");
    if (!Member(object, "report_format").is_number() || !drive.is_object()) return std::nullopt;
    const Json& position = Member(drive, "position");
    const std::string verdict =
        Member(object, "abandoned") == true ? "ABANDONED" : Text(Member(object, "verdict"));
    return std::vector<std::string>{
        When(object),
        "drive " + (position.is_number_integer() ? std::to_string(position.get<int>()) : "?"),
        Text(Member(drive, "model")),
        Text(Member(drive, "serial")),
        Text(Member(object, "test")),
        Text(Member(Member(object, "code"), "text")),
        verdict,
        BadBlocks(Member(object, "bad_blocks")),
    };
}

std::vector<std::string> SummaryLines(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths(std::begin(kLeastWidths), std::end(kLeastWidths));
    for (const auto& row : rows) {
        if (row.size() > widths.size()) widths.resize(row.size(), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            if (column > 0) line += "  ";
            line += column + 1 < row.size() ? Padded(row[column], widths[column]) : row[column];
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace report
