/*
 * Builds a character from up to four layers, body, weapon, shield and helmet, that are drawn from
 * matching cycles and frames. The constructor takes the settings from an INI description or from
 * tables keyed by id bits, then names the body images, hands out palettes and selects a facing.
 * SetSequence chooses the cycle group and the image slot of each layer in the m_pSequence
 * pointers; SetDirection copies these to the m_pCurrent pointers and sets their cycle. The
 * remaining methods read the current pointers, where null means that the layer is not worn.
 */
#include "animation/animation_character.h"

#include <algorithm>
#include <cctype>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

// The text with its character at index replaced, when the text has one there.
void ReplaceAt(CTextString& text, int index, char ch) {
    if (index < text.GetLength()) text.SetAt(index, ch);
}

// Only facings 0 to 8 have cycles of their own; 9 to 15 reuse those of 7 down to 1, so 12 becomes
// 4. The argument must lie within 0 to 15.
int SourceFacing(int facing) { return facing <= 8 ? facing : 16 - facing; }

}  // namespace

namespace characteranimation {

void SetCellName(CCellImage& image, const CTextString& text) {
    image.m_animation.SetNameCreating(CResourceName(text), CCellAnimationRef::kType);
}

// A null image gives an empty text, which lets callers pass layers that are not worn.
CTextString NameOf(const CCellImage* image) {
    return image != nullptr ? CTextString(image->m_animation.GetName().GetText().c_str()) : CTextString();
}

// Null while there is no application, game or master palette, so callers have to test the result.
CResourceBitmap* GradientBitmap() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->m_masterPalette ? game->m_masterPalette->GetBitmap() : nullptr;
}

bool IsEmpty(const char* code) { return code == nullptr || code[0] == 0; }

}  // namespace characteranimation

using characteranimation::NameOf;
using characteranimation::SetCellName;

const char* const CAnimationCharacter::kWalkSounds[16] = {
    nullptr,   "WAL_04 ", "WAL_MT ", "WAL_02 ", "WAL_05 ", "WAL_06 ", "WAL_01 ", "WAL_03 ",
    nullptr,   "WAL_02 ", nullptr,   "WAL_01 ", nullptr,   nullptr,   nullptr,   "WAL_04 ",
};

CAnimationCharacter::CAnimationCharacter(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    // A starting value: with a game present, the rule book is asked with the current scale below
    // and its answer replaces both fields.
    m_nMoveScale = m_nCurrentMoveScale = g_nEngineMode == 0 ? 8 : 9;
    SetDirectionTable(kStandardDirections);
    if (!ReadIniDescription(GetDescriptionName(animationId))) {
        const int race = animationId & 0xF;
        if (race == 0 || race == 1 || race == 5) {
            m_nSoundFreq = 5;
        } else {
            m_nSoundFreq = 4;
            m_pDeathSound = "FAL_01B";
        }
        // The table answers false for an id it has no row for, and the fallback then supplies a
        // complete set of names.
        if (!ApplyIdTable(animationId)) ApplyFallback();
    }
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        const uint8_t scale =
            uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nCurrentMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    // Needs the final body prefix, which serves as the sound reference when no other has been set.
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    // The code is part of each body file name, so it must be set before NameBodyImages: CHMB with
    // code 1 gives CHMB1G1.
    m_nArmorCode = '1';
    NameBodyImages();
    if (m_bFalseColor) ApplyBodyColors(colors);
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImages[kSlotG1];
    // The images of a layer get the same palette up front, whether or not anything is worn yet.
    for (CCellImage& image : m_weaponImages) image.SetPalette(m_weaponPalette);
    for (CCellImage& image : m_shieldImages) image.SetPalette(m_shieldPalette);
    for (CCellImage& image : m_helmetImages) image.SetPalette(m_helmetPalette);
    m_nWeaponStyle = 4;
    // Group 1 is the ready stance for weapon styles other than 5. Its G1 file carries no digit,
    // which agrees with the name NameBodyImages has just set.
    m_nCycleGroup = 1;
    // Agrees with SourceFacing, where facings above 8 borrow the cycles of the opposite side.
    m_nLastUnmirroredFacing = 8;
    // Last, because it reads the sequence pointer and the cycle group set above.
    SetDirection(int16_t(facing));
}

CAnimationCharacter::~CAnimationCharacter() = default;

