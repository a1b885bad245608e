// The layered monsters' shared life: construction's common steps, the file names, facings over
// eight cycles a group with east files or mirroring, the sequence steps both types end with, the
// weapon layer and the walking sounds.
#include "animation/animation_monster_layered_base.h"

#include <algorithm>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/resource_bitmap.h"
#include "rules/rule_book.h"

using characteranimation::GradientBitmap;
using characteranimation::IsEmpty;
using characteranimation::SetCellName;

namespace {

// Entry 1 of a mirrored body becomes the transparent key: the east shadow pixels are not drawn.
constexpr uint32_t kMirroredShadowEntry = 0x00FF00;

// Leaves the palette as it is when there are no colours or no gradient bitmap. Otherwise colors
// must hold kRangeCount entries.
void SetRanges(CColorPalette& palette, const uint8_t* colors) {
    CResourceBitmap* gradient = GradientBitmap();
    if (colors == nullptr || gradient == nullptr) return;
    for (int range = 0; range < kRangeCount; ++range) palette.SetRange(range, colors[range], *gradient);
}

}  // namespace

// The body pointers are set here already, so that they are valid before the derived constructor
// reaches FinishConstruction.
CAnimationMonsterLayeredBase::CAnimationMonsterLayeredBase() {
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImageG1;
    m_pSequenceEastImage = &m_bodyImageG1E;
    SetDirectionTable(kStandardDirections);
}

CAnimationMonsterLayeredBase::~CAnimationMonsterLayeredBase() = default;

// Gathers one part's pointers, images and palette so that NameLayer can treat body and weapon
// alike. The images stand in the order G1, G1E, G2, G2E: even places are the main files, odd ones
// the east files. Every part other than the weapon gives the body.
CAnimationMonsterLayeredBase::SLayer CAnimationMonsterLayeredBase::LayerOf(int32_t part) {
    if (part == kPartWeapon)
        return {m_pCurrentWeaponImage,
                m_pSequenceWeaponImage,
                m_pSequenceWeaponEastImage,
                {&m_weaponImageG1, &m_weaponImageG1E, &m_weaponImageG2, &m_weaponImageG2E},
                &m_weaponPalette};
    return {m_pCurrentBodyImage,
            m_pSequenceBodyImage,
            m_pSequenceEastImage,
            {&m_bodyImageG1, &m_bodyImageG1E, &m_bodyImageG2, &m_bodyImageG2E},
            &m_bodyPalette};
}

void CAnimationMonsterLayeredBase::NameLayer(int32_t part, const CTextString& prefix) {
    SLayer layer = LayerOf(part);
    SetCellName(*layer.images[0], prefix + "G1");
    SetCellName(*layer.images[2], prefix + "G2");
    // With mirroring on, SetDirection does not choose an east image, so those files stay unnamed.
    if (g_nSpriteMirror != 0) return;
    SetCellName(*layer.images[1], prefix + "G1E");
    SetCellName(*layer.images[3], prefix + "G2E");
}

// The last step of a derived constructor: the id, m_resRef, the move scale and any description
// must be in place, since names, speed and sounds are derived from them here.
void CAnimationMonsterLayeredBase::FinishConstruction(const uint8_t* colors, uint16_t group, uint16_t facing) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        // The rule book receives the type's own scale and its answer replaces both copies; without
        // a game the type's scale stands.
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(m_nAnimationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    NameLayer(kPartBody, m_resRef);
    const bool east = g_nSpriteMirror == 0;
    if (UsesColorRanges()) {
        SetRanges(m_bodyPalette, colors);
        for (CCellImage* image : {&m_bodyImageG1, &m_bodyImageG2}) image->SetPalette(m_bodyPalette);
        // The weapon images get their palette now, although its colours are filled in only when
        // SetWeaponCode finds a weapon.
        for (CCellImage* image : {&m_weaponImageG1, &m_weaponImageG2}) image->SetPalette(m_weaponPalette);
        if (east) {
            for (CCellImage* image : {&m_bodyImageG1E, &m_bodyImageG2E}) image->SetPalette(m_bodyPalette);
            for (CCellImage* image : {&m_weaponImageG1E, &m_weaponImageG2E}) image->SetPalette(m_weaponPalette);
        }
    }
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImageG1;
    m_pSequenceEastImage = &m_bodyImageG1E;
    // A null current weapon image is how the other methods know that no weapon is held.
    m_pCurrentWeaponImage = m_pSequenceWeaponImage = m_pSequenceWeaponEastImage = nullptr;
    m_nCycleGroup = group;
    // Mirrored bodies lose their shadow in one of two ways: through the palette entry if the type
    // has colour ranges, otherwise through the images' own setting.
    if (!east) {
        if (UsesColorRanges()) {
            m_bodyPalette.SetEntry(kShadowIndex, kMirroredShadowEntry);
        } else {
            m_bodyImageG1.SetShadow(false);
            m_bodyImageG2.SetShadow(false);
        }
    }
    // Last, because it needs the image pointers and the cycle group set above.
    SetDirection(int16_t(facing));
}

