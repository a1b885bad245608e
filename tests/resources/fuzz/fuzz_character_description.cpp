// Both character types' descriptions over any text: the [general] and [character] or
// [character_old] sections are read into an animation, the description is written and read again
// into a second one, which must hold the same values; then every value of the sections is handed to
// the equipment operations as armour, helmet, shield and weapon codes, and every sequence and
// facing is played, with the paper-doll and current names asked for all along. No name may be
// composed past the end of a short prefix or code, and no image pointer may leave its own images.
// The layered monsters' [monster_layered] and [monster_layered_spell] sections go the same way, and
// so do the multi-part monsters' [monster_multi], [multi_new] and [monster_quadrant], whose drawn
// sets must stay sets of their own blocks.
#include <SDL_log.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "animation/animation_character.h"
#include "animation/animation_character_old.h"
#include "animation/animation_monster.h"
#include "animation/animation_monster_old.h"
#include "animation/animation_monster_layered.h"
#include "animation/animation_monster_layered_spell.h"
#include "animation/animation_monster_multi.h"
#include "animation/animation_monster_quadrant.h"
#include "animation/animation_multi_new.h"
#include "core/settings/script_state.h"
#include "core/types/text_scan.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"
#include "fuzz_run_folder.h"

namespace {

// Colours for the animation under test and its equipment calls. The second animation of each round
// trip is built with a null pointer in their place, so the two start from different constructor
// arguments.
constexpr uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};

// A text value as the writer writes it and the reader trims it: up to a NUL, without trailing blanks.
std::string_view Written(const CTextString& value) {
    return TrimWhiteRight(std::string_view(value.c_str()));
}

// The test runs one way: an empty read value demands nothing of back, since a key without a value
// may leave the second animation with its own default. The back side is not trimmed, so a read
// value of "AB" plus two blanks passes only if back holds exactly "AB". The original must
// therefore be the first argument.
void SameText(const CTextString& read, const CTextString& back) {
    const std::string_view expected = Written(read);
    if (!expected.empty() && expected != std::string_view(back.c_str())) std::abort();
}

// Zero stands for a letter that was not given and is not compared; any other value must return
// unchanged.
void SameCharacter(char read, char back) {
    if (read != 0 && read != back) std::abort();
}

// A null pointer passes, so callers that need an image test for null themselves. The range is half
// open: one past the last image fails, and with an empty span nothing but null passes.
bool Owns(std::span<const CCellImage> images, const CCellImage* image) {
    return image == nullptr || (image >= images.data() && image < images.data() + images.size());
}

// The written description, parsed again; it must reach the section's last key.
void Rewrite(CCreatureAnimation& a, CIniReader& out, const char* lastKey) {
    std::unique_ptr<char[]> text;
    size_t length = 0;
    a.WriteIniDescription(text, length);
    // The length must equal the distance to the first NUL, which proves both that the text is
    // terminated and that no NUL sits inside it. A value cut short by an embedded NUL would
    // otherwise go unnoticed in the parse below.
    if (text == nullptr || std::strlen(text.get()) != length) std::abort();
    const std::string_view written(text.get(), length);
    // The line break before the key and the equals sign after it force a whole-key match at the
    // start of a line. Searching for "resref" alone would also be satisfied by "resref_weapon2".
    if (written.find(std::string("\n") + lastKey + "=") == std::string_view::npos) std::abort();
    out.ParseText(written);
}

// Here and in the other overloads a is the animation read from the input and b the one read from
// the rewritten text. Swapping them would weaken the texts and letters, whose helpers skip empty
// values of the first argument only; the flags must match in both directions.
void Compare(const CAnimationCharacter& a, const CAnimationCharacter& b) {
    SameText(a.m_resRef, b.m_resRef);
    SameText(a.m_resRefPaperdoll, b.m_resRefPaperdoll);
    SameText(a.m_heightCode, b.m_heightCode);
    SameText(a.m_heightCodeHelmet, b.m_heightCodeHelmet);
    SameText(a.m_heightCodeShield, b.m_heightCodeShield);
    SameCharacter(a.m_nArmorMaxCode, b.m_nArmorMaxCode);
    SameCharacter(a.m_nArmorBaseLetter, b.m_nArmorBaseLetter);
    SameCharacter(a.m_nArmorSpecificLetter, b.m_nArmorSpecificLetter);
    if (a.m_bCanLieDown != b.m_bCanLieDown || a.m_bDetectedByInfravision != b.m_bDetectedByInfravision ||
        a.m_bDoubleBlit != b.m_bDoubleBlit || a.m_bEquipHelmet != b.m_bEquipHelmet || a.m_bSplitBams != b.m_bSplitBams ||
        a.m_bFalseColor != b.m_bFalseColor)
        std::abort();
}

