// CDrvInfo: the drive's own error-log pages (vendor log 31h/32h), fetched and decoded.
#pragma once

#include "ata/Ata.h"

class CDrvInfo : public virtual CAta {
public:
    // Fields are added with the error-log code.
};