// ---- facings ----

int32_t CAnimationMonsterLayeredBase::IsMirroredDirection() {
    return g_nSpriteMirror != 0 && m_nFacing > LastUnmirroredFacing() ? 1 : 0;
}

// Each group has eight cycles and two neighbouring facings share one: group 2 with facing 5 gives
// 16 + 2 = 18. Mirrored, facing 12 becomes 5 and uses cycle 2. Subtracting from 17 instead of 16
// keeps the pairs together: facings 10 and 11 become 7 and 6, both cycle 3.
int CAnimationMonsterLayeredBase::CycleOf(int16_t facing) const {
    int c = facing;
    if (g_nSpriteMirror != 0 && facing > 9) c = (17 - facing) % 16;
    return m_nCycleGroup * 8 + c / 2;
}

// The exact mirror image of the facing, without the pairing shift of CycleOf: facing 12 gives 4
// and facing 15 gives 1.
int CAnimationMonsterLayeredBase::FacingClass() const {
    return g_nSpriteMirror != 0 && m_nFacing > 9 ? (16 - m_nFacing) % 16 : m_nFacing;
}

void CAnimationMonsterLayeredBase::SetDirection(int16_t facing) {
    // Read before the body pointer can move to another image, whose own frame count may differ.
    const int frame = m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0;
    // Wraps into 0 to 15: 17 becomes 1 and -1 becomes 15.
    m_nFacing = int16_t(facing & 15);
    const bool east = g_nSpriteMirror == 0 && m_nFacing > LastUnmirroredFacing();
    const int cycle = CycleOf(m_nFacing);
    // The east and west images count their frames apart: the drawn one takes the frame shown.
    auto point = [&](CCellImage*& current, CCellImage* main, CCellImage* eastImage) {
        current = east ? eastImage : main;
        if (current == nullptr) return;
        current->SetSequence(cycle);
        current->SetFrame(frame);
    };
    point(m_pCurrentBodyImage, m_pSequenceBodyImage, m_pSequenceEastImage);
    // The weapon is pointed only if one is held; otherwise its current pointer must stay null.
    if (m_pCurrentWeaponImage != nullptr) point(m_pCurrentWeaponImage, m_pSequenceWeaponImage, m_pSequenceWeaponEastImage);
}

// ---- sequences ----

void CAnimationMonsterLayeredBase::ChooseFile(bool g1) {
    // Only the sequence pointers change here. The drawn images follow at the next SetDirection,
    // which StartSequence calls.
    m_pSequenceBodyImage = g1 ? &m_bodyImageG1 : &m_bodyImageG2;
    m_pSequenceEastImage = g1 ? &m_bodyImageG1E : &m_bodyImageG2E;
    if (m_pCurrentWeaponImage == nullptr) return;
    m_pSequenceWeaponImage = g1 ? &m_weaponImageG1 : &m_weaponImageG2;
    m_pSequenceWeaponEastImage = g1 ? &m_weaponImageG1E : &m_weaponImageG2E;
}

void CAnimationMonsterLayeredBase::StartSequence(bool randomStart, bool awake) {
    // This comes first: it selects the new file and cycle, whose length the random start needs.
    // The frame it carries over is replaced just below.
    SetDirection(m_nFacing);
    int frame = 0;
    if (randomStart && m_pCurrentBodyImage != nullptr)
        frame = RandomBelow(m_pCurrentBodyImage->GetSequenceFrameCount(m_pCurrentBodyImage->GetSequence()));
    if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(frame);
    // The weapon takes the body's frame, random or not, so that the two layers stay in step.
    if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetFrame(frame);
    if (awake) PreviousFrame();
}

// ---- frames: the body decides, the weapon follows ----

