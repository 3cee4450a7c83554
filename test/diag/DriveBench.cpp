/*
 * Builds the bench the drive tests run on: a one-drive bay written as TOML, a simulated PC that
 * writes its drive trace into a scratch directory, and a CZelk given sector buffers, four result
 * records and the drive's size and family. Commands reads the trace file from the start on every
 * call and turns each command line into a TraceCommand, so a test can count everything issued so
 * far or slice off what came after an earlier count. Marks reads attributes back from the
 * simulated screen.
 */
#include "diag/DriveBench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace scantest {

namespace {

// The register fields of a trace line, two hex digits each.
const std::pair<const char*, uint8_t TraceCommand::*> RegisterFields[] = {
    {"cmd", &TraceCommand::Cmd}, {"fea", &TraceCommand::Fea}, {"cnt", &TraceCommand::Cnt},
    {"sn", &TraceCommand::Sn},   {"cl", &TraceCommand::Cl},   {"ch", &TraceCommand::Ch},
    {"dh", &TraceCommand::Dh},   {"st", &TraceCommand::St},   {"err", &TraceCommand::Err},
};

}  // namespace

// `extra` is written verbatim on its own line, so a caller can add keys such as "unreadable" or
// "reject"; the serial and the zero timing are the same for every bench.
std::string DriveToml(int slot, uint32_t sectors, const std::string& extra, const char* model) {
    std::ostringstream toml;
    toml << "[[drive]]\nslot = " << slot << "\nmodel = \"" << model << "\"\nserial = \"BENCH0001\"\n"
         << "sectors = " << sectors << "\ntiming = \"zero\"\n"
         << extra << "\n";
    return toml.str();
}

// dir_ is declared before pc_, so the scratch directory exists when the trace path is taken.
// DriveResults points into records_, so that vector must never be resized afterwards. A failed
// AllocBuffers is only recorded as a test failure, and construction goes on.
DriveBench::DriveBench(const std::string& bayToml, uint32_t sectors, uint16_t family) : records_(4) {
    pc_ = std::make_unique<simtest::SimFixture>(bayToml, dir_.File("trace"));
    zelk_ = std::make_unique<CZelk>();
    EXPECT_TRUE(zelk_->AllocBuffers(65536, 32768));
    zelk_->DriveResults = records_.data();
    zelk_->LbaSectors = sectors;
    zelk_->FamilyCode = family;
}

// Both ends are inclusive, so columns 15..65 give a string of 51 characters.
std::string DriveBench::Marks(int row, uint8_t attr, int fromColumn, int toColumn) {
    std::string marks;
    for (int column = fromColumn; column <= toColumn; ++column)
        marks += AttrAt(column, row) == attr ? '#' : '.';
    return marks;
}

// Only lines that contain " cmd=" count. Tokens without '=' and unknown keys are skipped. A field
// that is absent keeps its default, such as Slot -1. Slot and xfer are decimal and the register
// fields hex; a value that is not a number makes stoi/stoul throw.
std::vector<TraceCommand> DriveBench::Commands() const {
    std::vector<TraceCommand> commands;
    std::ifstream in(dir_.File("trace"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" cmd=") == std::string::npos) continue;
        TraceCommand c;
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            const auto eq = field.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            if (key == "slot") c.Slot = std::stoi(value);
            if (key == "xfer") c.Xfer = static_cast<uint32_t>(std::stoul(value));
            // Each key is compared against every name in RegisterFields and stored through the
            // matching pointer to member.
            for (const auto& [name, member] : RegisterFields)
                if (key == name) c.*member = static_cast<uint8_t>(std::stoul(value, nullptr, 16));
        }
        commands.push_back(c);
    }
    return commands;
}

// Parses the whole trace again and keeps only the commands with this opcode, in order.
std::vector<TraceCommand> DriveBench::Commands(uint8_t opcode) const {
    std::vector<TraceCommand> selected;
    for (const TraceCommand& c : Commands())
        if (c.Cmd == opcode) selected.push_back(c);
    return selected;
}

}  // namespace scantest
