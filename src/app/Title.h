// The title screen's texts and the disclaimer table (CZelk::ShowTitle, CZelk::ShowDisclaimer).
#pragma once

inline constexpr const char* ToolTitle = "Talvero ATA Hard Disk Drive Diagnostic Tool";
inline constexpr int VersionMajor = 6, VersionMinor = 11;

// 32 strings: page 1 shows strings 1..15 (index 0..14) from row 7, page 2 strings 18..31 (index
// 17..30) from row 7, all from column 7; strings 16, 17 and 32 are never shown.
extern const char* const DisclaimerText[32];
