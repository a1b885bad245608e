// What the old-style characters wear. In place of one weapon style, m_nAttackStyles collects the
// attack pictures the weapon's weights ask for; every west picture named has its east partner
// while "Sprite Mirror" is clear.
#include "animation/animation_character_old.h"

#include "animation/character_animation_common.h"
#include "game/game_options.h"
#include "media/image/resource_bitmap.h"

using characteranimation::GradientBitmap;
using characteranimation::IsEmpty;

// Turns worn items into picture files and layer pointers. SetWeaponCode rebuilds m_nAttackStyles
// from its six values and renames the attack slots of the layers concerned; armour, helmet and
// shield changes later read the stored styles through NameAttackSlotsByStyles, so they pick attack
// files that suit the weapon in hand. For a helmet, shield or weapon AttachLayer comes last,
// pointing the layer at its named pictures and bringing it into step with the body. An empty code
// drops the layer by nulling its current pointer, which the drawing and palette code test.
void CAnimationCharacterOld::NameAttackSlotsByStyles(int32_t part) {
    const uint8_t styles = m_nAttackStyles;
    if (styles & 0x04) NamePicture(part, kPicA1, "A1");
    if (styles & 0x08) NamePicture(part, kPicA2, "A3");
    if (styles & 0x10) NamePicture(part, kPicA3, "A5");
    if (part != kPartShield) {
        if (styles & 0x20) NamePicture(part, kPicA1, "A2");
        if (styles & 0x40) NamePicture(part, kPicA2, "A4");
        if (styles & 0x80) NamePicture(part, kPicA3, "A6");
        // 1, 2 and 3 lie below 0x04, so none of the bit tests above fires for a shooting style and
        // just the first A-slot is named.
        if (styles == 1) NamePicture(part, kPicA1, "SA");
        if (styles == 2) NamePicture(part, kPicA1, "SX");
    }
    if (styles == 3) NamePicture(part, kPicA1, "A1");
}

void CAnimationCharacterOld::AttachLayer(int32_t part, const uint8_t* colors) {
    SLayer layer = LayerOf(part);
    // The body may be in the middle of a W2 walk when an item changes, so the new layer must start
    // on the same file or its facing would not match.
    const bool walkingOdd = m_pSequenceBodyImage == &m_bodyImages[SlotOf(kPartBody, kPicW2, false)];
    const int west = SlotOf(part, walkingOdd ? kPicW2 : kPicG1, false);
    layer.sequence = &layer.images[size_t(west)];
    // West slots are even with the east partner right after: G1 is 0 and 1, W2 is 2 and 3.
    layer.sequenceEast = &layer.images[size_t(west + 1)];
    CResourceBitmap* gradient = GradientBitmap();
    // A null colors keeps the palette as it was; otherwise the array must hold at least seven
    // entries.
    if (layer.palette != nullptr && colors != nullptr && gradient != nullptr)
        for (int range = 0; range < 7; ++range) layer.palette->SetRange(range, colors[range], *gradient);
    layer.current = UsesEastImages() ? layer.sequenceEast : layer.sequence;
    layer.current->SetSequence(BodyCycle());
    layer.current->SetFrame(m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0);
}

void CAnimationCharacterOld::ClearPartEffects(int32_t part) {
    for (int range : {5, 4, 0}) ClearColorEffect(uint8_t(part | range));
}

void CAnimationCharacterOld::SetArmorCode(char code, const uint8_t* colors) {
    if (static_cast<signed char>(code) > static_cast<signed char>(m_nArmorMaxCode)) return;
    ClearPartEffects(kPartBody);
    // Stored before the naming below, because the body's file names contain the armour code.
    m_nArmorCode = code;
    NamePicture(kPartBody, kPicG1, "G1");
    NamePicture(kPartBody, kPicW2, "W2");
    NamePicture(kPartBody, kPicCast, "CA");
    NameAttackSlotsByStyles(kPartBody);
    CResourceBitmap* gradient = GradientBitmap();
    if (colors != nullptr && gradient != nullptr)
        for (int range : {4, 5, 0}) m_bodyPalette.SetRange(range, colors[range], *gradient);
}

