#include "writers/creature_writer.h"

#include "core/types/byte_writer.h"

SCreatureFile& SCreatureFile::HitPoints(int16_t current, int16_t maximum) {
    m_header.SetStoredU16(CreatureStored::kHitPoints, uint16_t(current));
    m_header.SetStoredU16(CreatureStored::kMaxHitPoints, uint16_t(maximum));
    return *this;
}

SCreatureFile& SCreatureFile::Animation(uint32_t animationId) {
    m_header.SetStoredU32(CreatureStored::kAnimationId, animationId);
    return *this;
}

SCreatureFile& SCreatureFile::Name(uint32_t strref) {
    m_header.SetStoredU32(CreatureStored::kNameStrRef, strref);
    return *this;
}

SCreatureFile& SCreatureFile::StateFlags(uint32_t flags) {
    m_header.SetStoredU32(CreatureStored::kStateFlags, flags);
    return *this;
}

SCreatureFile& SCreatureFile::Portraits(const char* small, const char* large) {
    m_header.SetStoredResRef(CreatureStored::kSmallPortrait, CResourceName(small));
    m_header.SetStoredResRef(CreatureStored::kLargePortrait, CResourceName(large));
    return *this;
}

SCreatureFile& SCreatureFile::Identity(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific,
                                       uint8_t gender, uint8_t alignment) {
    m_header.m_EA = ea;
    m_header.m_general = general;
    m_header.m_race = race;
    m_header.m_class = classId;
    m_header.m_specific = specific;
    m_header.m_gender = gender;
    m_header.m_alignment = alignment;
    return *this;
}

SCreatureFile& SCreatureFile::Level(uint8_t level, uint8_t constitution) {
    m_header.SetStoredU8(CreatureStored::kLevel1, level);
    m_header.SetStoredU8(CreatureStored::kCON, constitution);
    return *this;
}

SCreatureFile& SCreatureFile::Scripts(const char* override_, const char* classScript, const char* race,
                                      const char* general, const char* defaultScript) {
    const size_t offsets[] = {CreatureStored::kOverrideScript, CreatureStored::kClassScript, CreatureStored::kRaceScript,
                              CreatureStored::kGeneralScript, CreatureStored::kDefaultScript};
    const char* names[] = {override_, classScript, race, general, defaultScript};
    for (int i = 0; i < 5; ++i) m_header.SetStoredResRef(offsets[i], CResourceName(names[i] ? names[i] : ""));
    return *this;
}

std::vector<uint8_t> WriteCreatureFileImage(const SCreatureFile& creature) {
    CByteWriter writer;
    creature.m_header.Write(writer);
    return writer.Take();
}
