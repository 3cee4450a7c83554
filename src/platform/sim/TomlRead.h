// Checked reading of a parsed TOML table for the simulated PC's loaders: each helper either returns
// the value or stops the load at the offending node's position. The exception behind FailAt never
// leaves ParseToml.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "platform/sim/TomlInput.h"

namespace sim::tomlread {

struct Stop {
    int Line, Column;
    std::string Problem;
};

[[noreturn]] inline void FailAt(const toml::source_region& where, std::string problem) {
    throw Stop{static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), std::move(problem)};
}

// Checks `text` (CheckTomlText), parses it and hands the root table to `read`; false with `error`
// for the first problem found. `name` stands for the file in messages.
bool ParseToml(std::string_view text, const std::string& name,
               const std::function<void(const toml::table&)>& read, FileError& error);

// The entries of a table in the order they appear in the file (toml++ keeps them sorted by name).
std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table);

int64_t Integer(const toml::node& node, std::string_view key, int64_t lo, int64_t hi);
const std::string& String(const toml::node& node, std::string_view key);
const toml::array& Array(const toml::node& node, std::string_view key, std::string_view of);
const toml::table& Table(const toml::node& node, std::string_view key);

// Checks one table's keys against the keys it may hold, in the file's order; `handle` takes each.
template <typename Handle>
void Keys(const toml::table& table, std::string_view where, std::initializer_list<std::string_view> allowed,
          std::initializer_list<std::string_view> required, Handle handle) {
    for (auto [key, node] : InFileOrder(table)) {
        if (std::find(allowed.begin(), allowed.end(), key->str()) == allowed.end())
            FailAt(key->source(), "unknown key " + Quoted(key->str()) + " in " + std::string(where));
        handle(key->str(), *node);
    }
    for (std::string_view key : required)
        if (!table.contains(key))
            FailAt(table.source(), std::string(where) + " lacks the required key " + Quoted(key));
}

}  // namespace sim::tomlread