void Compare(const CAnimationCharacterOld& a, const CAnimationCharacterOld& b) {
    SameText(a.m_resRef, b.m_resRef);
    SameText(a.m_heightCode, b.m_heightCode);
    SameText(a.m_heightCodeHelmet, b.m_heightCodeHelmet);
    SameCharacter(a.m_nArmorMaxCode, b.m_nArmorMaxCode);
    if (a.m_bCanLieDown != b.m_bCanLieDown || a.m_bDetectedByInfravision != b.m_bDetectedByInfravision ||
        a.m_bEquipHelmet != b.m_bEquipHelmet || a.m_bFalseColor != b.m_bFalseColor)
        std::abort();
}

// Weapon, shield, helmet and sequence body may be null, meaning nothing is selected. The current
// body image may not, whether or not a description was accepted, because Check drives the
// animation in both cases.
void CheckPointers(const CAnimationCharacter& a) {
    if (!Owns(a.m_bodyImages, a.m_pCurrentBodyImage) || !Owns(a.m_bodyImages, a.m_pSequenceBodyImage) ||
        !Owns(a.m_weaponImages, a.m_pCurrentWeaponImage) || !Owns(a.m_shieldImages, a.m_pCurrentShieldImage) ||
        !Owns(a.m_helmetImages, a.m_pCurrentHelmetImage) || a.m_pCurrentBodyImage == nullptr)
        std::abort();
}

// This type has a shadow layer to check and no separate sequence body pointer; the rule that the
// current body is never null is the same.
void CheckPointers(const CAnimationCharacterOld& a) {
    if (!Owns(a.m_bodyImages, a.m_pCurrentBodyImage) || !Owns(a.m_shadowImages, a.m_pCurrentShadowImage) ||
        !Owns(a.m_weaponImages, a.m_pCurrentWeaponImage) || !Owns(a.m_shieldImages, a.m_pCurrentShieldImage) ||
        !Owns(a.m_helmetImages, a.m_pCurrentHelmetImage) || a.m_pCurrentBodyImage == nullptr)
        std::abort();
}

// ---- the layered monsters: [monster_layered] and [monster_layered_spell] ----

void Compare(const CAnimationMonsterLayered& a, const CAnimationMonsterLayered& b) {
    SameText(a.m_resRef, b.m_resRef);
    SameText(a.m_weapon1Code, b.m_weapon1Code);
    SameText(a.m_weapon2Code, b.m_weapon2Code);
}

void Compare(const CAnimationMonsterLayeredSpell& a, const CAnimationMonsterLayeredSpell& b) {
    SameText(a.m_resRef, b.m_resRef);
    SameText(a.m_weapon1Code, b.m_weapon1Code);
    SameText(a.m_weapon2Code, b.m_weapon2Code);
    if (a.m_bDualAttack != b.m_bDualAttack || a.m_bFalseColor != b.m_bFalseColor ||
        a.m_bInvulnerable != b.m_bInvulnerable)
        std::abort();
}

// Both pointers of each layer stay on the layer's own four images; a weapon is drawn only from a
// name of the prefix and one letter.
void CheckPointers(const CAnimationMonsterLayeredBase& a) {
    // The images are separate members and not one array, so the address range test of Owns cannot
    // be used. Their addresses are listed and searched instead.
    const CCellImage* body[] = {&a.m_bodyImageG1, &a.m_bodyImageG1E, &a.m_bodyImageG2, &a.m_bodyImageG2E};
    const CCellImage* weapon[] = {&a.m_weaponImageG1, &a.m_weaponImageG1E, &a.m_weaponImageG2, &a.m_weaponImageG2E};
    // Taking the array by reference to exactly four entries keeps its size, so std::end works and
    // a list of another length does not compile.
    auto in = [](const CCellImage* const (&images)[4], const CCellImage* image) {
        return image == nullptr || std::find(std::begin(images), std::end(images), image) != std::end(images);
    };
    // The null test comes in addition to the search because the lambda lets null through. Facing
    // and facing class must both stay within 0 to 15 whatever direction was passed in, and the
    // cycle group may not exceed 5.
    if (a.m_pCurrentBodyImage == nullptr || !in(body, a.m_pCurrentBodyImage) || !in(body, a.m_pSequenceBodyImage) ||
        !in(body, a.m_pSequenceEastImage) || !in(weapon, a.m_pCurrentWeaponImage) ||
        !in(weapon, a.m_pSequenceWeaponImage) || !in(weapon, a.m_pSequenceWeaponEastImage) || a.m_nFacing < 0 ||
        a.m_nFacing > 15 || a.m_nCycleGroup > 5 || a.FacingClass() < 0 || a.FacingClass() > 15)
        std::abort();
}