// ---- construction ----

bool CAnimationCharacter::ApplyIdTable(uint16_t animationId) {
    const int race = animationId & 0xF, female = (animationId >> 4) & 0xF, group = (animationId >> 8) & 0xF;
    // Checked first: an id without an entry takes nothing of either table.
    const bool groupKnown = group <= 3 || (group == 5 && race == 0);
    if (!groupKnown || race > 5 || (race == 3 && group == 2)) return false;
    char classLetter = 0;
    switch (group) {
    // Groups 0 and 1 share the body letter B and differ only in the specific letter, which
    // GetPartResRef puts into the paper-doll name.
    case 0: classLetter = 'B', m_nArmorMaxCode = '4', m_nArmorBaseLetter = 'B', m_nArmorSpecificLetter = 'C'; break;
    case 1: classLetter = 'B', m_nArmorMaxCode = '4', m_nArmorBaseLetter = 'B', m_nArmorSpecificLetter = 'F'; break;
    case 2: classLetter = 'W', m_nArmorMaxCode = '4', m_nArmorBaseLetter = 'W', m_nArmorSpecificLetter = 'W'; break;
    case 3:
        classLetter = 'T', m_nArmorMaxCode = '4', m_nArmorBaseLetter = 'T', m_nArmorSpecificLetter = 'T';
        // With this off, GetPartResRef and GetPartPalette give nothing for the helmet part.
        m_bEquipHelmet = 0;
        break;
    case 5:
        if (race != 0) return false;
        classLetter = 'M', m_nArmorMaxCode = '1', m_nArmorBaseLetter = 'M', m_nArmorSpecificLetter = 'M';
        break;
    default: return false;
    }
    char bodyRace = 0, paperRace = 0;
    const char* height = nullptr;
    switch (race) {
    case 0: bodyRace = paperRace = 'H', height = female ? "WQN" : "WQL"; break;
    case 1: bodyRace = paperRace = 'E', height = "WQM"; break;
    case 2: bodyRace = paperRace = 'D', height = "WQS"; break;
    case 3:
        if (group == 2) return false;
        bodyRace = paperRace = 'I', height = "WQS";
        // Only the male form sets a shield code of its own; while that code is empty,
        // GetPartResRef uses m_heightCode for shields.
        if (!female) m_heightCodeShield = "WQH";
        break;
    case 4:
        bodyRace = !female || group == 2 ? 'D' : 'I', paperRace = 'G', height = "WQS";
        m_heightCodeShield = "WQH";
        break;
    case 5: bodyRace = 'H', paperRace = 'O', height = female ? "WQN" : "WQL"; break;
    default: return false;
    }
    const char gender = female ? 'F' : 'M';
    // The prefix is C, body race, gender and class letter, in that order; the paper-doll prefix
    // differs only in the race letter at index 1.
    m_resRef = CTextString::ConcatStringChar(CTextString::ConcatStringChar(CTextString::ConcatCharString('C', CTextString(bodyRace, 1)), gender), classLetter);
    m_resRefPaperdoll = m_resRef;
    m_resRefPaperdoll.SetAt(1, paperRace);
    m_heightCode = m_heightCodeHelmet = height;
    m_bSplitBams = 1;
    return true;
}

// Gives an unknown id the same prefixes, height code and specific letter as a male of race 0 in
// group 1. The emptied shield code makes shields follow WQL too.
void CAnimationCharacter::ApplyFallback() {
    int32_t discarded = CRuleBook::DiscardFormattedNumber(m_nAnimationId);
    (void)discarded;
    m_nArmorMaxCode = '4';
    m_nArmorSpecificLetter = 'F';
    m_bSplitBams = 1;
    m_resRef = m_resRefPaperdoll = "CHMB";
    m_heightCode = m_heightCodeHelmet = "WQL";
    m_heightCodeShield.Empty();
}

void CAnimationCharacter::ApplyBodyColors(const uint8_t* colors) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CResourceBitmap* gradient =
        game != nullptr && game->m_masterPalette ? game->m_masterPalette->GetBitmap() : nullptr;
    // Reads seven entries, so a non-null array must hold at least that many. Without colours or a
    // gradient the ranges stay as they are, but the images still receive the palette.
    if (colors != nullptr && gradient != nullptr)
        for (int range = 0; range < 7; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
    for (CCellImage& image : m_bodyImages) image.SetPalette(m_bodyPalette);
}

