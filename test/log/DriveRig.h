// One simulated drive bay with a CZelk over it, its sector buffers and four records, and the
// drive trace of everything the test sends.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/Zelk.h"
#include "log/TraceLines.h"
#include "support/SimFixture.h"

namespace tracetest {

// A bay with one drive of `model` on `slot` plus `extra` lines in its [[drive]] table.
inline std::string OneDrive(int slot, const std::string& model, const std::string& extra = {}) {
    return "[[drive]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model +
           "\"\nsectors = 1000000\ntiming = \"zero\"\n" + extra + "\n";
}

class DriveRig {
public:
    DriveRig(const std::string& bayToml, uint16_t family, const std::string& model = {})
        : pc_(bayToml, scratch_.File("trace")), records_(4) {
        zelk.AllocBuffers(65536, 32768);
        zelk.DriveResults = records_.data();
        zelk.FamilyCode = family;
        for (auto& r : records_) r.Kind = KindAbsent;
        for (const auto& d : pc_.Bay().Drives) {
            DriveResult& r = records_[d.Slot];
            r.Kind = KindSupported;
            std::strncpy(r.Model, (model.empty() ? d.Model : model).c_str(), 40);
        }
    }
    std::vector<Command> Trace() const { return ReadTrace(scratch_.File("trace")); }
    std::vector<int> Ops() const { return Opcodes(Trace()); }
    DriveResult& Record(int slot) { return records_[slot]; }

    CZelk zelk;

private:
    simtest::ScratchDir scratch_;
    simtest::SimFixture pc_;
    std::vector<DriveResult> records_;
};

}  // namespace tracetest