void CheckPointers(const CAnimationMonsterLayered& a) {
    // The cast picks the base class overload. Without it the call would resolve to this same
    // function and recurse without end.
    CheckPointers(static_cast<const CAnimationMonsterLayeredBase&>(a));
    if (a.m_nWeaponIndex > 1) std::abort();
}

// Every value of the section as each kind of code, then every sequence at every facing.
template <class T>
void Drive(T& a, const CIniSection* section, int16_t facing) {
    // The strings are declared outside the lambda and reused for each question, so a call also has
    // to cope with an output that still holds an earlier name.
    CTextString name, first, second, third, fourth;
    auto ask = [&] {
        // Asks for parts 0x00, 0x10, 0x20, 0x30 and 0x40. A resource name has at most 8
        // characters, so a longer composed name is a failure.
        for (int32_t part = 0; part <= 0x40; part += 0x10) {
            a.GetPartResRef(name, part);
            if (name.GetLength() > 8) std::abort();
        }
        a.GetCurrentResRefs(first, second, third, fourth);
        CheckPointers(a);
    };
    // The section is missing when the input has no such heading. The equipment step is then
    // skipped, but the sequences below still run.
    if (section != nullptr) {
        for (const CIniPair& pair : section->GetPairs()) {
            const char* code = pair.m_value.c_str();
            const uint32_t number = uint32_t(TextToInt(pair.m_value));
            // Each entry carries one bit of the number at its own weight, so the input decides
            // which of the six are non-zero. A value of 37 is 32 + 4 + 1 and gives {1, 0, 4, 0, 0,
            // 32}.
            const uint16_t values[6] = {uint16_t(number & 1), uint16_t(number & 2), uint16_t(number & 4),
                                        uint16_t(number & 8), uint16_t(number & 16), uint16_t(number & 32)};
            // For an empty value code[0] is the terminating NUL, so the armour call also meets a
            // zero letter.
            a.SetArmorCode(code[0], kColors);
            a.SetHelmetCode(code, kColors);
            // Bit 6 of the number withholds the colours: 37 passes kColors, while 100, which is 64
            // + 32 + 4, passes a null pointer.
            a.SetShieldCode(code, number & 64 ? nullptr : kColors);
            a.SetWeaponCode(code, kColors, number, values);
            ask();
        }
    }
    // Each sequence gets one direction, facing + sequence, and the sum is not reduced to 0 to 15.
    // With a facing of 15 the calls run from 15 to 33. Stepping a frame forward and back comes
    // before the questions, so the pointers are checked after playback has moved.
    for (uint16_t sequence = 0; sequence <= 18; ++sequence) {
        a.SetSequence(sequence);
        a.SetDirection(int16_t(facing + sequence));
        a.NextFrame();
        a.PreviousFrame();
        ask();
    }
}

// Runs one input through one type. A refused description skips only the round trip; the animation
// is driven either way, so one left as a refused read leaves it must also keep its pointers valid.
template <class T>
void Check(uint16_t id, const std::string& text, const char* section, const char* lastKey) {
    CIniReader ini;
    ini.ParseText(text);
    // The starting facing comes from the text's length, so it varies between inputs without using
    // up a byte of them: 35 characters give facing 3.
    const int16_t facing = int16_t(text.size() % 16);
    T a(id, kColors, uint16_t(facing));
    const bool read = a.ReadDescription(ini);
    if (read) {
        CIniReader written;
        Rewrite(a, written, lastKey);
        // Null colours and facing 0 differ from what the first animation got, so equal values have
        // to come from the written description and not from equal construction.
        T b(id, nullptr, 0);
        if (!b.ReadDescription(written)) std::abort();
        // The comparison has to come before Drive, which gives the first animation new equipment
        // codes that the second never receives.
        Compare(a, b);
    }
    Drive(a, ini.FindSection(section), facing);
}