// ---- names ----

void CAnimationCharacter::NameBodyImages() {
    // The names depend on m_resRef and the armor code, so a change of either reaches the images
    // only when they are named again.
    const CTextString base = CTextString::ConcatStringChar(m_resRef, m_nArmorCode);
    SetCellName(m_bodyImages[kSlotG1], CTextString::ConcatStringText(base, "G1"));
    SetCellName(m_bodyImages[kSlotCast], CTextString::ConcatStringText(base, "CA"));
    // Relies on the three attack slots being consecutive and in the order of m_attackSuffixes.
    for (int i = 0; i < 3; ++i)
        SetCellName(m_bodyImages[kSlotA1 + i], CTextString::ConcatStringText(base, m_attackSuffixes[i]));
}

// Renames only the body's G1 slot; the other layers keep their files. Digit 9 turns CHMB1G1 into
// CHMB1G19, which fills the eight characters of a resource name, and 0 gives the name without a
// digit. The cycle has to be selected after this, as SetSequence does through SetDirection.
void CAnimationCharacter::NameSplitBodyImage(char digit) {
    CTextString name = CTextString::ConcatStringText(CTextString::ConcatStringChar(m_resRef, m_nArmorCode), "G1");
    if (digit != 0) name += digit;
    SetCellName(m_bodyImages[kSlotG1], name);
    m_nSplitSuffix = digit;
}

void CAnimationCharacter::GetPartResRef(CTextString& name, int32_t part) {
    // Emptied first, so an unknown part or a layer that is not worn yields an empty name.
    name.Empty();
    switch (part) {
    case kPartBody:
        name = CTextString::ConcatStringChar(m_resRefPaperdoll, m_nArmorCode);
        // Index 3 is the class letter: CHMB1 with specific letter F becomes CHMF1.
        ReplaceAt(name, 3, m_nArmorSpecificLetter);
        break;
    case kPartWeapon:
        if (m_pCurrentWeaponImage == nullptr) return;
        name = CTextString::ConcatStrings(m_heightCode, m_weaponCode);
        // Turns the layer's file prefix into its paper-doll form, for example WQL into WPL.
        ReplaceAt(name, 1, 'P');
        break;
    case kPartShield:
        if (m_pCurrentShieldImage == nullptr) return;
        name = CTextString::ConcatStrings(m_heightCodeShield.IsEmpty() ? m_heightCode : m_heightCodeShield,
                                          m_shieldCode);
        ReplaceAt(name, 1, 'P');
        break;
    case kPartHelmet:
        if (!m_bEquipHelmet || m_pCurrentHelmetImage == nullptr) return;
        name = CTextString::ConcatStrings(m_heightCode, m_helmetCode);
        ReplaceAt(name, 1, 'P');
        break;
    default: return;
    }
    // A paper-doll name is a resource name: eight characters, upper case.
    name = CTextString(CResourceName(name).GetText().c_str());
}

bool CAnimationCharacter::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                            CTextString& fourth) {
    first = NameOf(m_pCurrentBodyImage);
    second = NameOf(m_pCurrentWeaponImage);
    third = NameOf(m_pCurrentShieldImage);
    fourth = NameOf(m_pCurrentHelmetImage);
    return true;
}

CColorPalette* CAnimationCharacter::GetPartPalette(int32_t part) {
    switch (part) {
    // The body images use m_bodyPalette only with false colour on, so otherwise there is no
    // palette to offer.
    case kPartBody: return m_bFalseColor ? &m_bodyPalette : nullptr;
    case kPartWeapon: return m_pCurrentWeaponImage != nullptr ? &m_weaponPalette : nullptr;
    case kPartShield: return m_pCurrentShieldImage != nullptr ? &m_shieldPalette : nullptr;
    case kPartHelmet: return m_bEquipHelmet && m_pCurrentHelmetImage != nullptr ? &m_helmetPalette : nullptr;
    default: return nullptr;
    }
}

// ---- sequences and facings ----

