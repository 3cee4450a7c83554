// CDispCtl: the drawing toolkit over the console (frames, buttons, bars, dialogs). No data.
#pragma once

#include <cstdint>

class CDispCtl {
public:
    // Operations are added with the toolkit.
};