// ---- the monster types' [monster] and [monster_old] sections ----

void Compare(const CAnimationMonster& a, const CAnimationMonster& b) {
    SameText(a.m_resRef, b.m_resRef);
    // File palettes without either name are written as two empty values, which the reader skips.
    const bool palettes = a.m_bFilePalettes && (a.m_palette1.IsSet() || a.m_palette2.IsSet());
    if (a.m_bCanLieDown != b.m_bCanLieDown || a.m_bDetectedByInfravision != b.m_bDetectedByInfravision ||
        a.m_bFalseColor != b.m_bFalseColor || a.m_bPathSmooth != b.m_bPathSmooth || a.m_bSplitBams != b.m_bSplitBams ||
        a.m_bTranslucent != b.m_bTranslucent || (palettes && !b.m_bFilePalettes))
        std::abort();
    // The palette names are text values too: the same up to a NUL and without trailing blanks.
    if (palettes && (Written(a.m_palette1.GetText()) != std::string_view(b.m_palette1.GetText().c_str()) ||
                     Written(a.m_palette2.GetText()) != std::string_view(b.m_palette2.GetText().c_str())))
        std::abort();
}

void Compare(const CAnimationMonsterOld& a, const CAnimationMonsterOld& b) {
    SameText(a.m_resRef, b.m_resRef);
    if (a.m_bDetectedByInfravision != b.m_bDetectedByInfravision || a.m_bFalseColor != b.m_bFalseColor ||
        a.m_bTranslucent != b.m_bTranslucent)
        std::abort();
}

// Null counts as a match, so the callers below reject it separately for the current body image.
bool OneOf(const CCellImage* image, const CCellImage& first, const CCellImage& second) {
    return image == nullptr || image == &first || image == &second;
}

void CheckPointers(const CAnimationMonster& a) {
    if (a.m_pCurrentBodyImage == nullptr || !OneOf(a.m_pCurrentBodyImage, a.m_bodyImageG1, a.m_bodyImageG2) ||
        !OneOf(a.m_pSequenceBodyImage, a.m_bodyImageG1, a.m_bodyImageG2) ||
        !OneOf(a.m_pCurrentWeaponImage, a.m_weaponImageG1, a.m_weaponImageG2) ||
        !OneOf(a.m_pCurrentGlowImage, a.m_glowImageG1, a.m_glowImageG2))
        std::abort();
}

void CheckPointers(const CAnimationMonsterOld& a) {
    const CCellImage* current = a.m_pCurrentBodyImage;
    // The current image may be any of four, the two groups or their E counterparts, so two pair
    // tests are joined. Null would pass either one and is ruled out first.
    if (current == nullptr || !(OneOf(current, a.m_bodyImageG1, a.m_bodyImageG2) ||
                                OneOf(current, a.m_bodyImageG1E, a.m_bodyImageG2E)))
        std::abort();
}

// Every value of the section as a weapon code, then every sequence at every facing.
template <class T>
void DriveMonster(T& a, const CIniSection* section, int16_t facing) {
    CTextString name, first, second, third, fourth;
    auto ask = [&] {
        a.GetPartResRef(name, 0);
        if (name.GetLength() > 8) std::abort();
        a.GetCurrentResRefs(first, second, third, fourth);
        CheckPointers(a);
    };
    if (section != nullptr) {
        for (const CIniPair& pair : section->GetPairs()) {
            const uint32_t number = uint32_t(TextToInt(pair.m_value));
            // Only the last of the six values varies, with the lowest bit of the number: 37 gives
            // 1 and 36 gives 0.
            const uint16_t values[6] = {0, 0, 0, 0, 0, uint16_t(number & 1)};
            a.SetWeaponCode(pair.m_value.c_str(), kColors, number, values);
            ask();
        }
    }
    for (uint16_t sequence = 0; sequence <= 18; ++sequence) {
        a.SetSequence(sequence);
        a.SetDirection(int16_t(facing + sequence));
        a.NextFrame();
        a.PreviousFrame();
        CRectangle rect;
        CPosition centre;
        // The extent is requested for the frame just reached, and its result is not compared; the
        // call only has to complete.
        a.GetFrameExtent(rect, centre, 0);
        ask();
    }
}

