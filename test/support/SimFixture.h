// A simulated PC for one test: built from a bay TOML string, installed as the machine the system
// talks to for the fixture's lifetime. Tests never wait on the wall clock: the pace is always
// "instant", and the real-time clock starts at FixedClock unless the bay sets `clock`, so screens
// and log records are the same on every run. A program that waits for a key when the script has
// none left fails the test (and gets Esc) instead of ending the process.
//
//   simtest::SimFixture pc(R"([[drive]]
//   slot = 0
//   model = "TALVERO ..."
//   sectors = 1000
//   timing = "zero")");
//   pc.Keys({platform::keys::Enter});
//   pc.Type("y");
//   ... run the code under test ...
//   EXPECT_EQ(pc.Row(1), "...");
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"
#include "platform/sim/StateStore.h"

namespace simtest {

inline constexpr const char* FixedClock = "2026-12-12 09:30:00";

// A bay from TOML, pace forced to instant and the clock fixed as above; a bad bay fails the test
// (with the error's one line) and gives an empty bay.
sim::BayConfig BayFromToml(const std::string& toml, const std::string& folder = {});

// The bay's state directory opened for a run (null without one); a failure fails the test.
std::unique_ptr<sim::StateStore> OpenStore(const sim::BayConfig& bay);
// `zelkbay dump` of the bay; a file that cannot be read fails the test.
std::string DumpJson(const sim::BayConfig& bay);

// A simulated PC whose state directory (if the bay names one) is open and locked for its lifetime.
class SimFixture {
public:
    explicit SimFixture(const std::string& bayToml = {}, const std::string& tracePath = {});
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    sim::SimPc& Pc() { return *pc_; }
    const sim::BayConfig& Bay() const { return bay_; }
    uint64_t NowUs() { return pc_->Clock().NowUs(); }

    // Key script: keys in the order the program will read them.
    void Keys(std::initializer_list<platform::KeyEvent> keys);
    void Type(std::string_view text);  // each character as typed on a US keyboard
    // How often the program waited for a key the script did not have.
    int Starved() const { return starved_; }

    // The screen: row 1..25 as CP437 bytes without trailing blanks, all rows, attributes of a row.
    std::string Row(int row) const;
    std::vector<std::string> Rows() const;
    std::string Attrs(int row) const;

private:
    sim::BayConfig bay_;
    std::unique_ptr<sim::SimPc> pc_;
    int starved_ = 0;
};

// A new empty directory for one test (state directories, trace files), removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace simtest
