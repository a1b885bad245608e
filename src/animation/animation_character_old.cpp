/*
 * Draws a character as a stack of cell images: body, shadow, weapon, shield and helmet, with a
 * west and an east image for each picture. Construction takes its settings from a description or a
 * built-in row, names the body and shadow files and ends by choosing a facing. SetSequence then
 * picks a picture and a cycle group for the layers and hands over to SetDirection, which turns
 * these into the current images and their cycles. Whether east images or mirrored west ones serve
 * the facings above 9 depends on g_nSpriteMirror, which must not change during an object's life,
 * because the names are fixed by it.
 */
#include "animation/animation_character_old.h"

#include <algorithm>
#include <cctype>

#include "animation/animation_character.h"
#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

// The suffixes of the pictures, and those the A-slots take at construction.
constexpr const char* kPictureSuffixes[CAnimationCharacterOld::kPictures] = {"G1", "W2", "CA", "A1", "A3", "A5"};

}  // namespace

using characteranimation::GradientBitmap;
using characteranimation::NameOf;
using characteranimation::SetCellName;

// The steps depend on each other: settings first, then names built from them, then palettes and
// image pointers, and the facing last. Virtual calls made in here reach this class's versions,
// even when a derived object is being built.
CAnimationCharacterOld::CAnimationCharacterOld(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    m_nMoveScale = m_nCurrentMoveScale = g_nEngineMode == 0 ? 8 : 9;
    SetDirectionTable(kStandardDirections);
    // The sound defaults come first here: a description's own values win over them.
    const int low = animationId & 0xF;
    // Without a description the built-in row sets the sound frequency again, while the death sound
    // stays. Low digit 2 thus starts with 4 and ends with 5 from its row, but keeps FAL_01B.
    if (low == 0 || low == 1 || low == 5) {
        m_nSoundFreq = 5;
    } else {
        m_nSoundFreq = 4;
        m_pDeathSound = "FAL_01B";
    }
    if (!ReadIniDescription(GetDescriptionName(animationId))) {
        // The limit of 6 keeps the row inside the seven-entry tables. Id 0x6403 has class group 4
        // and low digit 3 and takes row 3; an id of another group, or with a low digit above 6,
        // gets row 4.
        if (((animationId >> 8) & 0xF) == 4 && low <= 6) {
            ApplyIdRow(animationId, low);
            // Uses the prefix the row has just set, and just when no sound reference is there yet.
            if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
        } else {
            // The sound reference is completed before the fallback names the prefix, so it stays
            // empty.
            (void)CRuleBook::DiscardFormattedNumber(m_nAnimationId);
            ApplyIdRow(animationId, 4);
        }
    }
    // Without a running game the scale of 8 or 9 stands. Otherwise the rule book is given that
    // scale and its answer, cut to eight bits, replaces both the base and the current value.
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        const uint8_t scale =
            uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nCurrentMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    CalculateEllipse();
    // Only the body and shadow can be named now; the other layers need an item code first.
    for (int picture = 0; picture < kPictures; ++picture) {
        NamePicture(kPartBody, picture, kPictureSuffixes[picture]);
        NamePicture(kPartShadow, picture, kPictureSuffixes[picture]);
    }
    // Even slots hold west images and odd slots east ones. With mirroring the odd slots outside
    // the shadow are never named, so the loops below skip them.
    const bool east = g_nSpriteMirror == 0;
    if (m_bFalseColor) {
        CResourceBitmap* gradient = GradientBitmap();
        // The colour array must hold at least seven values.
        if (colors != nullptr && gradient != nullptr)
            for (int range = 0; range < 7; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
        for (int slot = 0; slot < kBodySlots; ++slot)
            if (east || slot % 2 == 0) m_bodyImages[slot].SetPalette(m_bodyPalette);
    }
    // 0x1C has none of the bits in 0xE0 and is not 3, so until it changes the ready sequence uses
    // cycle group 1 and shooting uses group 0.
    m_nAttackStyles = 0x1C;
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImages[0];
    m_pSequenceEastImage = &m_bodyImages[1];
    m_pCurrentShadowImage = m_pSequenceShadowImage = &m_shadowImages[0];
    m_pSequenceShadowEastImage = &m_shadowImages[1];
    for (int slot = 0; slot < kBodySlots; ++slot) {
        if (!east && slot % 2 != 0) continue;
        m_helmetImages[slot].SetPalette(m_helmetPalette);
        // Weapon and shield have no CA picture and so fewer slots than body and helmet; this test
        // keeps the index inside their arrays.
        if (slot < kWeaponSlots) {
            m_weaponImages[slot].SetPalette(m_weaponPalette);
            m_shieldImages[slot].SetPalette(m_shieldPalette);
        }
    }
    m_nCycleGroup = 1;
    m_nLastUnmirroredFacing = 9;
    // Must come last: it reads the image pointers and the cycle group set above, and gives the
    // current images their cycle.
    SetDirection(int16_t(facing));
}

CAnimationCharacterOld::~CAnimationCharacterOld() = default;

// ---- construction ----

void CAnimationCharacterOld::ApplyIdRow(uint16_t, int row) {
    // Both tables are indexed by the id's low digit, so their entries have to stay in line with
    // each other and with the switch below.
    static constexpr const char* kPrefixes[7] = {"UKRV", "UMGR", "CMNK", "MSKL", "UTRX", "MDGU", "MDGU"};
    static constexpr const char* kHeights[7] = {"WPM", "WPL", "WPM", "WPM", "WPL", "WPL", "WPL"};
    m_resRef = kPrefixes[row];
    m_heightCode = m_heightCodeHelmet = kHeights[row];
    m_nArmorMaxCode = '1';
    m_nSoundFreq = row == 1 ? 4 : 5;
    switch (row) {
    case 1: m_bFalseColor = 0, m_bEquipHelmet = 0; break;
    case 2: m_bEquipHelmet = 0; break;
    case 3: m_nColorChunks = 255, m_nColorBlood = 37, m_bDetectedByInfravision = 0; break;
    // This row also serves as the fallback for ids without a row of their own. It is the one row
    // that sets a shadow prefix.
    case 4:
        m_nColorChunks = 255, m_bFalseColor = 0, m_bEquipHelmet = 0, m_bCanLieDown = 0;
        m_shadowResRef = "TSHD";
        break;
    case 5:
    case 6:
        m_nColorChunks = 255, m_nColorBlood = 34, m_bDetectedByInfravision = 0;
        // The personal space is all that separates row 6 from row 5.
        if (row == 6) m_nPersonalSpace = 7;
        break;
    default: break;
    }
}

// ---- names ----

int CAnimationCharacterOld::SlotOf(int32_t part, int picture, bool east) {
    // Returns -1 for a picture the layer does not have, which callers must check before indexing.
    if (picture < 0 || picture >= kPictures) return -1;
    if (part == kPartWeapon || part == kPartShield) {
        if (picture == kPicCast) return -1;
        // Closes the gap left by the missing CA picture. Picture 3, with suffix A1, is slots 6 and
        // 7 for the body but 2 * 2 = 4 and 5 for a weapon.
        if (picture > kPicCast) --picture;
    }
    return picture * 2 + (east ? 1 : 0);
}

// The pointers come back as references, so writing through the result changes the members. The
// shadow has no palette, and its palette pointer is null.
CAnimationCharacterOld::SLayer CAnimationCharacterOld::LayerOf(int32_t part) {
    switch (part) {
    case kPartWeapon:
        return {m_pCurrentWeaponImage, m_pSequenceWeaponImage, m_pSequenceWeaponEastImage, m_weaponImages,
                &m_weaponPalette};
    case kPartShield:
        return {m_pCurrentShieldImage, m_pSequenceShieldImage, m_pSequenceShieldEastImage, m_shieldImages,
                &m_shieldPalette};
    case kPartHelmet:
        return {m_pCurrentHelmetImage, m_pSequenceHelmetImage, m_pSequenceHelmetEastImage, m_helmetImages,
                &m_helmetPalette};
    case kPartShadow:
        return {m_pCurrentShadowImage, m_pSequenceShadowImage, m_pSequenceShadowEastImage, m_shadowImages, nullptr};
    default:
        return {m_pCurrentBodyImage, m_pSequenceBodyImage, m_pSequenceEastImage, m_bodyImages, &m_bodyPalette};
    }
}

CTextString CAnimationCharacterOld::LayerPrefix(int32_t part) const {
    switch (part) {
    case kPartWeapon: return m_heightCode + m_weaponCode;
    case kPartShield: return m_heightCode + m_shieldCode;
    case kPartHelmet: return m_heightCodeHelmet + m_helmetCode;
    // The shadow's prefix stands alone: changing the armour code never changes which shadow files
    // are used.
    case kPartShadow: return m_shadowResRef;
    default: return m_resRef + m_nArmorCode;
    }
}

// Uses the prefix as it is now, so a changed code shows only after the pictures are named again. A
// picture the layer lacks is silently skipped.
void CAnimationCharacterOld::NamePicture(int32_t part, int picture, const char* suffix) {
    const int west = SlotOf(part, picture, false);
    if (west < 0) return;
    std::span<CCellImage> images = LayerOf(part).images;
    const CTextString name = LayerPrefix(part) + suffix;
    SetCellName(images[size_t(west)], name);
    // The shadow needs its second image in both modes, with a different ending in each: "TSHD" and
    // "G1" give TSHDG1 for the west and TSHDG1X or TSHDG1E for the east.
    if (part == kPartShadow) SetCellName(images[size_t(west + 1)], name + (g_nSpriteMirror ? 'X' : 'E'));
    else if (g_nSpriteMirror == 0) SetCellName(images[size_t(west + 1)], name + 'E');
}

void CAnimationCharacterOld::GetPartResRef(CTextString& name, int32_t part) {
    // Emptied first, so each early return below means that there is no name for this part.
    name.Empty();
    if (!HasPaperDoll()) return;
    switch (part) {
    case kPartBody: name = LayerPrefix(kPartBody); break;
    case kPartWeapon:
        if (m_pCurrentWeaponImage == nullptr) return;
        name = m_heightCode + m_weaponCode;
        break;
    case kPartShield:
        if (m_pCurrentShieldImage == nullptr) return;
        name = m_heightCode + m_shieldCode;
        break;
    case kPartHelmet:
        if (!m_bEquipHelmet || m_pCurrentHelmetImage == nullptr) return;
        name = m_heightCode + m_helmetCode;
        break;
    default: return;
    }
    name = CTextString(CResourceName(name).GetText().c_str());
}

bool CAnimationCharacterOld::HasPaperDoll() const {
    // Within class group 4 only low digit 2 has a paper doll, so 0x6402 passes and 0x6403 does
    // not; every other group passes.
    return ((m_nAnimationId >> 8) & 0xF) != 4 || (m_nAnimationId & 0xF) == 2;
}

bool CAnimationCharacterOld::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                               CTextString& fourth) {
    // These are the images chosen for the present facing, so without mirroring a facing above 9
    // reports the east files.
    first = NameOf(m_pCurrentBodyImage);
    second = NameOf(m_pCurrentWeaponImage);
    third = NameOf(m_pCurrentShieldImage);
    fourth = NameOf(m_pCurrentHelmetImage);
    return true;
}

