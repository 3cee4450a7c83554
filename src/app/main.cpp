// Program entry: picks the PC (simulated by default), installs it and runs ZELK on it.
#include <cstdio>
#include <string>

#include "app/ProgramEntry.h"
#include "app/Zelk.h"
#include "platform/host/Session.h"

// The one application object: constructed before the entry runs, destroyed after it returns.
CZelk Zelk;

int main(int argc, char** argv) {
    host::Session session;
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return host::ExitBadPc;
    }
    return session.End(app::ProgramEntry(argc, argv, Zelk));
}
