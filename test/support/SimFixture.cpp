/*
 * Builds each test's simulated PC. The bay text is loaded with instant pace and a fixed clock, the
 * bay's state directory is opened, and a sim::SimPc is made from both and installed. Key scripts
 * and screen reads go straight to that PC. A keyboard-starved callback turns a missing key into a
 * test failure plus Esc. ScratchDir gives each test its own temporary directory.
 */
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/sim/ScreenDump.h"

namespace simtest {

namespace {
// A program that keeps asking after this many missing keys is looping on Esc: stop the binary
// rather than hang the test run.
constexpr int StarvedLimit = 1000;
}  // namespace

sim::BayConfig BayFromToml(const std::string& toml, const std::string& folder) {
    sim::BayConfig bay;
    sim::BayError error;
    // On a load error the bay is reset to empty, but the pace and clock below are still applied.
    if (!sim::LoadBayText(toml, "test-bay.toml", folder, bay, error)) {
        ADD_FAILURE() << "bad test bay: " << error.Message();
        bay = {};
    }
    bay.Machine.PaceMode = sim::Pace::Instant;
    // The default clock is the same moment as FixedClock; a clock the bay sets itself is kept.
    if (!bay.Machine.Clock) bay.Machine.Clock = std::array<int, 6>{2026, 12, 12, 9, 30, 0};
    return bay;
}

// The bay's state directory opened for the fixture's run, as zelk opens it; a failure fails the test.
std::unique_ptr<sim::StateStore> OpenStore(const sim::BayConfig& bay) {
    // A bay without a state directory is not an error; the PC gets a null store.
    if (bay.Machine.StateDir.empty()) return nullptr;
    std::string error;
    std::unique_ptr<sim::StateStore> store = sim::StateStore::Open(bay, error);
    if (!store) ADD_FAILURE() << "state directory: " << error;
    return store;
}

std::string DumpJson(const sim::BayConfig& bay) {
    std::string json, error;
    if (!sim::DumpStateJson(bay, json, error)) ADD_FAILURE() << "dump: " << error;
    return json;
}

SimFixture::SimFixture(const std::string& bayToml, const std::string& tracePath)
    : bay_(BayFromToml(bayToml)), pc_(std::make_unique<sim::SimPc>(bay_, tracePath, OpenStore(bay_))) {
    // Only the first starvation adds a failure. Each call returns Esc so the program can back out,
    // and the process aborts once the count reaches StarvedLimit.
    pc_->OnKeyboardStarved([this] {
        ++starved_;
        if (starved_ == 1) ADD_FAILURE() << "the program waited for a key, but the key script has none left";
        if (starved_ >= StarvedLimit) {
            std::fprintf(stderr, "the program keeps waiting for keys the script does not have; stopping\n");
            std::abort();
        }
        return platform::keys::Esc;
    });
    pc_->Install();
}

SimFixture::~SimFixture() = default;

void SimFixture::Keys(std::initializer_list<platform::KeyEvent> keys) {
    for (platform::KeyEvent key : keys) pc_->PushKey(key);
}

void SimFixture::Type(std::string_view text) {
    for (char c : text) pc_->PushKey(platform::keys::FromChar(c));
}

// Rows are numbered from 1, so row 1 is index 0.
std::string SimFixture::Row(int row) const { return sim::ScreenRows(pc_->Screen())[row - 1]; }
std::vector<std::string> SimFixture::Rows() const { return sim::ScreenRows(pc_->Screen()); }
std::string SimFixture::Attrs(int row) const { return sim::AttrRow(pc_->Screen(), row); }

ScratchDir::ScratchDir() {
    // Several test binaries (other builds, parallel ctest) share the temp dir: a random name.
    std::random_device random;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test, the name falls back to 'test'.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterized test names contain '/', which would otherwise add a directory level.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("zelk-" + name + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    path_ = dir.string();
}

ScratchDir::~ScratchDir() {
    // Removal errors are ignored, so the destructor cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace simtest