// ---- facings and sequences ----

int32_t CAnimationCharacterOld::IsMirroredDirection() { return g_nSpriteMirror != 0 && m_nFacing > 9 ? 1 : 0; }

bool CAnimationCharacterOld::UsesEastImages() const { return g_nSpriteMirror == 0 && m_nFacing > 9; }

// Two neighbouring facings share a cycle, which makes eight per group. Facings up to 9, and all
// facings when separate east images exist, are simply halved.
int CAnimationCharacterOld::BodyCycle() const {
    int c = m_nFacing;
    if (m_nFacing > 9 && g_nSpriteMirror != 0) {
        const bool walking = (m_pSequenceBodyImage == &m_bodyImages[0] && m_nCycleGroup == 0) ||
                             m_pSequenceBodyImage == &m_bodyImages[SlotOf(kPartBody, kPicW2, false)];
        // Mirrored walking needs exact facings because odd ones have pictures of their own; other
        // sequences treat an odd facing like the even one below it. Facing 13 walking gives 16 -
        // 13 = 3 and cycle 1, while standing gives 17 - 13 = 4 and cycle 2, the same as facing 12
        // with 5 / 2.
        c = walking ? 16 - m_nFacing : (17 - m_nFacing) % 16;
    }
    return m_nCycleGroup * 8 + c / 2;
}

