// What the new-style characters wear: the armour letter renames the body files, the helmet, shield
// and weapon codes name and attach their layers, and the weapon style chooses which attack
// pictures the body and every layer show. Each operation renames only the slots it touches, so the
// result depends on the order the items come in.
#include "animation/animation_character.h"

#include <cstring>

#include "animation/character_animation_common.h"
#include "media/image/resource_bitmap.h"

using characteranimation::GradientBitmap;
using characteranimation::IsEmpty;
using characteranimation::SetCellName;

// SLayer holds references to the two image pointers, so assigning to current or sequence of the
// returned value changes this object's own members. Any part code outside the three named layers
// falls through to the body, which therefore needs no case of its own.
CAnimationCharacter::SLayer CAnimationCharacter::LayerOf(int part) {
    switch (part) {
    case kPartWeapon: return {m_pCurrentWeaponImage, m_pSequenceWeaponImage, m_weaponPalette, m_weaponImages};
    case kPartShield: return {m_pCurrentShieldImage, m_pSequenceShieldImage, m_shieldPalette, m_shieldImages};
    case kPartHelmet: return {m_pCurrentHelmetImage, m_pSequenceHelmetImage, m_helmetPalette, m_helmetImages};
    default: return {m_pCurrentBodyImage, m_pSequenceBodyImage, m_bodyPalette, m_bodyImages};
    }
}

// Callers must store the new code in its member before they name files, because the name is built
// from what the members hold at that moment. Weapon and shield share one height code, while the
// helmet has its own.
CTextString CAnimationCharacter::LayerPrefix(int part) const {
    switch (part) {
    case kPartWeapon: return m_heightCode + m_weaponCode;
    case kPartShield: return m_heightCode + m_shieldCode;
    case kPartHelmet: return m_heightCodeHelmet + m_helmetCode;
    default: return m_resRef + m_nArmorCode;
    }
}

// Null suffixes let a shooting style rename just the first A-slot; the other two keep the files of
// the style before.
void CAnimationCharacter::NameAttackSlots(int part, const char* first, const char* second, const char* third) {
    // Body and helmet have a CA slot before their A-slots; weapon and shield do not.
    const int firstSlot = part == kPartBody || part == kPartHelmet ? kSlotA1 : 1;
    std::span<CCellImage> images = LayerOf(part).images;
    const CTextString prefix = LayerPrefix(part);
    const char* suffixes[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        if (suffixes[i] == nullptr) continue;
        SetCellName(images[size_t(firstSlot + i)], prefix + suffixes[i]);
        // The copy takes exactly three bytes, two letters and the closing NUL, so a body suffix
        // must be two characters long. Just the body records its suffixes; the layers are renamed
        // without a trace here.
        if (part == kPartBody) std::memcpy(m_attackSuffixes[i], suffixes[i], 3);
    }
}

// The exact styles are tested before the 0x10 bit, which then catches both other-hand styles: 0x11
// & 0x10 and 0x13 & 0x10 are both nonzero and give A7 to A9. A style matching no branch leaves the
// names alone.
void CAnimationCharacter::NameAttackSlotsByStyle(int part) {
    if (m_nWeaponStyle == kStyleMelee) NameAttackSlots(part, "A1", "A3", "A5");
    else if (m_nWeaponStyle == kStyleTwoHanded) NameAttackSlots(part, "A2", "A4", "A6");
    else if (m_nWeaponStyle & 0x10) NameAttackSlots(part, "A7", "A8", "A9");
    else if (m_nWeaponStyle == kStyleSA) NameAttackSlots(part, "SA", nullptr, nullptr);
    else if (m_nWeaponStyle == kStyleSX) NameAttackSlots(part, "SX", nullptr, nullptr);
    else if (m_nWeaponStyle == kStyleSS) NameAttackSlots(part, "SS", nullptr, nullptr);
}

void CAnimationCharacter::NameLayerG1(int part) {
    CTextString name = LayerPrefix(part) + "G1";
    // The split digit belongs to the body's G1 file alone; layer files never carry it.
    if (part == kPartBody && m_nSplitSuffix != 0) name += m_nSplitSuffix;
    SetCellName(LayerOf(part).images[kSlotG1], name);
}

// Expects the G1 image to be named already. A null colour array or a missing gradient leaves the
// layer's palette as it was; otherwise colors must hold kRangeCount values.
void CAnimationCharacter::AttachLayer(int part, const uint8_t* colors) {
    SLayer layer = LayerOf(part);
    CCellImage& g1 = layer.images[kSlotG1];
    layer.current = layer.sequence = &g1;
    CResourceBitmap* gradient = GradientBitmap();
    if (colors != nullptr && gradient != nullptr)
        for (int range = 0; range < kRangeCount; ++range) layer.palette.SetRange(range, colors[range], *gradient);
    const int facing = m_nFacing;
    // Nine cycles per group cover facings 0 to 8, and higher facings reuse them mirrored. Group 1
    // at facing 12 gives 1 * 9 + (16 - 12) = cycle 13.
    g1.SetSequence(m_nCycleGroup * 9 + (facing <= 8 ? facing : 16 - facing));
    // Taking over the body's frame keeps a newly worn item in step with a body already in motion.
    g1.SetFrame(m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0);
}