void CAnimationCharacter::ChooseSequenceSlot(int slot, bool weapons, bool helmet) {
    // Changes only the sequence pointers; what is drawn stays the same until SetDirection makes
    // them current.
    m_pSequenceBodyImage = &m_bodyImages[slot];
    // The weapon layers have no CA file: slot 0 is G1, 1 to 3 the A-slots.
    const int layerSlot = slot == kSlotG1 ? 0 : slot - 1;
    // The cast slot has no counterpart among these layers, so it must be passed with weapons
    // false.
    if (weapons) {
        if (m_pCurrentWeaponImage != nullptr) m_pSequenceWeaponImage = &m_weaponImages[layerSlot];
        if (m_pCurrentShieldImage != nullptr) m_pSequenceShieldImage = &m_shieldImages[layerSlot];
    }
    // The helmet is indexed by the body slot itself, so unlike weapon and shield it has an image
    // for casting.
    if (helmet && m_pCurrentHelmetImage != nullptr) m_pSequenceHelmetImage = &m_helmetImages[slot];
}

int32_t CAnimationCharacter::SetSequence(uint16_t sequence) {
    m_bShowWeapon = 1;
    m_bShowHelmet = 1;
    // This and the next line must be read before the switch overwrites both values; they tell
    // whether a stance is being repeated or newly entered.
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = m_pSequenceBodyImage == &m_bodyImages[kSlotG1];
    bool randomStart = false;
    // -1: the row has no split-file column but still clears the digit.
    auto split = [this](char digit) {
        // With split files off the G1 name is left alone, and a single file serves the different
        // groups.
        if (m_bSplitBams) NameSplitBodyImage(digit);
        else m_nSplitSuffix = 0;
    };
    uint16_t reported = sequence;
    switch (sequence) {
    case SEQ_ATTACK:
    case SEQ_ATTACK_SLASH:
    case SEQ_ATTACK_BACKSLASH:
    case SEQ_ATTACK_JAB:
    case SEQ_SHOOT: {
        const int slot = sequence == SEQ_ATTACK_BACKSLASH ? kSlotA2 : sequence == SEQ_ATTACK_JAB ? kSlotA3 : kSlotA1;
        ChooseSequenceSlot(slot, true, true);
        // Groups are counted within each file, so an attack starts again at group 0 of its own A
        // file.
        m_nCycleGroup = 0;
        m_nSplitSuffix = 0;
        // The attack variants are reported as plain SEQ_ATTACK; only shooting keeps its own
        // number.
        reported = sequence == SEQ_SHOOT ? SEQ_SHOOT : SEQ_ATTACK;
        break;
    }
    case SEQ_AWAKE:
        ChooseSequenceSlot(kSlotG1, true, true);
        m_nCycleGroup = 9;
        split('9');
        break;
    case SEQ_CAST:
    case SEQ_CONJURE: {
        ChooseSequenceSlot(kSlotCast, false, true);
        m_bShowWeapon = 0;
        const int r = RandomBelow(4);
        // Casting takes the odd groups and conjuring the even ones: r = 2 gives group 5 for
        // SEQ_CAST and 4 for SEQ_CONJURE.
        m_nCycleGroup = uint16_t(r * 2 + (sequence == SEQ_CAST ? 1 : 0));
        // Named again here so that the file follows the current armor code.
        SetCellName(m_bodyImages[kSlotCast],
                    CTextString::ConcatStringText(CTextString::ConcatStringChar(m_resRef, m_nArmorCode), "CA"));
        m_nSplitSuffix = 0;
        break;
    }
    case SEQ_DAMAGE:
        ChooseSequenceSlot(kSlotG1, true, true);
        m_nCycleGroup = 4;
        split('4');
        break;
    case SEQ_DIE:
        ChooseSequenceSlot(kSlotG1, true, true);
        m_nCycleGroup = 5;
        split('5');
        break;
    case SEQ_PAUSE: {
        ChooseSequenceSlot(kSlotG1, true, true);
        // Group 2 comes up 60 times in 100. Of the other 40, 37 parts in 40 go to group 7 and 3 to
        // group 8, which makes 37 and 3 percent overall.
        if (RandomBelow(100) < 60) {
            m_nCycleGroup = 2;
            // A random first frame is used only on entering the pause from something else; a
            // repeated pause starts at frame 0.
            randomStart = !((previousGroup == 2 || previousGroup == 7 || previousGroup == 8) && wasG1);
        } else {
            m_nCycleGroup = RandomBelow(40) < 37 ? 7 : 8;
        }
        split(char('0' + m_nCycleGroup));
        break;
    }
    case SEQ_READY:
    case SEQ_EMERGE:
    case SEQ_HIDE: {
        // Weapon style 5 has a ready stance of its own in group 3, kept in the split file with
        // digit 3; the other styles use group 1 in the file without a digit.
        const uint16_t group = m_nWeaponStyle == 5 ? 3 : 1;
        m_pSequenceBodyImage = &m_bodyImages[kSlotG1];
        if (m_pCurrentWeaponImage != nullptr) m_pSequenceWeaponImage = &m_weaponImages[0];
        if (m_pCurrentShieldImage != nullptr && group != 3) m_pSequenceShieldImage = &m_shieldImages[0];
        if (m_pCurrentHelmetImage != nullptr) m_pSequenceHelmetImage = &m_helmetImages[kSlotG1];
        m_nCycleGroup = group;
        split(group == 3 ? '3' : 0);
        randomStart = !(group == previousGroup && wasG1);
        // Emerging and hiding look the same as standing ready, so the caller is told SEQ_READY.
        reported = SEQ_READY;
        break;
    }
    case SEQ_TWITCH:
        m_pSequenceBodyImage = &m_bodyImages[kSlotG1];
        // Twitching shows the body alone. The flags are set back to 1 at the start of the next
        // SetSequence.
        m_bShowWeapon = 0;
        m_bShowHelmet = 0;
        m_nCycleGroup = 6;
        split('6');
        break;
    case SEQ_WALK:
        ChooseSequenceSlot(kSlotG1, true, true);
        m_nCycleGroup = 0;
        // The digit names a file and need not equal the group: walking is group 0 in file 1, and
        // sleeping is group 10 in file 9, which it shares with group 9.
        split('1');
        break;
    case SEQ_SLEEP:
        ChooseSequenceSlot(kSlotG1, true, true);
        m_nCycleGroup = 10;
        split('9');
        break;
    default:
        // An unknown sequence keeps the group and images, rewinds the body and hands the number
        // back unchanged.
        if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(0);
        return int32_t(sequence);
    }
    // Makes the chosen images current and sets their cycle; this must come before the random
    // start, which asks for the frame count of that cycle.
    SetDirection(m_nFacing);
    int frame = 0;
    if (randomStart && m_pCurrentBodyImage != nullptr)
        frame = RandomBelow(std::max(1, m_pCurrentBodyImage->GetSequenceFrameCount(m_pCurrentBodyImage->GetSequence())));
    if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(frame);
    if (m_bShowWeapon) {
        if (m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetFrame(frame);
        if (m_pCurrentShieldImage != nullptr) m_pCurrentShieldImage->SetFrame(frame);
    }
    if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) m_pCurrentHelmetImage->SetFrame(frame);
    // Comes after the frames are set, since it steps the layers back from that position.
    if (reported == SEQ_AWAKE) PreviousFrame();
    return int32_t(reported);
}

