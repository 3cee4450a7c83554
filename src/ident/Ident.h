// CIdent: IDENTIFY DEVICE, the identity strings and the ModelTable classification.
#pragma once

#include <cstdint>

#include "ata/Ata.h"

class CIdent : public virtual CAta {
public:
    CAta& Ata() { return *this; }
    // Fields are added with the identification code.
};
