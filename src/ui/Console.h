// The console and keyboard operations of the text-mode run-time library, over the installed PC's
// 80x25 text screen and BIOS keyboard. Columns 1..80, rows 1..25.
#pragma once

#include <cstdint>

#include "platform/Pc.h"

void SetTextAttr(uint8_t attribute);
uint8_t TextAttr();
void GotoXY(int column, int row);
int WhereX();
int WhereY();
void PutText(const char* text);
void PrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ClearScreen();
void PokeCell(int column, int row, uint8_t character, uint8_t attribute);
void SaveRect(int left, int top, int right, int bottom, uint8_t* buffer);
void RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer);
void SetCursorType(int type);
void DelayMs(uint32_t milliseconds);
int BiosKey(int function);
int GetCh();
