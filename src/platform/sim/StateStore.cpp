#include "platform/sim/StateStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace sim {

namespace {

constexpr char LockName[] = "zelk.lock";
constexpr char ProbePrefix[] = ".zelk-probe.";

std::string TemporaryPrefix(const ide::DriveIdentity& identity) {
    return "." + ide::StateFileName(identity) + ".";
}

std::string Reason(int e) { return std::strerror(e); }

ide::DriveIdentity IdentityOf(const DriveConfig& drive) { return {drive.Model, drive.Serial, drive.Sectors}; }

// What `drive` keeps in `dir`: its own file, else an earlier-layout file that names it (`legacy` gets
// that file's path), else nothing. False with `error` for a file that exists and cannot be read.
bool LoadKept(const std::string& dir, const DriveConfig& drive, ide::DriveState& state, std::string& legacy,
              std::string& error) {
    const ide::DriveIdentity identity = IdentityOf(drive);
    const auto read = [&](const std::string& path, bool& missing, ide::DriveIdentity& found) {
        std::string text;
        FileError fileError;
        bool ok = ReadTomlFile(path, SIZE_MAX, false, text, fileError, &missing) &&
                  ide::ParseDriveState(text, path, found, state, fileError);
        if (!ok && !missing) error = fileError.Message();
        return ok;
    };
    state = {};
    legacy.clear();
    bool missing = false;
    ide::DriveIdentity found;
    const std::string own = dir + "/" + ide::StateFileName(identity);
    if (read(own, missing, found)) {
        if (found == identity) return true;
        state = {};
        error = FileError{own, 0, 0,
                          "the file holds another drive's state (" + Quoted(found.Model) + ", serial " +
                              Quoted(found.Serial) + ", " + std::to_string(found.Sectors) + " sectors)"}
                    .Message();
        return false;
    }
    if (!missing) return false;
    std::vector<int> slots = {drive.Slot};
    for (int slot = 0; slot < 4; ++slot)
        if (slot != drive.Slot) slots.push_back(slot);
    for (int slot : slots) {
        const std::string path = dir + "/" + ide::SlotFileName(slot);
        if (read(path, missing, found)) {
            if (found == identity) {
                legacy = path;
                return true;
            }
            state = {};
        } else if (!missing) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether `name` is what mkostemp makes of `prefix` + "XXXXXX".
bool IsTemporaryOf(std::string_view name, std::string_view prefix) {
    constexpr size_t Random = 6;
    if (name.size() != prefix.size() + Random || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Removes the temporary files that runs killed in the middle of a save (or of the start's probe)
// left in the directory: as large as a drive's file, and nobody else would ever remove them.
void RemoveStaleTemporaries(const std::string& dir, int dirFd, const BayConfig& bay) {
    std::vector<std::string> prefixes = {ProbePrefix};
    for (const DriveConfig& drive : bay.Drives) prefixes.push_back(TemporaryPrefix(IdentityOf(drive)));
    std::error_code ec;
    bool removed = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : prefixes)
            if (IsTemporaryOf(name, prefix) && unlinkat(dirFd, name.c_str(), 0) == 0) removed = true;
    }
    if (removed) fsync(dirFd);
}

// The process id a lock file names, or empty.
std::string Holder(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string pid;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
    return pid;
}

}  // namespace

std::unique_ptr<StateStore> StateStore::Open(const BayConfig& bay, std::string& error) {
    const std::string& dir = bay.Machine.StateDir;
    const std::string where =
        "zelk: the state directory " + Printable(dir, 1000) + " of the bay " + Printable(bay.Source, 1000);
    const auto fail = [&](const std::string& problem) {
        error = where + " " + problem;
        return nullptr;
    };
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
        const int e = errno;
        if (e != ENOENT) return fail("cannot be used: " + Reason(e));
        if (lstat(dir.c_str(), &st) == 0) return fail("is a symbolic link to nothing");
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail("cannot be made: " + ec.message());
    }
    std::unique_ptr<StateStore> store(new StateStore);
    store->dir_ = dir;
    store->dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (store->dirFd_ < 0)
        return fail(errno == ENOTDIR ? "is not a directory" : "cannot be used: " + Reason(errno));
    store->lockFd_ = openat(store->dirFd_, LockName,
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (store->lockFd_ < 0) return fail("cannot be written: " + std::string(LockName) + ": " + Reason(errno));
    if (fstat(store->lockFd_, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("cannot be used: " + std::string(LockName) + " is not a regular file");
    // Refused at once rather than waited for: the holder may be an interactive run that lasts hours,
    // and a run that waits shows nothing meanwhile.
    if (flock(store->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return fail("cannot be locked: " + Reason(errno));
        const std::string pid = Holder(store->lockFd_);
        // Empty only in the moment between the holder's lock and its writing its id.
        return fail("is in use by " + (pid.empty() ? std::string("another process") : "process " + pid) +
                    " (another run on it); nothing was run");
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(store->lockFd_, 0) != 0 || pwrite(store->lockFd_, pid.data(), pid.size(), 0) < 0)
        return fail("cannot be written: " + std::string(LockName) + ": " + Reason(errno));
    // A file made and removed: a directory that takes no new files fails here, not at the first save.
    std::string probe = dir + "/" + ProbePrefix + "XXXXXX";
    const int probeFd = mkostemp(probe.data(), O_CLOEXEC);
    if (probeFd < 0) return fail("cannot be written: " + Reason(errno));
    close(probeFd);
    unlink(probe.c_str());
    // The lock makes this run the directory's only writer: what an interrupted one left is stale.
    RemoveStaleTemporaries(dir, store->dirFd_, bay);
    for (const DriveConfig& drive : bay.Drives) {
        std::string legacy;
        if (!LoadKept(dir, drive, store->initial_[drive.Slot], legacy, error)) return nullptr;
        if (!legacy.empty()) store->legacy_[drive.Slot] = legacy;
    }
    return store;
}

StateStore::~StateStore() {
    if (lockFd_ >= 0) close(lockFd_);  // releases the lock
    if (dirFd_ >= 0) close(dirFd_);
}

const ide::DriveState& StateStore::Initial(int slot) const {
    static const ide::DriveState empty;
    const auto found = initial_.find(slot);
    return found == initial_.end() ? empty : found->second;
}

bool StateStore::Save(const DriveConfig& drive, const ide::DriveState& state) {
    const ide::DriveIdentity identity = IdentityOf(drive);
    const std::string target = dir_ + "/" + ide::StateFileName(identity);
    std::string temporary = dir_ + "/" + TemporaryPrefix(identity) + "XXXXXX";
    const std::string text = ide::DriveStateText(identity, state);
    const auto fail = [&](int e) {
        failed_[drive.Slot] = "zelk: the state of drive " + std::to_string(drive.Slot) + " (" +
                              Quoted(drive.Model) + ") could not be saved to " + Printable(target, 1000) +
                              ": " + Reason(e);
        return false;
    };
    // mkostemp opens with O_CREAT|O_EXCL: a name planted in the directory, symbolic link or not, is
    // never opened.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    int e = errno;
    if (close(fd) != 0 && ok) ok = false, e = errno;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false, e = errno;
    if (!ok) {
        unlink(temporary.c_str());
        return fail(e);
    }
    if (fsync(dirFd_) != 0) return fail(errno);
    if (const auto old = legacy_.find(drive.Slot); old != legacy_.end()) {
        unlink(old->second.c_str());
        fsync(dirFd_);
        legacy_.erase(old);
    }
    failed_.erase(drive.Slot);
    return true;
}

std::string StateStore::Unsaved() const { return failed_.empty() ? std::string() : failed_.begin()->second; }

bool ReadKeptStates(const BayConfig& bay, std::vector<ide::DriveState>& states, std::string& error) {
    states.assign(bay.Drives.size(), {});
    if (bay.Machine.StateDir.empty()) return true;
    std::string legacy;
    for (size_t i = 0; i < bay.Drives.size(); ++i)
        if (!LoadKept(bay.Machine.StateDir, bay.Drives[i], states[i], legacy, error)) return false;
    return true;
}

}  // namespace sim
