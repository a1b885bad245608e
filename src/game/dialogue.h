#pragma once

#include <cstdint>

#include "resources/resource_name.h"

// One dialogue and the state of one conversation over it. So far the participants and the
// resource; loading and running the states come with the conversation itself.
class CDialogue {
public:
    CDialogue() = default;
    CDialogue(const CDialogue&) = delete;
    CDialogue& operator=(const CDialogue&) = delete;

    CResourceName m_resRef;
    int32_t m_nOwnerId = -1;
    int32_t m_nPartnerId = -1;
};
