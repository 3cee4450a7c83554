// A computer for opening SAT devices in tests: /dev, /sys and /proc as a tree of plain files and
// links in a folder of the test's own, device nodes answered from a table, and fake devices that
// answer the opening IDENTIFY DEVICE; no real device is ever opened.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sat/FakeSg.h"
#include "platform/sat/SatOpen.h"

namespace sattest {

// How a fake device answers when opened.
enum class Answers { Ata, Atapi, NoRight, Busy };

class FakeHost : public sat::DeviceHost {
public:
    explicit FakeHost(const std::string& root) : DeviceHost(root) {}

    std::map<std::string, Node> Nodes;      // device nodes (the tree holds plain files there)
    std::map<std::string, Answers> Answer;  // by the disk's block node; Ata when not named
    // IDENTIFY DEVICE data by the disk's block node; 5Ah bytes when not named.
    std::map<std::string, std::vector<uint8_t>> Identity;
    mutable std::vector<std::string> Opened;
    mutable int Commands = 0;

    Node Stat(const std::string& path) const override {
        const auto found = Nodes.find(path);
        return found != Nodes.end() ? found->second : DeviceHost::Stat(path);
    }
    bool HasRawIo() const override { return DeviceHost::HasRawIo(); }
    std::unique_ptr<sat::SgTransport> Open(const std::string& commandNode, const std::string& blockNode,
                                           int& error) const override {
        const auto found = Answer.find(blockNode);
        const Answers answers = found == Answer.end() ? Answers::Ata : found->second;
        if (answers == Answers::Busy) {
            error = EBUSY;
            return nullptr;
        }
        Opened.push_back(commandNode + "|" + blockNode);
        const auto identity = Identity.find(blockNode);
        return std::make_unique<Device>(
            answers, identity == Identity.end() ? std::vector<uint8_t>(512, 0x5A) : identity->second,
            Commands);
    }

private:
    class Device : public FakeSg {
    public:
        Device(Answers answers, std::vector<uint8_t> identity, int& commands) : commands_(commands) {
            sat::SgReply denied;
            denied.Errno = EPERM;
            if (answers == Answers::Atapi)
                Script.push_back({CheckCondition(Hex(measured::IdentifyAtapi)), {}});
            else if (answers == Answers::NoRight)
                Script.push_back({denied, {}});
            else
                Script.push_back({Success(), std::move(identity)});
        }
        void Start(const sat::SgRequest& request) override {
            ++commands_;
            FakeSg::Start(request);
        }

    private:
        int& commands_;
    };
};

// A fresh tree and host per test.
class DeviceTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In memory where there is a tmpfs: some 60 files and links per case.
        std::string dir =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zelk-sat-tree-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        root_ = std::filesystem::canonical(dir).string();
        host_ = std::make_unique<FakeHost>(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        std::ofstream(root_ + path) << text;
    }
    void Link(const std::string& path, const std::string& target) {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        std::filesystem::create_symlink(target, root_ + path);
    }
    void AddNode(const std::string& path, sat::DeviceHost::NodeKind kind, unsigned major, unsigned minor) {
        Write(path, "");
        host_->Nodes[path] = {kind, major, minor};
    }

    std::string root_;
    std::unique_ptr<FakeHost> host_;
};

}  // namespace sattest
