// The 80x25 text screen as an SVG picture: each cell 9 x 16 pixels as on a VGA text screen, its
// background and its glyph (code page 437 as Unicode, in a monospace font) in the 16 PC colours.
// Attribute bit 7 blinks, as on a PC with blinking on: the background is one of the 8 dark
// colours and the glyph sits in the group "blink", which an SVG animation shows and hides.
// Plain SVG 1.1 text written by hand: viewers (browsers, rsvg-convert) need no fonts of ours.
//
// Layout, so that the picture can be read back cell by cell:
//   <rect x y width height fill>   backgrounds, runs of one colour within a row, over a black one;
//   <text x="x0 x1 ..." y fill>   runs of one foreground within a row, one x per glyph (the cell's
//                                  left edge), blank cells at the run's ends left out, each clipped
//                                  to its row by a <clipPath> under <defs>.
#pragma once

#include <array>
#include <string>

#include "platform/Pc.h"

namespace host {

// The 16 colours of the PC text palette (VGA), as SVG writes them.
inline constexpr std::array<const char*, 16> kPcPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

inline constexpr int kSvgCellWidth = 9;
inline constexpr int kSvgCellHeight = 16;

std::string ScreenSvg(const platform::TextScreen& screen);

}  // namespace host