void CAnimationCharacterOld::SetHelmetCode(const char* code, const uint8_t* colors) {
    if (!m_bEquipHelmet) return;
    ClearPartEffects(kPartHelmet);
    m_helmetCode = code != nullptr ? code : "";
    if (IsEmpty(code)) {
        m_pCurrentHelmetImage = m_pSequenceHelmetImage = nullptr;
        if (g_nSpriteMirror == 0) m_pSequenceHelmetEastImage = nullptr;
        return;
    }
    NamePicture(kPartHelmet, kPicG1, "G1");
    NamePicture(kPartHelmet, kPicW2, "W2");
    NamePicture(kPartHelmet, kPicCast, "CA");
    NameAttackSlotsByStyles(kPartHelmet);
    AttachLayer(kPartHelmet, colors);
}

void CAnimationCharacterOld::SetShieldCode(const char* code, const uint8_t* colors) {
    ClearPartEffects(kPartShield);
    m_shieldCode = code != nullptr ? code : "";
    // Hidden weapons hide the shield too, though its code is still remembered.
    if (IsEmpty(code) || m_bHideWeapons) {
        m_pCurrentShieldImage = m_pSequenceShieldImage = m_pSequenceShieldEastImage = nullptr;
        return;
    }
    NamePicture(kPartShield, kPicG1, "G1");
    NamePicture(kPartShield, kPicW2, "W2");
    NameAttackSlotsByStyles(kPartShield);
    AttachLayer(kPartShield, colors);
}

void CAnimationCharacterOld::SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                                           std::span<const uint16_t, 6> values) {
    const bool empty = IsEmpty(code);
    const bool twoHanded = (itemFlags & (kItemTwoHanded | kItemTwoHandedPictures)) != 0;
    m_weaponCode = empty ? "" : code;
    // Must start from zero, since the loop only adds bits; the weights count just as zero or not
    // zero.
    m_nAttackStyles = 0;
    // The weights: slash, backslash and jab into A-slots 1, 2 and 3.
    static constexpr const char* kOneHanded[3] = {"A1", "A3", "A5"};
    static constexpr const char* kTwoHanded[3] = {"A2", "A4", "A6"};
    for (int i = 0; i < 3; ++i) {
        if (values[size_t(i)] == 0) continue;
        // For a two-handed weapon with weights 0 and 2 set, 0x20 << 0 and 0x20 << 2 give 0xA0,
        // naming A2 in the first slot and A6 in the third.
        m_nAttackStyles |= uint8_t((twoHanded ? 0x20 : 0x04) << i);
        const char* suffix = twoHanded ? kTwoHanded[i] : kOneHanded[i];
        NamePicture(kPartBody, kPicA1 + i, suffix);
        NamePicture(kPartShadow, kPicA1 + i, suffix);
        if (!empty) NamePicture(kPartWeapon, kPicA1 + i, suffix);
        // A non-null sequence pointer is the sign that the layer is worn.
        if (m_pSequenceHelmetImage != nullptr) NamePicture(kPartHelmet, kPicA1 + i, suffix);
        if (!twoHanded && m_pSequenceShieldImage != nullptr) NamePicture(kPartShield, kPicA1 + i, suffix);
    }
    // The shooting flags each set the whole value; the last one given wins.
    for (int i : {3, 4}) {
        if (values[size_t(i)] == 0) continue;
        m_nAttackStyles = uint8_t(i - 2);
        const char* suffix = i == 3 ? "SA" : "SX";
        for (int32_t part : {kPartBody, kPartShadow, kPartWeapon, kPartHelmet}) NamePicture(part, kPicA1, suffix);
    }
    // Tested last, so it overrides both the weights and the SA and SX flags.
    if (values[5] != 0) {
        m_nAttackStyles = 3;
        NamePicture(kPartBody, kPicA1, "A1");
        NamePicture(kPartShadow, kPicA1, "A1");
        if (!empty) NamePicture(kPartWeapon, kPicA1, "A1");
        if (m_pSequenceShieldImage != nullptr) NamePicture(kPartShield, kPicA1, "A1");
        NamePicture(kPartHelmet, kPicA1, "A1");
    }
    ClearPartEffects(kPartWeapon);
    m_bWeaponInFront = (itemFlags & kItemWeaponInFront) ? 1 : 0;
    // Leaves only after the styles and the body's attack files are set, so a character with empty
    // hands still gets the right attack pictures.
    if (empty || m_bHideWeapons) {
        m_pCurrentWeaponImage = m_pSequenceWeaponImage = m_pSequenceWeaponEastImage = nullptr;
        return;
    }
    NamePicture(kPartWeapon, kPicG1, "G1");
    NamePicture(kPartWeapon, kPicW2, "W2");
    AttachLayer(kPartWeapon, colors);
}
