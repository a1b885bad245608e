#pragma once

#include <cstdint>

class CCreatureAnimation;
class CTextString;

// The built-in settings of the ordinary monsters (ids 0x7000 to 0x7FFF) that have no description:
// rows chosen by the group (bits 8-11) and the low four bits, or for groups 0x3 and 0xF by the low
// byte, applied over the construction values. Both monster types read them; rows marked for the
// new type only add to what the old type takes.
namespace monsteranimation {

// Settings of a row besides its numbers.
enum : uint16_t {
    kNoFalseColor = 0x1,
    kTranslucent = 0x2,
    kNotDetected = 0x4,
    kSplit = 0x8,
    kPathSmooth = 0x10,
    kLightSource = 0x20,
    kBrightest = 0x40,
    kNoSplit = 0x80,
};

// -1 (or null) keeps the value set before.
struct SRow {
    int8_t group = -1;
    // b, or the low byte in groups 0x3 and 0xF; -1 any.
    int16_t key = -1;
    const char* prefix = nullptr;
    int16_t move = -1;
    int16_t freq = -1;
    const char* death = nullptr;
    int16_t space = -1;
    int16_t blood = -1;
    int16_t chunks = -1;
    uint16_t flags = 0;
    // Only the new type takes these.
    uint16_t newFlags = 0;
    const char* palette = nullptr;
    const char* sound = nullptr;
    const char* newSound = nullptr;
    const char* filePalette1 = nullptr;
    const char* filePalette2 = nullptr;
    const char* glow = nullptr;
    int16_t ellipse = -1;
    const char* round1 = nullptr;
    const char* round2 = nullptr;
};

// What a row sets beyond the base fields.
struct STypeSettings {
    const char* prefix = nullptr;
    bool falseColor = true;
    bool translucent = false;
    bool detected = true;
    bool split = false;
    bool pathSmooth = false;
    const char* glow = nullptr;
    const char* filePalette1 = nullptr;
    const char* filePalette2 = nullptr;
};

// Applies the rows of the id to the animation's base fields and to out. The new type falls back to
// the "ARAB" row where the tables have none; the old type then takes no prefix.
void ApplyIdTable(uint16_t animationId, bool newType, CCreatureAnimation& animation, STypeSettings& out);

// The walking-sound row of the id while the description names none: prefix and variant count,
// false for the terrain table (new type) or for none (prefix null).
struct SWalkSound {
    const char* prefix = nullptr;
    int variants = 0;
    bool terrain = false;
};
SWalkSound GroupWalkSound(uint16_t animationId, bool newType);

// The picture name of part 0 (callers append a suffix to find a picture of the creature).
void PartResRef(uint16_t animationId, bool newType, const CTextString& prefix, CTextString& name);

}  // namespace monsteranimation