// Sets only the sequence pointers; what is drawn changes when SetDirection next copies one of them
// to the current pointer.
void CAnimationCharacterOld::ChooseSequencePicture(int32_t part, int picture) {
    SLayer layer = LayerOf(part);
    // An absent weapon, shield or helmet must stay without pictures, while body and shadow are
    // always allowed.
    if (part != kPartBody && part != kPartShadow && layer.current == nullptr) return;
    const int west = SlotOf(part, picture, false);
    // A layer without this picture keeps its earlier choice, as a weapon does when the picture is
    // the cast.
    if (west < 0) return;
    layer.sequence = &layer.images[size_t(west)];
    layer.sequenceEast = &layer.images[size_t(west + 1)];
}

void CAnimationCharacterOld::SetDirection(int16_t facing) {
    // Read before the pointers move, so that turning continues the movement at the same frame in
    // the new image.
    const int frame = m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0;
    m_nFacing = int16_t(facing & 15);
    // Walking is recognised by its pictures: G1 in cycle group 0, or W2 in any group.
    const bool walking = (m_pSequenceBodyImage == &m_bodyImages[0] && m_nCycleGroup == 0) ||
                         m_pSequenceBodyImage == &m_bodyImages[SlotOf(kPartBody, kPicW2, false)];
    if (walking) {
        // Walking has sixteen real directions split over two files. Facing 4 is cycle 2 of G1 and
        // facing 5 is cycle 2 of W2, so each step of a turn may swap files for all layers.
        const int picture = (m_nFacing & 1) ? kPicW2 : kPicG1;
        for (int32_t part : {kPartBody, kPartShadow, kPartWeapon, kPartShield, kPartHelmet})
            ChooseSequencePicture(part, picture);
    }
    const bool east = UsesEastImages();
    const int cycle = BodyCycle();
    auto select = [frame](CCellImage*& current, CCellImage* chosen, int n) {
        current = chosen;
        if (current == nullptr) return;
        current->SetSequence(n);
        current->SetFrame(frame);
    };
    // The shadow and body may use different cycles at one facing. At facing 12 in group 0 a
    // mirrored body takes cycle 2, but the shadow takes 12 / 2 = 6 from its second image.
    select(m_pCurrentBodyImage, east ? m_pSequenceEastImage : m_pSequenceBodyImage, cycle);
    // The shadow's east pictures serve every facing above 9, mirrored or not, counted unmirrored.
    select(m_pCurrentShadowImage, m_nFacing > 9 ? m_pSequenceShadowEastImage : m_pSequenceShadowImage,
           m_nCycleGroup * 8 + m_nFacing / 2);
    for (int32_t part : {kPartWeapon, kPartShield, kPartHelmet}) {
        SLayer layer = LayerOf(part);
        if (layer.current != nullptr) select(layer.current, east ? layer.sequenceEast : layer.sequence, cycle);
    }
}

