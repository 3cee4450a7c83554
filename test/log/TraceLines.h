// The drive trace of a test run, one parsed line per finished command.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tracetest {

struct Command {
    int Slot = -1;
    std::map<std::string, int> Field;  // cmd, fea, cnt, sn, cl, ch, dh, st, err, xfer
    int operator[](const std::string& name) const {
        auto it = Field.find(name);
        return it == Field.end() ? -1 : it->second;
    }
};

inline std::vector<Command> ReadTrace(const std::string& path) {
    std::vector<Command> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" cmd=") == std::string::npos) continue;
        Command c;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            if (key == "t") continue;
            if (key == "slot")
                c.Slot = std::stoi(value);
            else
                c.Field[key] = std::stoi(value, nullptr, key == "xfer" ? 10 : 16);
        }
        out.push_back(c);
    }
    return out;
}

// The opcodes in order, e.g. {0xC1, 0x64, 0xC2}.
inline std::vector<int> Opcodes(const std::vector<Command>& trace) {
    std::vector<int> ops;
    for (const auto& c : trace) ops.push_back(c["cmd"]);
    return ops;
}

}  // namespace tracetest
