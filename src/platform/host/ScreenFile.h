// ZELK_SCREEN_DUMP=FILE: the text screen as it stands when the program ends, written to FILE as
// 25 lines of UTF-8 (code page 437 glyphs, blanks at the ends of lines dropped), as a picture
// with its colours when FILE ends in ".svg" (ScreenSvg.h), or as the 4000 bytes a PC's text
// memory (B8000h) holds when FILE ends in ".vga": per cell, row by row, the code page 437
// character and its attribute byte (what the boot image's check compares cell by cell). Without a
// terminal the screen lives in memory only; this is how a run on a serial console or in a script
// shows what was on it last (the QEMU check reads the drive list this way). The screen is written
// when the session ends and also when the process ends through exit() on the way (standard input
// ended while waiting for a key, exit status 251).
#pragma once

#include <string>

#include "platform/Pc.h"

namespace host {

std::string ScreenUtf8(const platform::TextScreen& screen);
// Whether the dump goes to FILE as SVG: its name ends in ".svg", in any case.
bool NamesSvg(const std::string& path);
// The cells as text memory holds them: character, attribute; 80 cells a row, 25 rows.
std::string ScreenVga(const platform::TextScreen& screen);
// Whether the dump goes to FILE as text memory: its name ends in ".vga", in any case.
bool NamesVga(const std::string& path);

// Remembers the screen and the file; an empty path does nothing.
void DumpScreenAtExit(const std::string& path, const platform::TextScreen* screen);
// Writes the remembered screen now (once) and forgets it.
void DumpScreenNow();

}  // namespace host