// The same course as Check for types driven by weapon codes alone. Both must write a "translucent"
// key, which is why the key is fixed here and not a parameter.
template <class T>
void CheckMonster(uint16_t id, const std::string& text, const char* section) {
    CIniReader ini;
    ini.ParseText(text);
    const int16_t facing = int16_t(text.size() % 16);
    T a(id, kColors, uint16_t(facing));
    if (a.ReadDescription(ini)) {
        CIniReader written;
        Rewrite(a, written, "translucent");
        T b(id, nullptr, 0);
        if (!b.ReadDescription(written)) std::abort();
        Compare(a, b);
    }
    DriveMonster(a, ini.FindSection(section), facing);
}

// The two types read different sections of the same text, so one input can be accepted by one and
// refused by the other.
void CheckLayered(const std::string& text) {
    Check<CAnimationMonsterLayered>(0x8000, text, "monster_layered", "resref_weapon2");
    Check<CAnimationMonsterLayeredSpell>(0x2000, text, "monster_layered_spell", "resref_weapon2");
}

// ---- the multi-part monsters: [monster_multi], [multi_new] and [monster_quadrant] ----

void Compare(const CAnimationMonsterMulti& a, const CAnimationMonsterMulti& b) {
    SameText(a.m_resRef, b.m_resRef);
    if (a.m_bDoubleBlit != b.m_bDoubleBlit || a.m_nQuadrants != b.m_nQuadrants || a.m_bSplitBams != b.m_bSplitBams ||
        a.m_bFalseColor != b.m_bFalseColor)
        std::abort();
    // The palette names are written only with the replacement palette; read back they name the same
    // bitmaps.
    const CBitmapImage* first[] = {&a.m_paletteBitmap1, &a.m_paletteBitmap2, &a.m_paletteBitmap3, &a.m_paletteBitmap4,
                                   &a.m_paletteBitmap5};
    const CBitmapImage* second[] = {&b.m_paletteBitmap1, &b.m_paletteBitmap2, &b.m_paletteBitmap3, &b.m_paletteBitmap4,
                                    &b.m_paletteBitmap5};
    // The flag is part of the loop condition, so without the replacement palette no name is
    // compared. With it, the five bitmaps are matched by position and a swapped pair fails.
    for (int i = 0; a.m_bNewPalette && i < 5; ++i)
        if (!(first[i]->m_bitmap.GetName() == second[i]->m_bitmap.GetName())) std::abort();
}

void Compare(const CAnimationMultiNew& a, const CAnimationMultiNew& b) {
    SameText(a.m_resRef, b.m_resRef);
    if (a.m_bCanLieDown != b.m_bCanLieDown || a.m_bDetectedByInfravision != b.m_bDetectedByInfravision ||
        a.m_bFalseColor != b.m_bFalseColor || a.m_bPathSmooth != b.m_bPathSmooth || a.m_nQuadrants != b.m_nQuadrants ||
        a.m_bSplitBams != b.m_bSplitBams || a.m_bTranslucent != b.m_bTranslucent)
        std::abort();
}

void Compare(const CAnimationMonsterQuadrant& a, const CAnimationMonsterQuadrant& b) {
    SameText(a.m_resRef, b.m_resRef);
    if (a.m_bCaster != b.m_bCaster || a.m_bExtendDirection != b.m_bExtendDirection ||
        a.m_nExtendDirectionTest != b.m_nExtendDirectionTest || a.m_bFalseColor != b.m_bFalseColor ||
        a.m_bPathSmooth != b.m_bPathSmooth || a.m_nQuadrants != b.m_nQuadrants)
        std::abort();
}

// The drawn set is a set of the type's blocks, with at least one part; no count is ever 0.
void CheckParts(const CCellImage* current, const multipart::CPartBlock& block, const multipart::CPartBlock* east,
                uint8_t quadrants) {
    // Only the quadrant type passes an east block; for the others east is null and the drawn set
    // must come from the main block.
    const bool own = block.IsSet(current) || (east != nullptr && east->IsSet(current));
    if (!own || block.Parts() < 1 || quadrants == 0) std::abort();
}

void CheckPointers(const CAnimationMonsterMulti& a) {
    CheckParts(a.m_pCurrentPartImages, a.Block(), nullptr, a.m_nQuadrants);
    if (!a.Block().IsSet(a.m_pSequencePartImages) || a.m_nFacing < 0 || a.m_nFacing > 15) std::abort();
}

void CheckPointers(const CAnimationMultiNew& a) {
    CheckParts(a.m_pCurrentPartImages, a.Block(), nullptr, a.m_nQuadrants);
    if (!a.Block().IsSet(a.m_pSequencePartImages) || a.m_nFacing < 0 || a.m_nFacing > 15) std::abort();
}

