// CSmart: SMART attribute values and thresholds with their names.
#pragma once

#include "ata/Ata.h"

class CSmart : public virtual CAta {
public:
    // Fields are added with the SMART code.
};