// Chooses pictures and cycle group, lets SetDirection apply them, and then sets the starting
// frame. An unknown sequence keeps its pictures and group but still restarts at frame 0. The
// returned value is the sequence reported to the caller and may differ from the one asked for.
int32_t CAnimationCharacterOld::SetSequence(uint16_t sequence) {
    m_bShowWeapon = 1;
    m_bShowHelmet = 1;
    // The old group and picture are saved before the switch overwrites them; they tell whether a
    // standing sequence is new or repeated.
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = m_pSequenceBodyImage == &m_bodyImages[0];
    bool randomStart = false;
    uint16_t reported = sequence;
    auto all = [this](int picture) {
        for (int32_t part : {kPartBody, kPartShadow, kPartWeapon, kPartShield, kPartHelmet})
            ChooseSequencePicture(part, picture);
    };
    auto bodyAndShadow = [this](int picture) {
        ChooseSequencePicture(kPartBody, picture);
        ChooseSequencePicture(kPartShadow, picture);
    };
    switch (sequence) {
    case SEQ_AWAKE:
    case SEQ_DIE:
    case SEQ_SLEEP:
        bodyAndShadow(kPicG1);
        // Weapon and shield share the first flag and the helmet has the second. Their layers stay
        // attached, so the next sequence can show them again.
        m_bShowWeapon = 0;
        m_bShowHelmet = 0;
        m_nCycleGroup = 6;
        break;
    case SEQ_CAST:
    case SEQ_CONJURE:
        bodyAndShadow(kPicCast);
        ChooseSequencePicture(kPartHelmet, kPicCast);
        m_bShowWeapon = 0;
        // Four pairs of cycle groups: the random pick gives 0, 2, 4 or 6 for conjuring, and
        // casting adds 1 for the odd group of the pair.
        m_nCycleGroup = uint16_t(RandomBelow(4) * 2 + (sequence == SEQ_CAST ? 1 : 0));
        break;
    case SEQ_DAMAGE:
        all(kPicG1);
        m_nCycleGroup = 5;
        break;
    case SEQ_PAUSE:
        all(kPicG1);
        // Just a change into this group starts at a random frame, so creatures that begin to pause
        // together do not move in step. A repeated call starts at frame 0.
        randomStart = !(previousGroup == 2 && wasG1);
        m_nCycleGroup = 2;
        break;
    case SEQ_READY:
    case SEQ_EMERGE:
    case SEQ_HIDE: {
        const uint16_t group = (m_nAttackStyles & 0xE0) ? 3 : 1;
        bodyAndShadow(kPicG1);
        ChooseSequencePicture(kPartWeapon, kPicG1);
        // In group 3 the shield is left on the picture it had before.
        if (group == 1) ChooseSequencePicture(kPartShield, kPicG1);
        ChooseSequencePicture(kPartHelmet, kPicG1);
        randomStart = !(group == previousGroup && wasG1);
        m_nCycleGroup = group;
        // Emerging and hiding look the same as standing ready and are reported as such.
        reported = SEQ_READY;
        break;
    }
    case SEQ_SHOOT:
        all(kPicA1);
        m_nCycleGroup = m_nAttackStyles == 3 ? 1 : 0;
        break;
    case SEQ_TWITCH:
        bodyAndShadow(kPicG1);
        m_bShowWeapon = 0;
        m_bShowHelmet = 0;
        m_nCycleGroup = 7;
        break;
    case SEQ_WALK:
        // The facing's parity then chooses G1 or W2 for every part.
        m_pSequenceBodyImage = &m_bodyImages[0];
        // Group 0 together with the G1 pointer is what SetDirection recognises as walking, so both
        // must be set before it runs.
        m_nCycleGroup = 0;
        break;
    case SEQ_ATTACK_SLASH:
    case SEQ_ATTACK_BACKSLASH:
    case SEQ_ATTACK_JAB:
        all(sequence == SEQ_ATTACK_SLASH ? kPicA1 : sequence == SEQ_ATTACK_BACKSLASH ? kPicA2 : kPicA3);
        m_nCycleGroup = 0;
        // The three attacks differ in picture only; callers see one common attack sequence.
        reported = SEQ_ATTACK;
        break;
    default: break;
    }
    // Every sequence but walking plays at the even facing.
    SetDirection(sequence == SEQ_WALK ? m_nFacing : int16_t(m_nFacing & ~1));
    // SetDirection has carried over the frame of the previous sequence, so it has to be replaced
    // here.
    int frame = 0;
    // The lower limit of 1 keeps an empty cycle from asking for a random number below zero or one
    // below nothing; such a cycle starts at frame 0.
    if (randomStart && m_pCurrentBodyImage != nullptr)
        frame = RandomBelow(std::max(1, m_pCurrentBodyImage->GetSequenceFrameCount(m_pCurrentBodyImage->GetSequence())));
    if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(frame);
    if (m_pCurrentShadowImage != nullptr) m_pCurrentShadowImage->SetFrame(frame);
    if (m_bShowWeapon) {
        if (m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetFrame(frame);
        if (m_pCurrentShieldImage != nullptr) m_pCurrentShieldImage->SetFrame(frame);
    }
    if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) m_pCurrentHelmetImage->SetFrame(frame);
    // Waking shares cycle group 6 with dying and sleeping and differs by this one step back from
    // frame 0.
    if (reported == SEQ_AWAKE) PreviousFrame();
    return int32_t(reported);
}

