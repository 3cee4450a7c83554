// The screen as an SVG picture, read back cell by cell: glyphs, colours and blinking against the
// cells it was made from, and the built zelk's picture against its own text dump.
#include "platform/host/ScreenSvg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "app/Zelk.h"
#include "platform/KeyCodes.h"
#include "platform/host/Cp437.h"
#include "platform/host/ScreenFile.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"
#include "support/SimFixture.h"

namespace {

using host::kSvgCellHeight;
using host::kSvgCellWidth;
using platform::TextScreen;

// One cell as the picture shows it.
struct SeenCell {
    char32_t Glyph = U' ';
    std::string Foreground;  // empty where no glyph is drawn
    std::string Background;
    bool Blink = false;
};

std::u32string FromUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

std::string Unescape(std::string text) {
    for (const auto& [entity, plain] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::string(entity).size(), plain);
    return text;
}

std::vector<int> Numbers(const std::string& list) {
    std::vector<int> numbers;
    std::istringstream in(list);
    for (int n; in >> n;) numbers.push_back(n);
    return numbers;
}

// Reads the picture back: paints its rectangles, then places each glyph of each <text> at the cell
// its x and y fall in. Elements must nest properly; the group with class "blink" marks blinking;
// shapes under <defs> are not drawn.
std::vector<SeenCell> ReadBack(const std::string& svg) {
    std::vector<SeenCell> cells(TextScreen::Columns * TextScreen::Rows);
    const std::regex tag(R"(<(/?)([a-z]+)((?:\s+[A-Za-z:-]+="[^"]*")*)\s*(/?)>)");
    const std::regex attribute(R"re(([A-Za-z:-]+)="([^"]*)")re");
    std::vector<std::string> open;  // element names, "g.blink" for the blinking group
    int blinking = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string name = m[2];
        if (m[1] == "/" && name == "text") continue;  // read with its opening tag
        if (m[1] == "/") {
            EXPECT_FALSE(open.empty()) << "stray </" << name << ">";
            if (open.empty()) break;
            EXPECT_EQ(open.back().substr(0, name.size()), name) << "</" << name << "> closes " << open.back();
            if (open.back() == "g.blink") --blinking;
            open.pop_back();
            continue;
        }
        std::map<std::string, std::string> a;
        const std::string attributes = m[3];
        for (auto at = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             at != std::sregex_iterator(); ++at)
            a[(*at)[1]] = (*at)[2];
        const bool defined = std::find(open.begin(), open.end(), "defs") != open.end();
        if (name == "rect" && !defined) {
            const int x = std::atoi(a["x"].c_str()), y = std::atoi(a["y"].c_str());
            const int w = std::atoi(a["width"].c_str()), h = std::atoi(a["height"].c_str());
            EXPECT_TRUE(x % kSvgCellWidth == 0 && y % kSvgCellHeight == 0 && w % kSvgCellWidth == 0 &&
                        h % kSvgCellHeight == 0)
                << "a rectangle off the cell grid: " << m.str();
            for (int row = y / kSvgCellHeight; row < (y + h) / kSvgCellHeight; ++row)
                for (int column = x / kSvgCellWidth; column < (x + w) / kSvgCellWidth; ++column)
                    cells.at(row * TextScreen::Columns + column).Background = a["fill"];
        } else if (name == "text") {
            const size_t end = svg.find("</text>", m.position(0) + m.length(0));
            const std::u32string glyphs = FromUtf8(
                Unescape(svg.substr(m.position(0) + m.length(0), end - m.position(0) - m.length(0))));
            const std::vector<int> xs = Numbers(a["x"]);
            EXPECT_EQ(xs.size(), glyphs.size()) << "one x per glyph: " << m.str();
            const int row = std::atoi(a["y"].c_str()) / kSvgCellHeight;
            for (size_t i = 0; i < xs.size() && i < glyphs.size(); ++i) {
                EXPECT_EQ(xs[i] % kSvgCellWidth, 0) << "a glyph off the cell grid: " << m.str();
                SeenCell& cell = cells.at(row * TextScreen::Columns + xs[i] / kSvgCellWidth);
                if (glyphs[i] == U' ') continue;  // a blank inside a run draws nothing
                EXPECT_EQ(cell.Glyph, U' ') << "two glyphs in one cell: " << m.str();
                cell.Glyph = glyphs[i];
                cell.Foreground = a["fill"];
                cell.Blink = blinking > 0;
            }
        }
        if (m[4] != "/" && name != "text") {
            open.push_back(name == "g" && a["class"] == "blink" ? "g.blink" : name);
            if (open.back() == "g.blink") ++blinking;
        }
    }
    EXPECT_TRUE(open.empty()) << "unclosed <" << (open.empty() ? "" : open.back()) << ">";
    return cells;
}

// Every cell of the picture against the cell it was made from.
void ExpectPictureOf(const TextScreen& screen, const std::vector<SeenCell>& seen) {
    for (int row = 1; row <= TextScreen::Rows; ++row)
        for (int column = 1; column <= TextScreen::Columns; ++column) {
            const platform::Cell& cell = screen.At(column, row);
            const SeenCell& picture = seen[(row - 1) * TextScreen::Columns + (column - 1)];
            SCOPED_TRACE(testing::Message() << "cell " << column << "," << row << " char " << int(cell.Char)
                                            << " attribute " << int(cell.Attr));
            EXPECT_EQ(picture.Glyph, host::kCp437[cell.Char]);
            EXPECT_EQ(picture.Background, host::kPcPalette[(cell.Attr >> 4) & 0x07]);
            if (host::kCp437[cell.Char] == U' ') continue;  // a blank has no colour of its own to show
            EXPECT_EQ(picture.Foreground, host::kPcPalette[cell.Attr & 0x0F]);
            EXPECT_EQ(picture.Blink, (cell.Attr & 0x80) != 0);
        }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenSvg, EveryCharacterAndAttributeReadsBack) {
    TextScreen screen;
    // 113 is odd, so the attributes run through all 256 values, as the characters do.
    for (int i = 0; i < TextScreen::Columns * TextScreen::Rows; ++i)
        screen.Cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 113)};
    // A row of words in one colour on a blinking background run, and markup characters.
    const std::string words = "a <b> & \"c\"   d";
    for (size_t i = 0; i < words.size(); ++i)
        screen.At(static_cast<int>(i) + 3, 25) = {static_cast<uint8_t>(words[i]), 0xCE};
    const std::string svg = host::ScreenSvg(screen);
    EXPECT_EQ(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"400\""),
              svg.find("<svg"));
    EXPECT_NE(svg.find("monospace"), std::string::npos);
    EXPECT_NE(svg.find("<animate attributeName=\"visibility\""), std::string::npos);
    ExpectPictureOf(screen, ReadBack(svg));
}