void CAnimationCharacter::SetDirection(int16_t facing) {
    // Read before the pointers change, so that a turn in mid-sequence continues at the same frame
    // even when the body image is replaced.
    const int frame = m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0;
    m_nFacing = int16_t(facing & 15);
    // Each group holds nine cycles, one for each source facing. Group 2 at facing 12 gives 2 * 9 +
    // 4 = 22.
    const int cycle = m_nCycleGroup * 9 + SourceFacing(m_nFacing);
    auto select = [&](CCellImage*& current, CCellImage* sequence) {
        current = sequence;
        if (current == nullptr) return;
        current->SetSequence(cycle);
        current->SetFrame(frame);
    };
    select(m_pCurrentBodyImage, m_pSequenceBodyImage);
    // A layer that is not worn is skipped, so an old sequence pointer cannot bring it back.
    if (m_pCurrentWeaponImage != nullptr) select(m_pCurrentWeaponImage, m_pSequenceWeaponImage);
    if (m_pCurrentShieldImage != nullptr) select(m_pCurrentShieldImage, m_pSequenceShieldImage);
    if (m_pCurrentHelmetImage != nullptr) select(m_pCurrentHelmetImage, m_pSequenceHelmetImage);
}

// ---- frames ----

bool CAnimationCharacter::IsFirstFrame() { return m_pCurrentBodyImage != nullptr && IsFirstFrameOf(*m_pCurrentBodyImage); }
// Without a body image the sequence counts as finished, so code waiting for its end does not wait
// forever.
bool CAnimationCharacter::IsLastFrame() { return m_pCurrentBodyImage == nullptr || IsLastFrameOf(*m_pCurrentBodyImage); }
bool CAnimationCharacter::IsFrameInSequence() {
    return m_pCurrentBodyImage != nullptr && IsFrameInSequenceOf(*m_pCurrentBodyImage);
}

