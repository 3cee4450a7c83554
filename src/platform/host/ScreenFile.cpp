/*
 * Writes the last text screen to a file when the process ends. DumpScreenAtExit stores a path and
 * a screen pointer in file-scope state and registers DumpScreenNow with atexit. DumpScreenNow
 * picks the format from the path's last four characters: an SVG picture, raw cell bytes, or
 * trimmed UTF-8 text. It clears the pointer before writing, so only the first call writes the
 * file.
 */
#include "platform/host/ScreenFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/host/Cp437.h"
#include "platform/host/ScreenSvg.h"

namespace host {

namespace {

std::string dumpPath;
const platform::TextScreen* dumpScreen = nullptr;

}  // namespace

namespace {

bool EndsIn(const std::string& path, const char* extension) {
    // Only the last four characters are lowercased and compared, so "Shot.SVG" matches ".svg" and
    // names shorter than four never match.
    if (path.size() < 4) return false;
    std::string suffix = path.substr(path.size() - 4);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == extension;
}

}  // namespace

bool NamesSvg(const std::string& path) { return EndsIn(path, ".svg"); }
bool NamesVga(const std::string& path) { return EndsIn(path, ".vga"); }

std::string ScreenVga(const platform::TextScreen& screen) {
    std::string memory;
    for (int row = 1; row <= platform::TextScreen::Rows; ++row)
        for (int column = 1; column <= platform::TextScreen::Columns; ++column) {
            memory += static_cast<char>(screen.At(column, row).Char);
            memory += static_cast<char>(screen.At(column, row).Attr);
        }
    return memory;
}

std::string ScreenUtf8(const platform::TextScreen& screen) {
    std::string text;
    for (int row = 1; row <= platform::TextScreen::Rows; ++row) {
        std::string line;
        for (int column = 1; column <= platform::TextScreen::Columns; ++column)
            AppendUtf8(line, screen.At(column, row).Char);
        // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        text += '\n';
    }
    return text;
}

void DumpScreenNow() {
    if (!dumpScreen) return;
    const platform::TextScreen* screen = dumpScreen;
    // Cleared before the file is opened, so a second call, from atexit or elsewhere, returns at
    // once.
    dumpScreen = nullptr;
    if (std::FILE* file = std::fopen(dumpPath.c_str(), "wb")) {
        const std::string text = NamesSvg(dumpPath)   ? ScreenSvg(*screen)
                                 : NamesVga(dumpPath) ? ScreenVga(*screen)
                                                      : ScreenUtf8(*screen);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "zelk: ZELK_SCREEN_DUMP=%s: cannot write the screen there\n", dumpPath.c_str());
    }
}

void DumpScreenAtExit(const std::string& path, const platform::TextScreen* screen) {
    static bool registered = false;
    // An empty path leaves whatever was remembered earlier in place.
    if (path.empty()) return;
    dumpPath = path;
    dumpScreen = screen;
    // The static flag registers DumpScreenNow with atexit only once; later calls just replace the
    // path and the screen.
    if (!registered) std::atexit(DumpScreenNow);
    registered = true;
}

}  // namespace host