// Null pointers are the mark of an absent layer that the other setters test. The images keep their
// file names, so a later attach has to name them again for a new code.
void CAnimationCharacter::RemoveLayer(int part) {
    SLayer layer = LayerOf(part);
    layer.current = layer.sequence = nullptr;
}

void CAnimationCharacter::ClearPartEffects(int part) {
    // The part code fills bits 4-7 and the range bits 0-3, so range 5 of the helmet is 0x30 | 5 =
    // 0x35.
    for (int range : {5, 4, 0}) ClearColorEffect(uint8_t(part | range));
}

void CAnimationCharacter::SetArmorCode(char code, const uint8_t* colors) {
    // A code above the maximum is refused before anything changes, so names, colours and effects
    // all stay as they were.
    if (static_cast<signed char>(code) > static_cast<signed char>(m_nArmorMaxCode)) return;
    // A prefix from a description may be shorter than four letters: only a letter it has changes.
    if (m_resRef.GetLength() > 3) m_resRef.SetAt(3, code == m_nArmorMaxCode ? m_nArmorSpecificLetter : m_nArmorBaseLetter);
    ClearPartEffects(kPartBody);
    m_nArmorCode = code;
    // The prefix letter and the armour code must both be set by now, since LayerPrefix joins them.
    // With maximum '4' and letters 'B' and 'F', code '2' ends the prefix in "B2" and code '4' in
    // "F4".
    NameLayerG1(kPartBody);
    SetCellName(m_bodyImages[kSlotCast], LayerPrefix(kPartBody) + "CA");
    NameAttackSlotsByStyle(kPartBody);
    CResourceBitmap* gradient = GradientBitmap();
    if (colors != nullptr && gradient != nullptr)
        for (int range : {4, 5, 0}) m_bodyPalette.SetRange(range, colors[range], *gradient);
}

void CAnimationCharacter::SetHelmetCode(const char* code, const uint8_t* colors) {
    // A type that cannot show helmets ignores the call completely and does not even store the
    // code.
    if (!m_bEquipHelmet) return;
    ClearPartEffects(kPartHelmet);
    m_helmetCode = code != nullptr ? code : "";
    if (IsEmpty(code)) {
        RemoveLayer(kPartHelmet);
        return;
    }
    NameLayerG1(kPartHelmet);
    SetCellName(m_helmetImages[kSlotCast], LayerPrefix(kPartHelmet) + "CA");
    NameAttackSlotsByStyle(kPartHelmet);
    AttachLayer(kPartHelmet, colors);
}

void CAnimationCharacter::SetShieldCode(const char* code, const uint8_t* colors) {
    ClearPartEffects(kPartShield);
    m_shieldCode = code != nullptr ? code : "";
    // The code is stored even while weapons are hidden; just the layer is withheld.
    if (IsEmpty(code) || m_bHideWeapons) {
        RemoveLayer(kPartShield);
        return;
    }
    NameLayerG1(kPartShield);
    // Only these two styles have shield pictures chosen here. Under any other style the A-slots
    // keep their names, and a later change of weapon may rename them.
    if (m_nWeaponStyle == kStyleMelee) NameAttackSlots(kPartShield, "A1", "A3", "A5");
    else if (m_nWeaponStyle == kStyleSS) NameAttackSlots(kPartShield, "SS", nullptr, nullptr);
    AttachLayer(kPartShield, colors);
}

