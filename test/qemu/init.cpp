// /init of the QEMU check's initramfs: runs /zelk once on the guest's IDE ports and reports on the
// serial console, then powers the guest off. Built statically, like the zelk beside it.
//
// Kernel arguments of the form KEY=value arrive here as environment variables and are handed on
// to zelk as they are (ZELK_BUS=ports among them). Three are the init's own:
//   ZELK_ARGS=S,Q     zelk's arguments, separated by commas
//   ZELK_KEYS=0d1b    zelk's standard input, as hexadecimal bytes (keys as a terminal sends them)
//   ZELK_LIMIT=60     seconds before zelk is killed
//   ZELK_MODULES=a,b  kernel modules /modules/a.ko, /modules/b.ko to load first, in this order
//                     (to put a driver on the IDE controller)
//   ZELK_SCRIPT=name  instead of one zelk run, /bin/sh runs /scenarios/name.sh (within the limit)
//                     with the console as its output: scenarios that need the kernel's drivers,
//                     several runs or other programs in one boot
// Everything the run produced goes to the console between marker lines that the check parses:
//   ZELK-QEMU-STDOUT / -STDERR / -SCREEN / -IOPORTS (/proc/ioports) ... ZELK-QEMU-END, then
//   ZELK-QEMU-EXIT=<status> (or ZELK-QEMU-SIGNAL=<n>, ZELK-QEMU-TIMEOUT).
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kStdout[] = "/zelk.stdout";
const char kStderr[] = "/zelk.stderr";
const char kScreen[] = "/zelk.screen";
const char kKeys[] = "/zelk.keys";

std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) return;
}

// Copies a file to the console between "<marker>" and "ZELK-QEMU-END".
void Show(const char* marker, const char* path) {
    Say(marker);
    const int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            if (write(STDOUT_FILENO, buffer, static_cast<size_t>(n)) < 0) break;
        close(fd);
    }
    Say("ZELK-QEMU-END");
}

bool WriteKeys(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const int fd = open(kKeys, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

std::vector<std::string> SplitCommas(const std::string& list) {
    std::vector<std::string> items;
    for (size_t start = 0; !list.empty() && start <= list.size();) {
        const size_t comma = list.find(',', start);
        items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

void LoadModule(const std::string& name) {
    const std::string path = "/modules/" + name + ".ko";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || syscall(SYS_finit_module, fd, "", 0) != 0)
        Say("ZELK-QEMU-INIT: cannot load " + path + ": " + std::strerror(errno));
    if (fd >= 0) close(fd);
}

// Runs a scenario script, its output on the console, killed with its children at the limit.
void RunScript(const std::string& path, int limit) {
    Say("ZELK-QEMU-SCRIPT");
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        execl("/bin/sh", "sh", path.c_str(), static_cast<char*>(nullptr));
        std::perror("exec /bin/sh");
        _exit(127);
    }
    int status = 0;
    for (int waited = 0; child > 0 && waited < limit * 10; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            Say("ZELK-QEMU-SCRIPT-EXIT=" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128));
            return;
        }
        const timespec tenth{0, 100000000L};
        nanosleep(&tenth, nullptr);
    }
    if (child > 0) kill(-child, SIGKILL);
    Say("ZELK-QEMU-TIMEOUT");
}

[[noreturn]] void PowerOff() {
    sync();
    reboot(RB_POWER_OFF);
    for (;;) pause();
}

void Redirect(const char* path, int target, int flags) {
    const int fd = open(path, flags, 0644);
    if (fd >= 0 && fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

}  // namespace

int main() {
    mkdir("/dev", 0755);
    mkdir("/proc", 0555);
    mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
    mount("proc", "/proc", "proc", 0, nullptr);
    const int console = open("/dev/console", O_RDWR | O_NOCTTY);
    if (console >= 0) {
        dup2(console, STDOUT_FILENO);
        dup2(console, STDERR_FILENO);
        if (console > STDERR_FILENO) close(console);
    }

    for (const std::string& module : SplitCommas(Env("ZELK_MODULES"))) LoadModule(module);
    const std::string script = Env("ZELK_SCRIPT");
    if (!script.empty()) {
        mkdir("/tmp", 01777);
        mount("tmpfs", "/tmp", "tmpfs", 0, nullptr);
        mkdir("/sys", 0555);
        mount("sysfs", "/sys", "sysfs", 0, nullptr);
        RunScript("/scenarios/" + script + ".sh", std::atoi(Env("ZELK_LIMIT", "60").c_str()));
        PowerOff();
    }
    std::vector<std::string> args{"/zelk"};
    for (const std::string& arg : SplitCommas(Env("ZELK_ARGS"))) args.push_back(arg);
    if (!WriteKeys(Env("ZELK_KEYS"))) Say("ZELK-QEMU-INIT: cannot write the keys");
    setenv("ZELK_SCREEN_DUMP", kScreen, 1);
    const int limit = std::atoi(Env("ZELK_LIMIT", "60").c_str());

    Say("ZELK-QEMU-START");
    const pid_t child = fork();
    if (child == 0) {
        Redirect(kKeys, STDIN_FILENO, O_RDONLY);
        Redirect(kStdout, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(kStderr, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv("/zelk", argv.data());
        std::perror("exec /zelk");
        _exit(127);
    }
    int status = 0;
    bool done = false;
    for (int waited = 0; child > 0 && waited < limit * 10; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            done = true;
            break;
        }
        const timespec tenth{0, 100000000L};
        nanosleep(&tenth, nullptr);
    }
    if (child > 0 && !done) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    Show("ZELK-QEMU-STDOUT", kStdout);
    Show("ZELK-QEMU-STDERR", kStderr);
    Show("ZELK-QEMU-SCREEN", kScreen);
    Show("ZELK-QEMU-IOPORTS", "/proc/ioports");
    if (child < 0)
        Say("ZELK-QEMU-INIT: fork failed");
    else if (!done)
        Say("ZELK-QEMU-TIMEOUT");
    else if (WIFEXITED(status))
        Say("ZELK-QEMU-EXIT=" + std::to_string(WEXITSTATUS(status)));
    else
        Say("ZELK-QEMU-SIGNAL=" + std::to_string(WTERMSIG(status)));
    PowerOff();
}