void CAnimationCharacter::NextFrame() {
    if (m_pCurrentBodyImage == nullptr) return;
    NextFrameOf(*m_pCurrentBodyImage);
    // The body leads: the other layers take its frame number instead of stepping by themselves,
    // which keeps them from drifting apart.
    const int frame = m_pCurrentBodyImage->GetFrame();
    for (CCellImage* layer : {m_pCurrentWeaponImage, m_pCurrentShieldImage, m_pCurrentHelmetImage})
        if (layer != nullptr) layer->SetFrame(frame);
}

void CAnimationCharacter::PreviousFrame() {
    for (CCellImage* image : {m_pCurrentBodyImage, m_pCurrentWeaponImage, m_pCurrentShieldImage, m_pCurrentHelmetImage})
        if (image != nullptr) PreviousFrameOf(*image);
}

bool CAnimationCharacter::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    if (m_pCurrentBodyImage == nullptr) {
        // A missing body reports cycle 0, frame 0 and still counts as success.
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(*m_pCurrentBodyImage, cycle, frame);
}

// ---- extent ----

int32_t CAnimationCharacter::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    // Finds the size that holds the shown layers once their centres are laid on one another;
    // hidden or missing layers do not count.
    rect = CRectangle{};
    centre = CPosition{};
    if (m_pCurrentBodyImage == nullptr) return WidenForOutline(rect, centre);
    CCellImage* layers[4] = {m_pCurrentBodyImage, m_bShowWeapon ? m_pCurrentWeaponImage : nullptr,
                             m_bShowWeapon ? m_pCurrentShieldImage : nullptr,
                             m_bShowHelmet ? m_pCurrentHelmetImage : nullptr};
    int width[4] = {}, height[4] = {}, cx[4] = {}, cy[4] = {};
    bool shown[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (layers[i] == nullptr) continue;
        shown[i] = true;
        layers[i]->GetFrameSize(width[i], height[i]);
        layers[i]->GetFrameCenter(cx[i], cy[i]);
    }
    centre = CPosition{cx[0], cy[0]};
    for (int i = 1; i < 4; ++i)
        if (shown[i]) centre = CPosition{std::max(centre.x, cx[i]), std::max(centre.y, cy[i])};
    int w = 0, h = 0;
    for (int i = 0; i < 4; ++i) {
        if (!shown[i]) continue;
        // The shared centre is the largest one, so each layer is shifted by the difference. A body
        // 40 wide with centre 20 and a weapon 60 wide with centre 35 give a centre of 35 and
        // widths of 55 and 60, so w is 60.
        w = std::max(w, width[i] + centre.x - cx[i]);
        h = std::max(h, height[i] + centre.y - cy[i]);
    }
    rect = CRectangle{0, 0, w, h};
    // The height is taken from the body frame only while it is still 0; later frames do not alter
    // it.
    if (GetHeight() == 0) m_nHeight = height[0];
    return WidenForOutline(rect, centre);
}