void CheckPointers(const CAnimationMonsterQuadrant& a) {
    CheckParts(a.m_pCurrentPartImages, a.Block(), &a.EastBlock(), a.m_nQuadrants);
    // The sequence's own set must belong to the main block even while the drawn set is an east
    // one. The east sequence set may be null, but if present it must belong to the east block.
    if (!a.Block().IsSet(a.m_pSequencePartImages) ||
        (a.m_pSequenceEastImages != nullptr && !a.EastBlock().IsSet(a.m_pSequenceEastImages)) || a.m_nFacing < 0 ||
        a.m_nFacing > 15)
        std::abort();
}

// Every sequence at every facing: every part's name fits a resource name, every question that
// reads part 0 finds it.
template <class T>
void DriveMultiPart(T& a, int16_t facing) {
    // Unlike the drivers above, this one takes no section and tries 16 consecutive directions for
    // each of the 19 sequences, 304 combinations in all. Directions run up to facing + 15, so up
    // to 30, and the facing must still end within 0 to 15.
    CTextString name, first, second, third, fourth;
    for (uint16_t sequence = 0; sequence <= 18; ++sequence) {
        a.SetSequence(sequence);
        for (int16_t turn = 0; turn < 16; ++turn) {
            a.SetDirection(int16_t(facing + turn));
            a.NextFrame();
            a.PreviousFrame();
            a.IsLastFrame();
            int32_t cycle = 0, frame = 0;
            // Both questions must succeed for each combination, even on an animation whose
            // description was refused, because CheckMultiPart drives it regardless.
            if (!a.GetSequenceAndFrame(cycle, frame) || !a.GetCurrentResRefs(first, second, third, fourth)) std::abort();
            if (first.GetLength() > 8) std::abort();
            a.GetPartResRef(name, 0);
            CRectangle rect;
            CPosition centre;
            a.GetFrameExtent(rect, centre, 0);
            CheckPointers(a);
        }
    }
    // The colour calls come last and once per input, on the parts as the final sequence left them.
    // Effects are set before they are cleared, so the clearing has something to remove.
    a.SetColorEffectAll(1, 0x00FF00, 2);
    a.SetColorRangeAll(3);
    a.ClearAllColorEffects();
}

// The parsed text serves ReadDescription alone here, since these types are driven without
// equipment codes. After a refusal, the part sets and counts must already satisfy CheckParts.
template <class T>
void CheckMultiPart(uint16_t id, const std::string& text, const char* lastKey) {
    CIniReader ini;
    ini.ParseText(text);
    const int16_t facing = int16_t(text.size() % 16);
    T a(id, kColors, uint16_t(facing));
    if (a.ReadDescription(ini)) {
        CIniReader written;
        Rewrite(a, written, lastKey);
        T b(id, nullptr, 0);
        if (!b.ReadDescription(written)) std::abort();
        Compare(a, b);
    }
    DriveMultiPart(a, facing);
}

}  // namespace

// Runs once, before the first input. The override folder must not exist yet, as a failing mkdir
// aborts. The script state and resource roots set up here are shared by all inputs that follow.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string home = fuzz::MakeRunFolder("fuzz_character_description");
    if (mkdir((home + "/override").c_str(), 0700) != 0) std::abort();
    g_pScriptState = CreateScriptState();
    dimmInitRoots();
    dimmInit();
    return 0;
}

// There is no selector byte: the whole input is the text, and each type gets it in turn with fresh
// animations. The text is built with an explicit length, so NUL bytes reach the parser. Failures
// show as an abort, never through the return value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The last argument is a key that the type's writer must put at the start of a line. If a
    // writer's final key changes, the string here has to change with it, or Rewrite aborts or
    // stops proving that the section was written to its end.
    Check<CAnimationCharacter>(0x6000, text, "character", "resref_armor_specific");
    Check<CAnimationCharacterOld>(0x6400, text, "character_old", "resref");
    CheckMonster<CAnimationMonster>(0x7f3d, text, "monster");
    CheckMonster<CAnimationMonsterOld>(0x7000, text, "monster_old");
    CheckLayered(text);
    CheckMultiPart<CAnimationMonsterMulti>(0x1203, text, "split_bams");
    CheckMultiPart<CAnimationMultiNew>(0x1300, text, "translucent");
    CheckMultiPart<CAnimationMonsterQuadrant>(0x1100, text, "resref");
    return 0;
}
