// /init of the boot image: PID 1 of a PC booted from the ZELK stick or CD. Mounts the kernel's
// file systems, loads the modules of /modules/order (without the ATA drivers of /modules/ata on
// the legacy IDE ports entry), waits a bounded time for the disks to settle, mounts the stick's
// report partition (and nothing else), then runs /zelk on tty1 with TERM=linux and, when it ends,
// offers a short menu: test again, power off, restart. The unattended entry (zelk.args=) shows
// the exit status and the drive's code, then powers off. PID 1 never ends: the kernel would panic.
// Built statically, like the zelk beside it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boot/BootPlan.h"

namespace {

const char kScreen[] = "/dev/tty1";
const char kReportMount[] = "/reports";
const char kReportFolder[] = "/reports/reports";
const int kSettleSeconds = 20;     // the longest wait for the disks
const int kQuietSeconds = 2;       // no new disk or USB device for this long: settled
const int kPowerOffSeconds = 10;   // the unattended result stays on the screen this long
const int kZelkCannotStart = 250;  // zelk's status when its PC cannot be set up (docs/zelk.8)

int screen = -1;   // tty1, where the user looks
int console = -1;  // /dev/console when it is elsewhere (a serial line on a test bench)

void Say(const std::string& line) {
    const std::string text = line + "\n";
    for (const int fd : {screen, console})
        if (fd >= 0 && write(fd, text.data(), text.size()) < 0) continue;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Entries(const char* folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder)) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Sleep(long milliseconds) {
    const timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

void MountKernelFileSystems() {
    mkdir("/dev", 0755);
    mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
    mkdir("/proc", 0555);
    mount("proc", "/proc", "proc", 0, nullptr);
    mkdir("/sys", 0555);
    mount("sysfs", "/sys", "sysfs", 0, nullptr);
    mount("securityfs", "/sys/kernel/security", "securityfs", 0, nullptr);
    mkdir("/tmp", 01777);
    mount("tmpfs", "/tmp", "tmpfs", 0, "size=16m");
}

// The init's lines go to tty1 and, on a test bench whose console is a serial line, there too.
void OpenScreens() {
    screen = open(kScreen, O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string active = " " + ReadFile("/sys/class/tty/console/active");
    for (char& c : active)
        if (c == '\n') c = ' ';
    if (active.find(" tty0 ") == std::string::npos && active.find(" tty1 ") == std::string::npos)
        console = open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (screen >= 0) ioctl(screen, VT_ACTIVATE, 1);
}

void LoadModules(bool withoutAta) {
    const std::vector<std::string> ata = Lines(ReadFile("/modules/ata"));
    for (const std::string& name : Lines(ReadFile("/modules/order"))) {
        if (withoutAta && std::find(ata.begin(), ata.end(), name) != ata.end()) continue;
        const std::string path = "/modules/" + name + ".ko";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (syscall(SYS_finit_module, fd, "", 0) != 0 && errno != EEXIST))
            Say("zelk-init: cannot load " + name + ": " + std::strerror(errno));
        if (fd >= 0) close(fd);
    }
}

// What the kernel has found so far: disks, SCSI devices and USB devices.
std::string Devices() {
    std::string seen;
    for (const char* folder : {"/sys/class/block", "/sys/class/scsi_device", "/sys/bus/usb/devices"})
        for (const std::string& name : Entries(folder)) seen += name + " ";
    return seen;
}

// USB sticks and bridges appear a while after their drivers load; ATA disks with them.
void WaitForDisks() {
    Say("Waiting for the disks to settle (at most " + std::to_string(kSettleSeconds) + " seconds)...");
    std::string last = Devices();
    int quiet = 0;
    for (int tenths = 0; tenths < kSettleSeconds * 10 && quiet < kQuietSeconds * 10; ++tenths) {
        Sleep(100);
        const std::string now = Devices();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

// The stick's report partition: the partition whose boot sector carries the image's label and
// serial. Only partitions of its size are read, one sector each; nothing is written.
struct ReportPartition {
    std::string Partition, Disk;  // /dev/sdb4, /dev/sdb
};
ReportPartition FindReportPartition() {
    for (const std::string& name : Entries("/sys/class/block")) {
        if (access(("/sys/class/block/" + name + "/partition").c_str(), F_OK) != 0 ||
            std::strtoull(ReadFile("/sys/class/block/" + name + "/size").c_str(), nullptr, 10) !=
                boot::ReportSectors)
            continue;
        uint8_t sector[512];
        const int fd = open(("/dev/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        const bool found = fd >= 0 && pread(fd, sector, sizeof sector, 0) == sizeof sector &&
                           boot::IsReportPartition(sector, sizeof sector);
        if (fd >= 0) close(fd);
        if (!found) continue;
        // The disk holding it: the partition's folder in sysfs sits in its disk's.
        std::string disk = ReadFile("/sys/class/block/" + name + "/../uevent");
        const size_t at = disk.find("DEVNAME=");
        disk = at == std::string::npos ? "" : disk.substr(at + 8, disk.find('\n', at) - at - 8);
        return {"/dev/" + name, disk.empty() ? "" : "/dev/" + disk};
    }
    return {};
}

std::string MountReports(const ReportPartition& partition) {
    if (partition.Partition.empty()) {
        Say("No ZELK stick found (booted from a CD?): the run report is not kept.");
        return "";
    }
    mkdir(kReportMount, 0755);
    if (mount(partition.Partition.c_str(), kReportMount, "vfat",
              MS_NOATIME | MS_NODEV | MS_NOEXEC | MS_NOSUID, "flush") != 0) {
        Say("Cannot mount the report partition " + partition.Partition + ": " + std::strerror(errno));
        return "";
    }
    mkdir(kReportFolder, 0755);
    const std::string path = std::string(kReportFolder) + "/" + boot::ReportFileName(time(nullptr));
    Say("Reports go to the stick (" + partition.Partition + "): reports/" +
        path.substr(std::strlen(kReportFolder) + 1));
    return path;
}

bool SecureBootLockdown() {
    const std::string state = ReadFile("/sys/kernel/security/lockdown");
    return !state.empty() && state.find("[none]") == std::string::npos;
}

termios saneModes{};

// When zelk, the session leader on tty1, ends, the kernel hangs the terminal up: descriptors opened
// before then no longer write. The screen is opened afresh, its modes, colours and cursor as they
// were, and cleared, unless zelk could not start: then the lines that say why stay.
void ResetScreen(bool keepText) {
    if (screen >= 0) close(screen);
    screen = open(kScreen, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (screen < 0) return;
    tcsetattr(screen, TCSANOW, &saneModes);
    const std::string reset = std::string("\033[0m\033[?25h") + (keepText ? "\r\n" : "\033[H\033[J");
    if (write(screen, reset.data(), reset.size()) < 0) return;
}

// Runs zelk on tty1 and returns its wait status.
int RunZelk(const boot::BootOptions& options, const std::string& report, const std::string& medium) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int tty = open(kScreen, O_RDWR);
        ioctl(tty, TIOCSCTTY, 1);
        // Standard error on the screen too: the positions ZELK found, and why it could not start.
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(tty, fd);
        std::vector<std::string> args{"/zelk"};
        args.insert(args.end(), options.Args.begin(), options.Args.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"TERM=linux", "HOME=/", "PATH=/", "ZELK_BUS=" + options.Bus};
        if (!report.empty()) environment.push_back("ZELK_REPORT=" + report);
        if (!medium.empty()) environment.push_back("ZELK_BOOT_MEDIUM=" + medium);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        execve("/zelk", argv.data(), envp.data());
        std::perror("zelk-init: exec /zelk");
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 ? status : -1;
}

// How zelk ended.
void ShowEnd(int status) {
    if (status < 0)
        Say("ZELK could not be started.");
    else if (WIFSIGNALED(status))
        Say("ZELK stopped unexpectedly (signal " + std::to_string(WTERMSIG(status)) + ").");
    else
        Say("ZELK ended (exit status " + std::to_string(WEXITSTATUS(status)) + ").");
}

[[noreturn]] void Halt(int how) {
    sync();
    umount2(kReportMount, 0);
    sync();
    reboot(how);
    for (;;) pause();
}

// One key from tty1, without waiting for Enter.
char ReadKey() {
    termios raw = saneModes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(screen, TCSANOW, &raw);
    char key = 0;
    if (read(screen, &key, 1) != 1) Sleep(1000);
    tcsetattr(screen, TCSANOW, &saneModes);
    return key;
}

// After zelk: test again (returns), power off or restart.
void Menu() {
    Say("");
    Say("  T  Test again");
    Say("  P  Power off");
    Say("  R  Restart");
    for (;;) {
        switch (ReadKey()) {
            case 't':
            case 'T':
            case '1':
            case '\r':
            case '\n':
                return;
            case 'p':
            case 'P':
            case '2':
                Halt(RB_POWER_OFF);
            case 'r':
            case 'R':
            case '3':
                Halt(RB_AUTOBOOT);
            default:
                break;
        }
    }
}

}  // namespace

int main() {
    MountKernelFileSystems();
    OpenScreens();
    if (screen >= 0) tcgetattr(screen, &saneModes);
    // Kernel messages stay off the screen ZELK draws on (they remain in the kernel's log).
    klogctl(8 /* SYSLOG_ACTION_CONSOLE_LEVEL */, nullptr, 1);

    const boot::BootOptions options = boot::ParseCommandLine(ReadFile("/proc/cmdline"));
    Say("ZELK boot: " +
        std::string(options.Ports() ? "the legacy IDE ports, no ATA driver" : "drives through the kernel"));
    LoadModules(options.Ports());
    WaitForDisks();
    const ReportPartition partition = FindReportPartition();
    const std::string report = MountReports(partition);
    if (options.Ports() && SecureBootLockdown())
        Say("Secure Boot is on: the kernel refuses access to the legacy IDE ports (boot the first entry).");
    Say("Starting ZELK...");

    for (;;) {
        const int status = RunZelk(options, report, partition.Disk);
        sync();
        ResetScreen(status < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == kZelkCannotStart));
        ShowEnd(status);
        if (options.Unattended()) {
            const int exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const std::string last = report.empty() ? "" : boot::LastLine(ReadFile(report));
            for (const std::string& line : boot::UnattendedSummary(exitStatus, last)) Say(line);
            Say("Powering off in " + std::to_string(kPowerOffSeconds) + " seconds.");
            Sleep(kPowerOffSeconds * 1000L);
            Halt(RB_POWER_OFF);
        }
        Menu();
        ResetScreen(false);
    }
}
