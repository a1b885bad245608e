#pragma once

#include <cstdint>
#include <vector>

#include "creature/creature_file_header.h"

// Creature files for fixtures and the sample installation, laid out through the engine's own
// header record. So far the header alone: every table offset and count stays 0.
struct SCreatureFile {
    CCreatureFileHeader m_header;

    SCreatureFile& HitPoints(int16_t current, int16_t maximum);
    SCreatureFile& Animation(uint32_t animationId);
    SCreatureFile& Name(uint32_t strref);
    SCreatureFile& StateFlags(uint32_t flags);
    SCreatureFile& Portraits(const char* small, const char* large);
    // The seven identity bytes of the object specifier.
    SCreatureFile& Identity(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific,
                            uint8_t gender, uint8_t alignment);
    // Level of the first class and the constitution.
    SCreatureFile& Level(uint8_t level, uint8_t constitution);
    // Override, class, race, general and default script names; null leaves a name empty.
    SCreatureFile& Scripts(const char* override_, const char* classScript, const char* race, const char* general,
                           const char* defaultScript);
};

std::vector<uint8_t> WriteCreatureFileImage(const SCreatureFile& creature);
