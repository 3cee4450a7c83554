/*
 * Renders the text screen as one SVG document built in a string. A defs block holds one clip
 * rectangle per row, and a black rectangle covers the whole canvas. Rows of non-black background
 * runs follow, then a text group with steady glyph runs. Blinking runs come last, inside a nested
 * group that one animation shows and hides. Glyph runs from all rows are gathered into two strings
 * first, so that every blinking run lands in that single animated group.
 */
#include "platform/host/ScreenSvg.h"

#include <cstdint>

#include "platform/host/Cp437.h"

namespace host {

namespace {

using platform::TextScreen;

// For the 80 by 25 screen this gives 720 by 400 pixels.
constexpr int kWidth = TextScreen::Columns * kSvgCellWidth;
constexpr int kHeight = TextScreen::Rows * kSvgCellHeight;
// From the top of the cell. At 14.95 pixels DejaVu Sans Mono advances 9 pixels (Liberation Mono and
// Courier nearly), so a viewer that ignores the x of each glyph still puts it in its cell.
constexpr int kBaseline = 13;
// A VGA blinks text every 32 frames at 70 Hz.
constexpr const char* kBlinkPeriod = "0.46s";

struct Look {
    int Foreground;
    bool Blink;
    bool operator==(const Look&) const = default;
};

// Bit 7 is blink, not a bright background, so 0x9E gives foreground 14 with blink and background
// 1.
Look LookOf(uint8_t attribute) { return {attribute & 0x0F, (attribute & 0x80) != 0}; }
int BackgroundOf(uint8_t attribute) { return (attribute >> 4) & 0x07; }
// Any code whose glyph is a plain space counts as blank, whatever its byte value.
bool IsBlank(uint8_t character) { return kCp437[character] == U' '; }

// Only the three characters that would break XML text content are escaped; every other byte goes
// out as its code page 437 glyph in UTF-8.
void AppendGlyph(std::string& out, uint8_t character) {
    switch (character) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            AppendUtf8(out, character);
    }
}

void AppendBackgrounds(std::string& out, const TextScreen& screen, int row) {
    for (int column = 1; column <= TextScreen::Columns;) {
        const int colour = BackgroundOf(screen.At(column, row).Attr);
        int end = column;
        while (end < TextScreen::Columns && BackgroundOf(screen.At(end + 1, row).Attr) == colour) ++end;
        // Black is skipped because the full-canvas rectangle already paints it; blue in columns 1
        // to 3 gives x 0, width 27.
        if (colour != 0)
            out += "<rect x=\"" + std::to_string((column - 1) * kSvgCellWidth) + "\" y=\"" +
                   std::to_string((row - 1) * kSvgCellHeight) + "\" width=\"" +
                   std::to_string((end - column + 1) * kSvgCellWidth) + "\" height=\"" +
                   std::to_string(kSvgCellHeight) + "\" fill=\"" + kPcPalette[colour] + "\"/>\n";
        column = end + 1;
    }
}

// One <text> per run of glyphs of one look; blank cells join any run they lie inside.
void AppendGlyphRuns(std::string& steady, std::string& blinking, const TextScreen& screen, int row) {
    // A run stops only at a non-blank cell of another look. For "A B" in one look followed by "C"
    // in another, the run covers columns 1 to 3 with xs "0 9 18". The blank in column 2 stays as a
    // glyph, and the loop resumes at column 4.
    for (int column = 1; column <= TextScreen::Columns; ++column) {
        const platform::Cell& first = screen.At(column, row);
        if (IsBlank(first.Char)) continue;
        const Look look = LookOf(first.Attr);
        int last = column;
        for (int next = column + 1; next <= TextScreen::Columns; ++next) {
            const platform::Cell& cell = screen.At(next, row);
            if (IsBlank(cell.Char)) continue;
            if (!(LookOf(cell.Attr) == look)) break;
            // Only non-blank cells move last, so trailing blanks stay out of the run.
            last = next;
        }
        std::string xs, glyphs;
        for (int c = column; c <= last; ++c) {
            if (c > column) xs += ' ';
            xs += std::to_string((c - 1) * kSvgCellWidth);
            AppendGlyph(glyphs, screen.At(c, row).Char);
        }
        // Row 2's baseline is 16 + 13 = 29.
        const std::string y = std::to_string((row - 1) * kSvgCellHeight + kBaseline);
        // Matches the clipPath ids written under defs.
        const std::string clip = "url(#row" + std::to_string(row) + ")";
        (look.Blink ? blinking : steady) += "<text x=\"" + xs + "\" y=\"" + y + "\" fill=\"" +
                                            kPcPalette[look.Foreground] + "\" clip-path=\"" + clip + "\">" +
                                            glyphs + "</text>\n";
        column = last;
    }
}

}  // namespace

std::string ScreenSvg(const TextScreen& screen) {
    const std::string width = std::to_string(kWidth), height = std::to_string(kHeight);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    // A font's glyphs are a little taller than a row; clipped to it, shades and lines of
    // neighbouring rows meet without overlapping.
    out += "<defs>\n";
    for (int row = 1; row <= TextScreen::Rows; ++row)
        out += "<clipPath id=\"row" + std::to_string(row) + "\"><rect y=\"" +
               std::to_string((row - 1) * kSvgCellHeight) + "\" width=\"" + width + "\" height=\"" +
               std::to_string(kSvgCellHeight) + "\"/></clipPath>\n";
    out += "</defs>\n";
    // This black base is why the background pass skips colour 0.
    out += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + kPcPalette[0] + "\"/>\n";
    // Crisp edges keep neighbouring background rectangles from showing anti-aliased seams.
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 1; row <= TextScreen::Rows; ++row) AppendBackgrounds(out, screen, row);
    out += "</g>\n";

    std::string steady, blinking;
    for (int row = 1; row <= TextScreen::Rows; ++row) AppendGlyphRuns(steady, blinking, screen, row);
    out +=
        "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" font-size=\"14.95\" "
        "xml:space=\"preserve\">\n";
    out += steady;
    // With two discrete values over the period, the group is visible for the first half and hidden
    // for the second, repeating forever.
    out += "<g class=\"blink\">\n<animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"";
    out += kBlinkPeriod;
    out += "\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n";
    out += blinking;
    out += "</g>\n</g>\n</svg>\n";
    return out;
}

}  // namespace host