TEST(ScreenSvg, DumpFileNameChoosesTheForm) {
    for (const auto& [path, svg] : {std::pair{"x.svg", true},
                                    {"/tmp/A.SVG", true},
                                    {"svg", false},
                                    {"x.svg.txt", false},
                                    {"x.txt", false},
                                    {".svg", true}})
        EXPECT_EQ(host::NamesSvg(path), svg) << path;
}

// The built zelk on its built-in bay, keys Space and Enter, then standard input ends at the drive
// list: the picture it leaves shows the characters of its text dump, in the colours the same run
// on a simulated PC in this process leaves on the screen.
TEST(ScreenSvg, BuiltZelkDrawsTheDriveListItsTextDumpShows) {
    simtest::ScratchDir dir;
    const std::string zelk = std::string(ZELK_BINARY_DIR) + "/zelk";
    const std::string run = "printf ' \\r' | ZELK_SCREEN_DUMP='" + dir.File("screen.");
    const std::string command = run + "svg' '" + zelk + "' >/dev/null 2>&1 & " + run + "txt' '" + zelk +
                                "' >/dev/null 2>&1; b=$?; wait $!; a=$?; [ $a = $b ] && exit $a; exit 1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 251);  // standard input ended while the list waited for a key

    const std::vector<SeenCell> seen = ReadBack(ReadFile(dir.File("screen.svg")));
    std::string seenText;
    for (int row = 0; row < TextScreen::Rows; ++row) {
        std::string line;
        for (int column = 0; column < TextScreen::Columns; ++column) {
            const char32_t c = seen[row * TextScreen::Columns + column].Glyph;
            for (uint8_t b = 0;; ++b)  // back to code page 437, then as the text dump writes it
                if (host::kCp437[b] == c) {
                    host::AppendUtf8(line, b);
                    break;
                }
        }
        seenText += line.erase(line.find_last_not_of(' ') + 1) + "\n";
    }
    const std::string text = ReadFile(dir.File("screen.txt"));
    EXPECT_NE(text.find("HDD System Configuration"), std::string::npos) << text;
    EXPECT_EQ(seenText, text);

    // Each key when the program waits for one, as standard input delivers them.
    simtest::SimFixture pc(sim::DefaultBayText());
    struct InputEnded {};
    pc.Pc().OnKeyboardStarved([keys = std::vector{platform::keys::Enter, platform::keys::Space}]() mutable {
        if (keys.empty()) throw InputEnded{};
        const platform::KeyEvent key = keys.back();
        keys.pop_back();
        return key;
    });
    CZelk zelkHere;
    const char* argv[] = {"zelk", nullptr};
    EXPECT_THROW(app::ProgramEntry(1, argv, zelkHere), InputEnded);
    EXPECT_EQ(host::ScreenUtf8(pc.Pc().Screen()), text);
    ExpectPictureOf(pc.Pc().Screen(), seen);
}

}  // namespace
