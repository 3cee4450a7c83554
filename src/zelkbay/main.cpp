// zelkbay: the bay tool.
//   zelkbay default      the built-in default bay, as a bay file
//   zelkbay check FILE   nothing and exit 0 for a good bay file; else its one-line error, exit 250
//   zelkbay models       the supported-model table, one row a line
//   zelkbay dump FILE    JSON of what the bay's drives keep in its state directory (no lock taken:
//                        every state file is whole, so a run in progress shows what it has kept)
//   zelkbay report FILE  one line per test of a run report (ZELK_REPORT), for people
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ident/ModelTable.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimIde.h"
#include "report/Summary.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitBadBay = 250;  // the same status zelk gives for a bad bay file

int Usage() {
    std::fputs("usage: zelkbay default | check FILE | models | dump FILE | report FILE\n", stderr);
    return ExitUsage;
}

bool Load(const char* path, sim::BayConfig& bay) {
    sim::BayError error;
    if (sim::LoadBayFile(path, bay, error)) return true;
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return false;
}

// Exit 0; 1 when the file cannot be read or a line is not a report object (said on standard
// error, line by line; the other lines are still shown). The whole file is read before anything
// is shown, so that the columns line up over all of it.
int PrintReport(const char* path) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "zelkbay: %s: cannot be read\n", path);
        return 1;
    }
    int status = 0, number = 0;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (line.empty()) continue;
        if (auto cells = report::SummaryCells(line)) {
            rows.push_back(std::move(*cells));
        } else {
            std::fprintf(stderr, "zelkbay: %s:%d: not a report object\n", path, number);
            status = 1;
        }
    }
    for (const std::string& summary : report::SummaryLines(rows)) std::printf("%s\n", summary.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "default" && argc == 2) {
        std::fputs(sim::DefaultBayText().c_str(), stdout);
        return 0;
    }
    if (command == "check" && argc == 3) {
        sim::BayConfig bay;
        return Load(argv[2], bay) ? 0 : ExitBadBay;
    }
    if (command == "models" && argc == 2) {
        ident::PrintModelTable(stdout);
        return 0;
    }
    if (command == "dump" && argc == 3) {
        sim::BayConfig bay;
        if (!Load(argv[2], bay)) return ExitBadBay;
        std::string json, error;
        if (!sim::DumpStateJson(bay, json, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return ExitBadBay;
        }
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    if (command == "report" && argc == 3) return PrintReport(argv[2]);
    return Usage();
}