// Sorts the item into one of four cases by its attack weights and flags. Shooting and two-handed
// weapons share the tail of this method, while one-handed weapons and those for the other hand go
// to their own methods and return.
void CAnimationCharacter::SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                                        std::span<const uint16_t, 6> values) {
    const bool empty = IsEmpty(code);
    const bool helmet = m_pSequenceHelmetImage != nullptr;
    // No melee weight at all means a shooting item, and the first nonzero flag in the order SA,
    // SX, SS decides the style.
    if (values[0] == 0 && values[1] == 0 && values[2] == 0) {
        const char* suffix = nullptr;
        if (values[3] != 0) m_nWeaponStyle = kStyleSA, suffix = "SA";
        else if (values[4] != 0) m_nWeaponStyle = kStyleSX, suffix = "SX";
        else if (values[5] != 0) m_nWeaponStyle = kStyleSS, suffix = "SS";
        else return;  // no attack of any kind: not even the code is kept
        m_weaponCode = empty ? "" : code;
        NameAttackSlots(kPartBody, suffix, nullptr, nullptr);
        if (m_nWeaponStyle != kStyleSS || !empty) NameAttackSlots(kPartWeapon, suffix, nullptr, nullptr);
        // The SS style leaves a hand for the shield, so a shield already worn has to follow to the
        // SS pictures. SetShieldCode does the same when the shield comes second.
        if (m_nWeaponStyle == kStyleSS && m_pSequenceShieldImage != nullptr)
            NameAttackSlots(kPartShield, suffix, nullptr, nullptr);
        if (helmet) NameAttackSlots(kPartHelmet, suffix, nullptr, nullptr);
    } else if (itemFlags & kItemOtherHand) {
        SetOffHandWeapon(code, colors);
        return;
    } else if (!(itemFlags & (kItemTwoHanded | kItemTwoHandedPictures))) {
        SetMainHandWeapon(code, colors);
        return;
    } else {
        m_weaponCode = empty ? "" : code;
        m_nWeaponStyle = kStyleTwoHanded;
        NameAttackSlots(kPartBody, "A2", "A4", "A6");
        if (!empty) NameAttackSlots(kPartWeapon, "A2", "A4", "A6");
        if (helmet) NameAttackSlots(kPartHelmet, "A2", "A4", "A6");
    }
    ClearPartEffects(kPartWeapon);
    if (empty || m_bHideWeapons) {
        RemoveLayer(kPartWeapon);
        return;
    }
    NameLayerG1(kPartWeapon);
    m_bWeaponInFront = (itemFlags & kItemWeaponInFront) ? 1 : 0;
    AttachLayer(kPartWeapon, colors);
}

// Reads the shield layer and the old style to tell whether the other hand holds a weapon, so both
// must still be those from before this call.
void CAnimationCharacter::SetMainHandWeapon(const char* code, const uint8_t* colors) {
    ClearPartEffects(kPartWeapon);
    const bool empty = IsEmpty(code);
    m_weaponCode = empty ? "" : code;
    bool keepAttackSlots = false;
    if (m_pCurrentShieldImage != nullptr) {
        // Both bits of 0x11 must be set, which holds for 0x11 and 0x13 but not for SA, whose value
        // 1 has just the low bit.
        if ((m_nWeaponStyle & kStyleOffHand) == kStyleOffHand) {
            // A weapon is in the other hand: both hands now, the body and helmet keep their pictures.
            m_nWeaponStyle = kStyleBothHands;
            if (!empty) NameAttackSlots(kPartWeapon, "A7", "A8", "A9");
            keepAttackSlots = true;
        } else if (m_nWeaponStyle == kStyleSS) {
            NameAttackSlots(kPartShield, "A1", "A3", "A5");
        }
    }
    // Without a shield layer, a style left over from a weapon in the other hand also ends here and
    // becomes plain melee.
    if (!keepAttackSlots) {
        m_nWeaponStyle = kStyleMelee;
        NameAttackSlots(kPartBody, "A1", "A3", "A5");
        if (!empty) NameAttackSlots(kPartWeapon, "A1", "A3", "A5");
        if (m_pSequenceHelmetImage != nullptr) NameAttackSlots(kPartHelmet, "A1", "A3", "A5");
    }
    if (empty || m_bHideWeapons) {
        RemoveLayer(kPartWeapon);
        return;
    }
    NameLayerG1(kPartWeapon);
    AttachLayer(kPartWeapon, colors);
}

void CAnimationCharacter::SetOffHandWeapon(const char* code, const uint8_t* colors) {
    ClearPartEffects(kPartShield);
    const bool empty = IsEmpty(code);
    m_shieldCode = empty ? "" : code;
    // Emptying the other hand leaves the weapon style and the body's attack pictures unchanged;
    // the next SetMainHandWeapon finds no shield layer and sets them back to melee.
    if (empty || m_bHideWeapons) {
        RemoveLayer(kPartShield);
        return;
    }
    // The mask 0x12 matches 0x13 but not 0x11, since 0x11 & 0x12 = 0x10. A melee or two-weapon
    // style still needs a stored main-hand code to count as both hands; every other style becomes
    // the other hand alone.
    if (m_nWeaponStyle == kStyleMelee || (m_nWeaponStyle & 0x12) == 0x12) {
        if (!m_weaponCode.IsEmpty()) {
            m_nWeaponStyle = kStyleBothHands;
            NameAttackSlots(kPartWeapon, "A7", "A8", "A9");
        } else {
            m_nWeaponStyle = kStyleOffHand;
        }
    } else {
        m_nWeaponStyle = kStyleOffHand;
    }
    // Body, shield layer and a worn helmet must all take the A7 to A9 set together, or their
    // attack pictures would not match.
    NameAttackSlots(kPartBody, "A7", "A8", "A9");
    NameAttackSlots(kPartShield, "A7", "A8", "A9");
    if (m_pSequenceHelmetImage != nullptr) NameAttackSlots(kPartHelmet, "A7", "A8", "A9");
    NameLayerG1(kPartShield);
    AttachLayer(kPartShield, colors);
}