bool CAnimationMonsterLayeredBase::IsFirstFrame() {
    return m_pCurrentBodyImage != nullptr && IsFirstFrameOf(*m_pCurrentBodyImage);
}
bool CAnimationMonsterLayeredBase::IsLastFrame() {
    // With no body the sequence counts as finished, while the two other tests answer false, so a
    // caller waiting for the end is not kept waiting.
    return m_pCurrentBodyImage == nullptr || IsLastFrameOf(*m_pCurrentBodyImage);
}
bool CAnimationMonsterLayeredBase::IsFrameInSequence() {
    return m_pCurrentBodyImage != nullptr && IsFrameInSequenceOf(*m_pCurrentBodyImage);
}

void CAnimationMonsterLayeredBase::NextFrame() {
    for (CCellImage* image : {m_pCurrentBodyImage, m_pCurrentWeaponImage})
        if (image != nullptr) NextFrameOf(*image);
}

void CAnimationMonsterLayeredBase::PreviousFrame() {
    for (CCellImage* image : {m_pCurrentBodyImage, m_pCurrentWeaponImage})
        if (image != nullptr) PreviousFrameOf(*image);
}

// ---- the weapon layer ----

void CAnimationMonsterLayeredBase::DropWeapon() {
    // An index of -1 stands for no weapon; CAnimationMonsterLayered stores it as 0, so its unarmed
    // attacks use the first weapon's groups.
    SetWeaponIndex(-1);
    m_pCurrentWeaponImage = m_pSequenceWeaponImage = nullptr;
    if (g_nSpriteMirror == 0) m_pSequenceWeaponEastImage = nullptr;
}

void CAnimationMonsterLayeredBase::SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                                                 std::span<const uint16_t, 6>) {
    m_bSwapWeaponLayer = 0;
    // Done before the early returns, so that losing a weapon also clears its colour effects and
    // the layer swap.
    for (uint8_t range : {uint8_t(0x15), uint8_t(0x14), uint8_t(0x10)}) ClearColorEffect(range);
    if (IsEmpty(code) || m_bHideWeapons) {
        DropWeapon();
        return;
    }
    // Exact: the appearance code as the item gives it, letter case and length included.
    int index = -1;
    // The first match wins: if both codes are equal, the weapon counts as the first.
    for (int i = 0; i < 2 && index < 0; ++i)
        if (WeaponCode(i) == code) index = i;
    if (index < 0) {
        DropWeapon();
        return;
    }
    // The weapon must come from the same file, G1 or G2, that the body is showing.
    const bool g1 = ShowsG1();
    m_pSequenceWeaponImage = g1 ? &m_weaponImageG1 : &m_weaponImageG2;
    m_pSequenceWeaponEastImage = g1 ? &m_weaponImageG1E : &m_weaponImageG2E;
    SetWeaponIndex(index);
    if (itemFlags & kItemWeaponInFront) m_bSwapWeaponLayer = 1;
    // Only the first letter of the code enters the name: "MGNL" with "S1" gives "MGNLS", and
    // NameLayer makes "MGNLSG1" of it. The code cannot be empty here, as IsEmpty was tested above.
    NameLayer(kPartWeapon, m_resRef + code[0]);
    SetRanges(m_weaponPalette, colors);
    const bool east = g_nSpriteMirror == 0 && m_nFacing > LastUnmirroredFacing();
    m_pCurrentWeaponImage = east ? m_pSequenceWeaponEastImage : m_pSequenceWeaponImage;
    // Joins the body in mid-sequence: same cycle, same frame, without restarting the body.
    m_pCurrentWeaponImage->SetSequence(CycleOf(m_nFacing));
    m_pCurrentWeaponImage->SetFrame(m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0);
}

// ---- walking sounds ----

void CAnimationMonsterLayeredBase::GetLayeredWalkSound(CResourceName& name, int32_t terrain, const char* prefix,
                                                       int count, bool terrainTable) {
    // Emptied first, so that every early return below means silence.
    name = CResourceName();
    if (m_walkSound == "-") return;
    const char* base = nullptr;
    if (m_walkSound == "*" || (m_walkSound.IsEmpty() && terrainTable)) {
        // A terrain outside 0 to 15, or one without an entry, makes no sound.
        if (terrain < 0 || terrain >= 16 || kStandardWalkSounds[terrain] == nullptr) return;
        base = kStandardWalkSounds[terrain];
        // The table's sounds use a count of 4, whatever the caller or the description gave.
        count = 4;
    } else if (!m_walkSound.IsEmpty()) {
        // A named sound keeps its count even at 0: the roll then always gives the letter 'a'.
        base = m_walkSound.c_str();
        count = m_nWalkSoundCount;
    } else {
        base = prefix;
    }
    if (base == nullptr) return;
    MakeWalkSoundVariant(base, count, RandomBelow(count), name);
}