// ---- frames: every image steps by itself ----

bool CAnimationCharacterOld::IsFirstFrame() {
    return m_pCurrentBodyImage != nullptr && IsFirstFrameOf(*m_pCurrentBodyImage);
}
// Without a body image this answers true while IsFirstFrame answers false, so a caller waiting for
// the end of a sequence is not held up.
bool CAnimationCharacterOld::IsLastFrame() { return m_pCurrentBodyImage == nullptr || IsLastFrameOf(*m_pCurrentBodyImage); }
bool CAnimationCharacterOld::IsFrameInSequence() {
    return m_pCurrentBodyImage != nullptr && IsFrameInSequenceOf(*m_pCurrentBodyImage);
}

void CAnimationCharacterOld::NextFrame() {
    // Layers hidden by the show flags are stepped as well; only null pointers are passed over.
    for (CCellImage* image : {m_pCurrentBodyImage, m_pCurrentShadowImage, m_pCurrentWeaponImage,
                              m_pCurrentShieldImage, m_pCurrentHelmetImage})
        if (image != nullptr) NextFrameOf(*image);
}

void CAnimationCharacterOld::PreviousFrame() {
    for (CCellImage* image : {m_pCurrentBodyImage, m_pCurrentShadowImage, m_pCurrentWeaponImage,
                              m_pCurrentShieldImage, m_pCurrentHelmetImage})
        if (image != nullptr) PreviousFrameOf(*image);
}