void CAnimationCharacter::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                          int32_t heightOffset, int32_t width, int32_t height) {
    // The centre counts from the right edge when mirrored: position.x 200, centre.x 35 and width
    // 60 span 165 to 225 plain and 175 to 235 mirrored.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = position.y - centre.y + heightOffset;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// ---- sounds ----

void CAnimationCharacter::FormatArmorSound(char (&name)[8], uint16_t animationId, char armorCode) {
    name[0] = 0;
    // Group 2 and armor code 1 make no sound, which the caller sees as an empty name.
    if (((animationId >> 8) & 0xF) == 2 || armorCode == '1') return;
    const char text[8] = "ARM_00 ";
    std::copy(text, text + 8, name);
    name[5] = armorCode;
    const int k = RandomBelow(7);
    // One draw in seven ends the name before the letter. Armor code 4 gives ARM_04 for k = 6 and
    // ARM_04c for k = 2.
    name[6] = k == 6 ? 0 : char('a' + k);
}

const char* CAnimationCharacter::GetArmorSound() {
    FormatArmorSound(m_armorSound, m_nAnimationId, m_nArmorCode);
    // Points into this object, so the text is overwritten by the next call and ends with the
    // animation.
    return m_armorSound;
}

void CAnimationCharacter::GetCharacterWalkSound(CCreatureAnimation& animation, CResourceName& name, int32_t terrain) {
    // This one id has its own set of five variants, used only while no walk sound has been set for
    // the animation.
    if (animation.m_walkSound.IsEmpty() && animation.m_nAnimationId == 0x6403) {
        MakeWalkSoundVariant("WAL_19 ", 5, RandomBelow(5), name);
        return;
    }
    // A member pointer named through a derived class passes the access check and still has the
    // base type, so it can be called on any CCreatureAnimation, not just on this class.
    struct SAccess : CCreatureAnimation {
        static void Walk(CCreatureAnimation& a, CResourceName& n, int32_t t) {
            (a.*(&SAccess::GetWalkSoundOf))(n, t, kWalkSounds);
        }
    };
    SAccess::Walk(animation, name, terrain);
}

void CAnimationCharacter::GetWalkSound(CResourceName& name, int32_t terrain) {
    GetCharacterWalkSound(*this, name, terrain);
}

// ---- description ----

bool CAnimationCharacter::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini);
}

bool CAnimationCharacter::ReadDescription(CIniReader& ini) { return ReadTypeDescription(ini, "character"); }

void CAnimationCharacter::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    const char first = value.IsEmpty() ? 0 : value[0];
    switch (code) {
    // A character value is its first character; a NUL there could not be written back.
    case KeyCode("ARMO"):
        if (first != 0) m_nArmorMaxCode = first;
        break;
    // Kept in a byte, so only the low eight bits of the number count: 256 is stored as 0.
    case KeyCode("CAN_"): m_bCanLieDown = uint8_t(TextToInt(value)); break;
    case KeyCode("DETE"): m_bDetectedByInfravision = uint8_t(TextToInt(value)); break;
    case KeyCode("DOUB"): m_bDoubleBlit = TextToInt(value); break;
    case KeyCode("EQUI"): m_bEquipHelmet = TextToInt(value); break;
    case KeyCode("SPLI"): m_bSplitBams = TextToInt(value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("HIDE"): m_bHideWeapons = TextToInt(value); break;
    case KeyCode("HEIG"):
        // These keys share one code, so the full key decides; an unknown key with the same
        // beginning is ignored.
        if (key == "height_code") m_heightCode = value;
        else if (key == "height_code_helmet") m_heightCodeHelmet = value;
        else if (key == "height_code_shield") m_heightCodeShield = value;
        break;
    case KeyCode("RESR"):
        if (key == "resref") m_resRef = value;
        else if (key == "resref_paperdoll") m_resRefPaperdoll = value;
        else if (key == "resref_armor_base" && first != 0) m_nArmorBaseLetter = first;
        else if (key == "resref_armor_specific" && first != 0) m_nArmorSpecificLetter = first;
        break;
    default: break;
    }
}

void CAnimationCharacter::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    // The arguments must stay in the order of the format text, and the key names must match those
    // ReadTypeKey understands for the section to read back.
    lines.Format("armor_max_code=%c\ncan_lie_down=%d\ndetected_by_infravision=%d\ndouble_blit=%d\nequip_helmet=%d\n"
                 "split_bams=%d\nfalse_color=%d\nheight_code=%s\nheight_code_helmet=%s\nheight_code_shield=%s\n"
                 "resref=%s\nresref_paperdoll=%s\nresref_armor_base=%c\nresref_armor_specific=%c\n",
                 m_nArmorMaxCode, int(m_bCanLieDown), int(m_bDetectedByInfravision), m_bDoubleBlit, m_bEquipHelmet,
                 m_bSplitBams, m_bFalseColor, m_heightCode.c_str(), m_heightCodeHelmet.c_str(),
                 m_heightCodeShield.c_str(), m_resRef.c_str(), m_resRefPaperdoll.c_str(), m_nArmorBaseLetter,
                 m_nArmorSpecificLetter);
    AppendIniSection(text, length, "character", lines);
}