bool CAnimationCharacterOld::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    // A missing body still counts as success, with cycle and frame both 0.
    if (m_pCurrentBodyImage == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(*m_pCurrentBodyImage, cycle, frame);
}

// ---- sounds ----

const char* CAnimationCharacterOld::GetArmorSound() {
    // The text lives in a member buffer, so the returned pointer is good until the next call or
    // the end of this object.
    CAnimationCharacter::FormatArmorSound(m_armorSound, m_nAnimationId, m_nArmorCode);
    return m_armorSound;
}

void CAnimationCharacterOld::GetWalkSound(CResourceName& name, int32_t terrain) {
    CAnimationCharacter::GetCharacterWalkSound(*this, name, terrain);
}

// ---- description ----

bool CAnimationCharacterOld::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    // A false result sends the constructor to its built-in rows.
    return ReadDescription(ini);
}

bool CAnimationCharacterOld::ReadDescription(CIniReader& ini) { return ReadTypeDescription(ini, "character_old"); }

// Receives one key at a time, identified by the code of its first four letters. Keys it does not
// know are ignored, so members without a key keep their values.
void CAnimationCharacterOld::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    const char first = value.IsEmpty() ? 0 : value[0];
    switch (code) {
    // A character value is its first character; a NUL there could not be written back.
    case KeyCode("ARMO"):
        if (first != 0) m_nArmorMaxCode = first;
        break;
    case KeyCode("CAN_"): m_bCanLieDown = uint8_t(TextToInt(value)); break;
    case KeyCode("DETE"): m_bDetectedByInfravision = uint8_t(TextToInt(value)); break;
    case KeyCode("EQUI"): m_bEquipHelmet = TextToInt(value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("HIDE"): m_bHideWeapons = TextToInt(value); break;
    // Two keys share these four letters, so the full text has to decide. In "height_code_helmet"
    // the four characters from index 10 are "e_he", which selects the helmet; "height_code" has
    // only 11 characters and goes to the plain code.
    case KeyCode("HEIG"): {
        const std::string_view k(key.c_str(), size_t(key.GetLength()));
        if (k.find("height_code") == std::string_view::npos) break;
        // Characters 11 to 14 tell the helmet's key; a shorter key is the plain height code.
        if (k.size() >= 14 && k.substr(10, 4) == "e_he") m_heightCodeHelmet = value;
        else m_heightCode = value;
        break;
    }
    case KeyCode("RESR"): m_resRef = value; break;
    case KeyCode("SHAD"): m_shadowResRef = value; break;
    default: break;
    }
}

void CAnimationCharacterOld::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base writes its part first, and this type's section is then appended to the same buffer,
    // updating text and length.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    // The key names must keep the first four letters that ReadTypeKey switches on, or a written
    // description would not read back.
    lines.Format("armor_max_code=%c\ncan_lie_down=%d\ndetected_by_infravision=%d\nequip_helmet=%d\nfalse_color=%d\n"
                 "height_code=%s\nheight_code_helmet=%s\nresref=%s\n",
                 m_nArmorMaxCode, int(m_bCanLieDown), int(m_bDetectedByInfravision), m_bEquipHelmet, m_bFalseColor,
                 m_heightCode.c_str(), m_heightCodeHelmet.c_str(), m_resRef.c_str());
    AppendIniSection(text, length, "character_old", lines);
}
