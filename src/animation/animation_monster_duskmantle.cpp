/*
 * Plays a creature from a table of slots, each slot having its own image and sound entry.
 * Initialize reads the description, loads the slot images at once and picks the first idle slot.
 * SetSequence asks ChooseSlot for a slot and the id to report, then SetDirection turns slot and
 * facing into an image and a cycle, and the slot's sounds become current. m_bCombatStance says
 * which idle pose is wanted, while m_bToStance and m_bToStand say which transition is still owed
 * before it. m_pCurrentImage points into the slot tables and may be null, which the frame and
 * facing methods allow for.
 */
#include "animation/animation_monster_duskmantle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <strings.h>

#include "animation/animation_description.h"
#include "animation/color_range_keys.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/cell_image_shared_luminance.h"
#include "media/image/cell_image_shared_palette.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

namespace {

// The position in this table is the slot number, and the sound and frame tables below run in the
// same order: entry 0 is attack1 with at1sound and at1frame. An entry moved here must move in all
// three, and ChooseSlot also relies on the numbers, taking sequences 29 to 31 to slots 0 to 2.
constexpr const char* kImageKeys[CAnimationMonsterDuskmantle::kNamedSlots] = {
    "attack1",      "attack2",      "attack3",       "gethit",        "run",    "walk",   "spell1",
    "spell2",       "spell3",       "getup",         "dieforward",    "diebackward",      "diecollapse",
    "talk1",        "talk2",        "talk3",         "standfidget1",  "standfidget2",     "stancefidget1",
    "stancefidget2", "stand",       "stance",        "stance2stand",  "stand2stance",     "misc1",
    "misc2",        "misc3",        "misc4",         "misc5",         "misc6",  "misc7",  "misc8",
    "misc9",        "misc10",       "misc11",        "misc12",        "misc13", "misc14", "misc15",
    "misc16",       "misc17",       "misc18",        "misc19",        "misc20",
};
constexpr const char* kSoundKeys[CAnimationMonsterDuskmantle::kNamedSlots] = {
    "at1sound",  "at2sound",  "at3sound",  "hitsound",  "runsound",  "wlksound",  "sp1sound",  "sp2sound",
    "sp3sound",  "gupsound",  "dffsound",  "dfbsound",  "dclsound",  "tk1sound",  "tk2sound",  "tk3sound",
    "sf1sound",  "sf2sound",  "cf1sound",  "cf2sound",  "stdsound",  "stcsound",  "c2ssound",  "s2csound",
    "ms1sound",  "ms2sound",  "ms3sound",  "ms4sound",  "ms5sound",  "ms6sound",  "ms7sound",  "ms8sound",
    "ms9sound",  "ms10sound", "ms11sound", "ms12sound", "ms13sound", "ms14sound", "ms15sound", "ms16sound",
    "ms17sound", "ms18sound", "ms19sound", "ms20sound",
};
constexpr const char* kFrameKeys[CAnimationMonsterDuskmantle::kNamedSlots] = {
    "at1frame",  "at2frame",  "at3frame",  "hitframe",  "runframe",  "wlkframe",  "sp1frame",  "sp2frame",
    "sp3frame",  "gupframe",  "dffframe",  "dfbframe",  "dclframe",  "tk1frame",  "tk2frame",  "tk3frame",
    "sf1frame",  "sf2frame",  "cf1frame",  "cf2frame",  "stdframe",  "stcframe",  "c2sframe",  "s2cframe",
    "ms1frame",  "ms2frame",  "ms3frame",  "ms4frame",  "ms5frame",  "ms6frame",  "ms7frame",  "ms8frame",
    "ms9frame",  "ms10frame", "ms11frame", "ms12frame", "ms13frame", "ms14frame", "ms15frame", "ms16frame",
    "ms17frame", "ms18frame", "ms19frame", "ms20frame",
};

// The walking sounds by terrain; null for none.
constexpr const char* kWalkSounds[16] = {
    nullptr,   "WAL_04 ", "WAL_01 ", "WAL_02 ", "WAL_05 ", "WAL_06 ", "WAL_01 ", "WAL_03 ",
    nullptr,   "WAL_02 ", nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   "WAL_04 ",
};

// How SetSequence sets the frame: kRestart goes to 0, kKeep leaves the frame SetDirection carried
// over, kLast goes to the cycle's end.
enum EFrameMode { kRestart, kKeep, kLast };

// A value naming a slot's resource: present, and not the placeholder of an absent key.
bool NamesResource(const CIniPair* pair) {
    return pair != nullptr && !pair->m_value.IsEmpty() &&
           strcasecmp(pair->m_value.c_str(), CAnimationMonsterDuskmantle::kNoValue) != 0;
}

// A speed scale truncated toward zero into a move-scale byte. A value beyond 32 bits, or not a
// number at all (descriptions are data), is held inside them first: converting it is undefined.
uint8_t ScaleByte(double scale) {
    if (std::isnan(scale)) return 0;
    // The fraction is dropped and only the low byte stays, so 8.9 gives 8 and 300 gives 44.
    return uint8_t(int32_t(std::trunc(std::clamp(scale, double(INT32_MIN), double(INT32_MAX)))));
}

struct SCandidate {
    uint16_t slot;
    uint16_t answer;
};

}  // namespace

CAnimationMonsterDuskmantle::CAnimationMonsterDuskmantle(uint16_t animationId, const uint8_t*, uint16_t facing,
                                                         const CColorRangeRecord* record, int32_t luminance) {
    m_nFacing = uint16_t(facing & 15);
    // The record and the luminance flag are in place before Initialize, since the keys read there
    // add to the record and MakeSlotImage picks its class by the flag.
    m_colorRecord.Assign(record);
    m_bLuminanceImages = int32_t(uint8_t(luminance));
    Initialize(animationId);
    // The ellipse is scaled a second time here, after Initialize's own.
    CalculateEllipse();
    m_nExtendDirection = 9;
    SetDirection(int16_t(facing));
}

CAnimationMonsterDuskmantle::~CAnimationMonsterDuskmantle() {
    ReleaseSlotImages();
    m_rangeBuffers.Release();
    m_rangePalette.Reset();
}

// ---- description ----

void CAnimationMonsterDuskmantle::Initialize(uint16_t animationId) {
    m_nAnimationId = animationId;
    // In memory only: the option block, which the settings file is written from, keeps its value.
    g_nSpriteMirror = 1;
    m_bInitializing = 1;
    m_nWeaponRange = -1;
    ReleaseSlotImages();
    ClearSlotImages();
    m_fWalkScale = 6.0;
    m_fRunScale = 8.0;
    SetDirectionTable(kStandardDirections);
    // Must be off before the description is read: the keys can turn it on, and MakeSlotImage then
    // chooses the image class by it.
    m_bColorRanges = 0;
    // The fallback supplies speeds and the bestiary number but no images, so the current image is
    // then null.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ReadResData();
    // The creature starts in its standing pose if it has one, with the transition to the stance
    // owed; otherwise it starts in the stance and owes the opposite one.
    if (HasImage(kSlotStand)) {
        m_bToStand = 0;
        m_nCurrentSlot = kSlotStand;
        m_bToStance = 1;
    } else {
        m_bToStand = 1;
        m_nCurrentSlot = kSlotStance;
        m_bToStance = 0;
    }
    m_pCurrentImage = m_slotImages[m_nCurrentSlot].get();
    if (m_bColorRanges) SetUpColorRanges(animationId);
    CalculateEllipse();
    m_bInitializing = 0;
}

bool CAnimationMonsterDuskmantle::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    // The keys of the type's section touch neither the move scales nor the stance, so setting
    // those after them is as setting them before.
    if (!ReadTypeDescription(ini, "monster_duskmantle", "sounds")) return false;
    m_nCurrentMoveScale = m_nMoveScale;
    m_bCombatStance = 0;
    m_fWalkScale = double(m_nMoveScale);
    ReleaseSlotImages();
    ClearSlotImages();
    // Follows the type's keys because those decide, through m_bColorRanges, which class
    // MakeSlotImage creates.
    ReadSlotImages(ini);
    ReadSlotSounds(ini);
    return true;
}

void CAnimationMonsterDuskmantle::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    // In the section's order: a "weapon" key counts for the colour keys after it. The slot keys
    // are looked up by their whole names.
    switch (code) {
    case KeyCode("RUNS"): m_fRunScale = TextToDouble(value); break;
    case KeyCode("BEST"): m_nBestiaryEntry = TextToInt(value); break;
    case KeyCode("CLOW"): m_bColorRanges = TextToInt(value); break;
    case KeyCode("WEAP"):
        if (ColorRangeKeys::ApplyWeapon(m_colorRecord, m_nWeaponRange, TextToInt(value))) m_bColorRanges = 1;
        break;
    case KeyCode("COLO"):
        // Only "color1".."color7"; other keys beginning so are not colour keys.
        ColorRangeKeys::ApplyColor(m_colorRecord, m_nWeaponRange, ColorRangeKeys::ColorKeyIndex(key.c_str()),
                                   TextToInt(value));
        break;
    default: break;
    }
}

std::unique_ptr<CCellImage> CAnimationMonsterDuskmantle::MakeSlotImage(const char* value, char letter) {
    // The resource name is the key's value with one letter added, which tells the west file from
    // the east one.
    CTextString text(value);
    text += letter;
    const CResourceName name(text);
    std::unique_ptr<CCellImage> image;
    // Two independent flags give four classes; the combined case comes first, or the single tests
    // below would catch it.
    if (m_bColorRanges && m_bLuminanceImages) {
        auto shared = std::make_unique<CCellImageSharedLuminance>(name);
        shared->GetAnimation();
        shared->BuildLuminanceTable(true);
        image = std::move(shared);
    } else if (m_bColorRanges) {
        image = std::make_unique<CCellImageSharedPalette>(name);
    } else if (m_bLuminanceImages) {
        image = std::make_unique<CCellImageLuminance>(name);
    } else {
        image = std::make_unique<CCellImage>(name);
    }
    // Every resource is parsed here, so that facing, sequence and frame changes never load.
    image->GetAnimation();
    return image;
}

void CAnimationMonsterDuskmantle::ReadSlotImages(CIniReader& ini) {
    for (int i = 0; i < kNamedSlots; ++i) {
        const CIniPair* pair = ini.FindValue("monster_duskmantle", kImageKeys[i]);
        if (!NamesResource(pair)) continue;
        const char* value = pair->m_value.c_str();
        m_slotImages[i] = MakeSlotImage(value, kImageLetter);
        // A copied slot gets an image of its own, not a shared pointer, so the copy keeps its own
        // cycle and frame. With 44 named slots the copy of slot 0 is slot 44.
        if (HasSlotCopy(i)) m_slotImages[kNamedSlots + i] = MakeSlotImage(value, kImageLetter);
        // The east table is filled only with the option at 0. SetDirection copes with a null entry
        // there by mirroring the west image.
        if (g_nSpriteMirror == 0) {
            m_slotImagesEast[i] = MakeSlotImage(value, kEastImageLetter);
            if (HasSlotCopy(i)) m_slotImagesEast[kNamedSlots + i] = MakeSlotImage(value, kEastImageLetter);
        }
    }
}

void CAnimationMonsterDuskmantle::ReadSlotSounds(CIniReader& ini) {
    for (int i = 0; i < kNamedSlots; ++i) {
        CSlotSoundEntry& entry = m_slotSounds[i];
        // Emptied first, so a slot without a sound key keeps nothing from an earlier description.
        entry = CSlotSoundEntry();
        const CIniPair* sound = ini.FindValue("sounds", kSoundKeys[i]);
        if (NamesResource(sound)) {
            entry.m_bHasSound = 1;
            SplitResRefList(sound->m_value.c_str(), entry.m_names, entry.m_nCount);
        }
        const CIniPair* frame = ini.FindValue("sounds", kFrameKeys[i]);
        entry.m_nTriggerFrame = frame != nullptr ? TextToInt(frame->m_value) : 0;
        if (HasSlotCopy(i)) m_slotSounds[kNamedSlots + i] = entry;
    }
}

void CAnimationMonsterDuskmantle::ReadResData() {
    CIniReader ini;
    ini.Load("RESDATA");
    char section[8];
    std::snprintf(section, sizeof section, "%d", int(m_nAnimationId));
    const CIniPair* walk = ini.FindValue(section, "walkscale");
    const CIniPair* run = ini.FindValue(section, "runscale");
    const CIniPair* bestiary = ini.FindValue(section, "bestiary");
    m_fWalkScale = walk != nullptr ? TextToDouble(walk->m_value) : 6.0;
    m_fRunScale = run != nullptr ? TextToDouble(run->m_value) : 8.0;
    m_nMoveScale = m_nCurrentMoveScale = ScaleByte(m_fWalkScale);
    m_bCombatStance = 0;
    m_nBestiaryEntry = bestiary != nullptr ? TextToInt(bestiary->m_value) : -1;
}

// ---- slots ----

void CAnimationMonsterDuskmantle::ReleaseSlotImages() {
    // The current image is one of the slot images.
    m_pCurrentImage = nullptr;
    for (int i = 0; i < kSlotCount; ++i) {
        m_slotImages[i].reset();
        m_slotImagesEast[i].reset();
    }
    m_nPaletteSlot = 0xFFFF;
}

void CAnimationMonsterDuskmantle::ClearSlotImages() {
    // The tables own their images, so an entry is only ever emptied by deleting it.
    ReleaseSlotImages();
}

bool CAnimationMonsterDuskmantle::HasSlotCopy(int32_t slot) { return slot >= 0 && slot < kCopiedSlots; }
int32_t CAnimationMonsterDuskmantle::UsesLuminanceImages(uint16_t) { return m_bLuminanceImages; }
CCellImage* CAnimationMonsterDuskmantle::CreatePlainImage(const CResourceName& name) { return new CCellImage(name); }

CCellImage* CAnimationMonsterDuskmantle::CreateLuminanceImage(const CResourceName& name) {
    CCellImageLuminance* image = new CCellImageLuminance(name);
    image->GetAnimation();
    return image;
}

int CAnimationMonsterDuskmantle::FacingsOfSlot(int slot) {
    // A copy has the facings of the slot it copies: kNamedSlots + kSlotWalk reduces to kSlotWalk
    // and so has 16. Every slot but run and walk has 8.
    const int named = slot >= kNamedSlots ? slot - kNamedSlots : slot;
    return named == kSlotRun || named == kSlotWalk ? 16 : 8;
}

const char* CAnimationMonsterDuskmantle::SlotImageKey(int slot) {
    return slot >= 0 && slot < kNamedSlots ? kImageKeys[slot] : nullptr;
}
const char* CAnimationMonsterDuskmantle::SlotSoundKey(int slot) {
    return slot >= 0 && slot < kNamedSlots ? kSoundKeys[slot] : nullptr;
}
const char* CAnimationMonsterDuskmantle::SlotFrameKey(int slot) {
    return slot >= 0 && slot < kNamedSlots ? kFrameKeys[slot] : nullptr;
}

// ---- facing ----

bool CAnimationMonsterDuskmantle::DrawsMirrored() const {
    if (m_pCurrentImage == nullptr || m_nFacing < m_nExtendDirection) return false;
    // An east image is drawn as it is; every other east facing is the west image mirrored.
    return m_pCurrentImage != m_slotImagesEast[m_nCurrentSlot].get() &&
           m_pCurrentImage != m_slotImagesEast[kSlotStand].get();
}

void CAnimationMonsterDuskmantle::SetDirection(int16_t facing) {
    facing = int16_t(facing & 15);
    const int frame = m_pCurrentImage != nullptr ? m_pCurrentImage->GetFrame() : 0;
    const int n = FacingsOfSlot(m_nCurrentSlot);
    CCellImage* image = nullptr;
    int cycle = 0;
    const bool east = facing >= m_nExtendDirection;
    if (g_nSpriteMirror == 0 && east && m_slotImagesEast[m_nCurrentSlot] != nullptr) {
        // East files hold only the eastern facings and count from 0. With 16 facings, 9 to 15 give
        // cycles 0 to 6; with 8 facings, 10, 12 and 14 give 0, 1 and 2.
        image = m_slotImagesEast[m_nCurrentSlot].get();
        // Truncating toward zero: facing 9 gives cycle 0.
        cycle = n == 8 ? (facing - 10) / 2 : facing - 9;
    } else if (g_nSpriteMirror == 0 && east && m_slotImages[m_nCurrentSlot] == nullptr &&
               m_slotImagesEast[kSlotStand] != nullptr) {
        m_pCurrentImage = m_slotImagesEast[kSlotStand].get();
        return;
    } else {
        // With the option on, and for east facings whose east image was never loaded (the option
        // cleared after Initialize), the west image drawn mirrored.
        image = m_slotImages[m_nCurrentSlot].get();
        if (image == nullptr) {
            m_pCurrentImage = m_slotImages[kSlotStand].get();
            // Nothing at all to show: the facing is kept for when there is.
            if (m_pCurrentImage == nullptr) m_nFacing = uint16_t(facing);
            return;
        }
        // East facings count back from 16 to their western mirror. Facing 12 becomes 4, which is
        // cycle 4 with 16 facings and cycle 2 with 8; there an odd facing shares the cycle of the
        // even one below, so 3 gives 1 like 2.
        const int c = east ? 16 - facing : facing;
        cycle = n == 8 ? c / 2 : c;
    }
    m_pCurrentImage = image;
    m_nFacing = uint16_t(facing);
    image->SetSequence(cycle);
    image->SetFrame(frame);
    if (m_bColorRanges) RefreshPaletteForSlot();
}

int32_t CAnimationMonsterDuskmantle::IsMirroredDirection() { return DrawsMirrored() ? 1 : 0; }

// ---- sequences ----

void CAnimationMonsterDuskmantle::SetStanceFlags() {
    // Puts the creature in the stance at once with no transition owed on the way in; the one back
    // to standing is then due when the combat flag is cleared.
    m_bCombatStance = 1;
    m_bToStance = 0;
    m_bToStand = 1;
}

void CAnimationMonsterDuskmantle::SetMoveScales(double scale) {
    m_nMoveScale = m_nCurrentMoveScale = ScaleByte(scale);
}

uint16_t CAnimationMonsterDuskmantle::ChooseIdleSlot(uint16_t sequence, uint16_t& answer, int& frameMode) {
    const uint16_t current = m_nCurrentSlot;
    // A fidget or transition runs to its end first.
    const SCandidate running[] = {{kSlotStandFidget1, 23},  {kSlotStandFidget2, 24},  {kSlotStanceFidget1, 25},
                                  {kSlotStanceFidget2, 26}, {kSlotStanceToStand, 28}, {kSlotStandToStance, 27}};
    for (const SCandidate& c : running) {
        if (c.slot == current && !IsLastFrame()) {
            frameMode = kKeep;
            answer = c.answer;
            return current;
        }
    }
    // The stance is used when it is wanted and has an image, or when there is no standing image to
    // use instead.
    const bool stance = (m_bCombatStance != 0 && HasImage(kSlotStance)) || !HasImage(kSlotStand);
    // Staying in the idle slot already shown keeps its frame; entering it restarts it.
    const auto settle = [&](uint16_t slot) {
        // Already in the idle slot, the id asked for is echoed; on entering it SEQ_READY is
        // reported even if SEQ_PAUSE was asked.
        if (slot == current) {
            frameMode = kKeep;
            answer = sequence;
        } else {
            answer = SEQ_READY;
        }
        return slot;
    };
    uint16_t slot;
    if (stance) {
        // Traced from standing with the combat flag just set and a transition image present: the
        // first request returns kSlotStandToStance and 27 and swaps the two flags, later ones
        // repeat 27 until the last frame, the next enters kSlotStance with SEQ_READY, and after
        // that the slot is kept with its frame.
        if (!m_bToStance) return settle(kSlotStance);
        if (HasImage(kSlotStandToStance)) {
            slot = kSlotStandToStance;
            answer = 27;
        } else {
            slot = settle(HasImage(kSlotStance) ? kSlotStance : kSlotStand);
        }
        m_bToStance = 0;
        m_bToStand = 1;
        return slot;
    }
    if (!m_bToStand) return settle(kSlotStand);
    if (HasImage(kSlotStanceToStand)) {
        slot = kSlotStanceToStand;
        answer = 28;
    } else {
        slot = settle(kSlotStand);
    }
    m_bToStand = 0;
    m_bToStance = 1;
    return slot;
}

uint16_t CAnimationMonsterDuskmantle::ChooseSlot(uint16_t sequence, uint16_t& answer, int& frameMode) {
    answer = sequence;
    frameMode = kRestart;
    const uint16_t current = m_nCurrentSlot;
    // The first candidate with an image; none: the current slot, answering the id asked for.
    const auto first = [&](std::initializer_list<SCandidate> candidates) -> uint16_t {
        // The order of the list is the order of preference, and the id reported belongs to the
        // slot found, so 21 answers 20 when only kSlotTalk1 has an image.
        for (const SCandidate& c : candidates) {
            if (HasImage(c.slot)) {
                answer = c.answer;
                return c.slot;
            }
        }
        return current;
    };
    const auto dying = [&]() -> uint16_t {
        // Prefers falling forward, then backward. Collapse is returned without a test, so it is
        // the answer even for a creature with no death image; SetDirection then falls back to
        // standing.
        answer = SEQ_DIE;
        if (HasImage(kSlotDieForward)) return kSlotDieForward;
        return HasImage(kSlotDieBackward) ? kSlotDieBackward : kSlotDieCollapse;
    };
    switch (sequence) {
    case SEQ_ATTACK:
    case SEQ_SHOOT:
    case SEQ_ATTACK_SLASH:
    case SEQ_ATTACK_BACKSLASH:
    case SEQ_ATTACK_JAB: {
        // EngineRand is scaled from 15 bits to 0, 1 or 2: a draw of 20000 gives 60000 >> 15 = 1.
        // The search then only goes down, so in that case attack2 is tried before attack1 and
        // attack3 is not tried.
        const int r = (EngineRand() * 3) >> 15;
        for (int slot = r; slot >= 0; --slot) {
            if (!HasImage(slot)) continue;
            answer = SEQ_ATTACK;
            SetStanceFlags();
            return uint16_t(slot);
        }
        return current;
    }
    case 29:
    case 30:
    case 31:
        // The flags are set before the image test, so the stance is taken up even when that attack
        // has no image.
        SetStanceFlags();
        if (!HasImage(sequence - 29)) return current;
        answer = SEQ_ATTACK;
        return uint16_t(sequence - 29);
    // The spell slots are returned untested; a missing image is replaced in SetDirection by the
    // standing one.
    case SEQ_CAST:
    case 32: answer = SEQ_CAST; return kSlotSpell2;
    case SEQ_CONJURE: answer = SEQ_CONJURE; return kSlotSpell1;
    case 33: answer = SEQ_CONJURE; return kSlotSpell2;
    case 34: answer = SEQ_CONJURE; return kSlotSpell3;
    case SEQ_DAMAGE:
        answer = SEQ_DAMAGE;
        SetStanceFlags();
        return kSlotGetHit;
    case SEQ_AWAKE:
    case SEQ_DIE: return dying();
    case SEQ_TWITCH:
        // Shows the death slot's last frame, so a body already down does not fall again.
        frameMode = kLast;
        return dying();
    case SEQ_WALK:
        answer = SEQ_WALK;
        if (!m_bRunning) {
            SetMoveScales(m_fWalkScale);
            return kSlotWalk;
        }
        SetMoveScales(m_fRunScale);
        return HasImage(kSlotRun) ? kSlotRun : kSlotWalk;
    case SEQ_PAUSE:
    case SEQ_READY: return ChooseIdleSlot(sequence, answer, frameMode);
    case SEQ_EMERGE:
    case SEQ_HIDE:
        answer = SEQ_READY;
        // Chooses the idle pose as ChooseIdleSlot does but goes there directly: no transition is
        // played and the flags stay as they are.
        return (m_bCombatStance != 0 && HasImage(kSlotStance)) || !HasImage(kSlotStand) ? kSlotStance : kSlotStand;
    case SEQ_COMBAT_STANCE:
        answer = SEQ_READY;
        if (HasImage(kSlotStance)) {
            SetStanceFlags();
            return kSlotStance;
        }
        // A creature without a stance image gives up the combat flag and stands, with the
        // transition to the stance owed again.
        m_bCombatStance = 0;
        m_bToStance = 1;
        m_bToStand = 0;
        return kSlotStand;
    case 20: return first({{kSlotTalk1, 20}});
    case 21: return first({{kSlotTalk2, 21}, {kSlotTalk1, 20}});
    case 22: return first({{kSlotTalk3, 22}, {kSlotTalk2, 21}, {kSlotTalk1, 20}});
    case 23: return first({{kSlotStandFidget1, 23}, {kSlotStanceFidget1, 25}});
    case 24:
        return first({{kSlotStandFidget2, 24}, {kSlotStandFidget1, 23}, {kSlotStanceFidget2, 26},
                      {kSlotStanceFidget1, 25}});
    case 25: return first({{kSlotStanceFidget1, 25}});
    case 26: return first({{kSlotStanceFidget2, 26}, {kSlotStanceFidget1, 25}});
    case 27:
        if (HasImage(kSlotStandToStance)) {
            answer = 27;
            return kSlotStandToStance;
        }
        answer = SEQ_READY;
        return HasImage(kSlotStance) ? kSlotStance : kSlotStand;
    case 28:
        if (HasImage(kSlotStanceToStand)) {
            answer = 28;
            return kSlotStanceToStand;
        }
        answer = SEQ_READY;
        return HasImage(kSlotStand) ? kSlotStand : kSlotStance;
    case 35: return first({{kSlotGetUp, 35}});
    // These are slot numbers of copies: with 44 named slots, 56, 55 and 54 copy slots 12, 11 and
    // 10, which are diecollapse, diebackward and dieforward.
    case 66: return first({{56, 66}, {55, 66}, {54, 66}});
    default: break;
    }
    // Sequence 36 goes to slot 24, misc1, and 55 to slot 43, misc20. From 56 to 65 the slots are
    // copies, starting with 44, the copy of attack1.
    if (sequence >= 36 && sequence <= 65) return first({{uint16_t(sequence - 12), sequence}});
    // The offset is 10 here, not 12, since 66 alone covers three slots: 67 goes to slot 57 and 77
    // to slot 67.
    if (sequence >= 67 && sequence <= 77) return first({{uint16_t(sequence - 10), sequence}});
    // 16, 18, 19 and ids beyond the table.
    return current;
}

int32_t CAnimationMonsterDuskmantle::SetSequence(uint16_t sequence) {
    uint16_t answer = sequence;
    int frameMode = kRestart;
    m_nCurrentSlot = ChooseSlot(sequence, answer, frameMode);
    SetDirection(int16_t(m_nFacing));
    const CSlotSoundEntry& sound = m_slotSounds[m_nCurrentSlot];
    if (sound.m_bHasSound) {
        SetHasTriggeredSound(1);
        SetResRefList(sound.m_names, sound.m_nCount);
    } else {
        SetHasTriggeredSound(0);
        // A silent slot must empty the list, or the previous slot's sounds would stay current.
        SetResRefList(nullptr, 0);
    }
    SetSoundTriggerFrame(sound.m_nTriggerFrame);
    // SetDirection has carried the old frame into the new image. kKeep leaves it; otherwise it
    // goes to 0 and, for kLast, on to the frame count less one.
    if (m_pCurrentImage != nullptr && frameMode != kKeep) {
        m_pCurrentImage->SetFrame(0);
        if (frameMode == kLast)
            m_pCurrentImage->SetFrame(m_pCurrentImage->GetSequenceFrameCount(m_pCurrentImage->GetSequence()) - 1);
    }
    // SetDirection skips its own refresh when it returns early with the standing image, so this
    // one covers that case.
    if (m_bColorRanges) RefreshPaletteForSlot();
    return int32_t(answer);
}

int32_t CAnimationMonsterDuskmantle::IsRunning() { return m_bRunning; }

void CAnimationMonsterDuskmantle::SetRunMode(int32_t run, int32_t fromOrder) {
    // Only a run that an order asked for, and only for appearance ids while the game's variable is
    // 1, switches the appearance variant first.
    if (run == 1 && fromOrder != 0 && IsAppearanceId(m_nAnimationId) && GetGameAppearanceVariable() == 1)
        SetAppearanceVariant(0, 1, 1);
    m_bRunning = run;
    // The speeds change at once, without waiting for the next walk sequence; only a value of
    // exactly 1 gives running speed.
    SetMoveScales(run == 1 ? m_fRunScale : m_fWalkScale);
}

void CAnimationMonsterDuskmantle::SetCombatStance(int32_t flag) { m_bCombatStance = flag; }
int32_t CAnimationMonsterDuskmantle::GetCombatStance() { return m_bCombatStance; }
uint16_t CAnimationMonsterDuskmantle::GetCurrentSlot() { return m_nCurrentSlot; }
CCellImage* CAnimationMonsterDuskmantle::GetCurrentImage() { return m_pCurrentImage; }
int32_t CAnimationMonsterDuskmantle::GetWeaponRange() { return m_nWeaponRange; }
int32_t CAnimationMonsterDuskmantle::IsInitializing() { return m_bInitializing; }
int32_t CAnimationMonsterDuskmantle::HasColorRanges() { return m_bColorRanges; }
int32_t CAnimationMonsterDuskmantle::HasFalseColor() { return m_bColorRanges; }

// ---- frames ----

bool CAnimationMonsterDuskmantle::IsFirstFrame() {
    // Without an image both the first-frame and the last-frame test answer true, so nothing waits
    // on a creature that cannot be drawn.
    return m_pCurrentImage == nullptr || IsFirstFrameOf(*m_pCurrentImage);
}
bool CAnimationMonsterDuskmantle::IsLastFrame() { return m_pCurrentImage == nullptr || IsLastFrameOf(*m_pCurrentImage); }

void CAnimationMonsterDuskmantle::NextFrame() {
    if (m_pCurrentImage != nullptr) NextFrameOf(*m_pCurrentImage);
    if (m_bColorRanges) AnimateColorRanges();
}

void CAnimationMonsterDuskmantle::PreviousFrame() {
    if (m_pCurrentImage != nullptr) PreviousFrameOf(*m_pCurrentImage);
    if (m_bColorRanges) AnimateColorRanges();
}

int32_t CAnimationMonsterDuskmantle::GetMainFrame() {
    return m_pCurrentImage != nullptr ? m_pCurrentImage->GetFrame() : -1;
}

void CAnimationMonsterDuskmantle::GetPartResRef(CTextString& name, int32_t) {
    if (m_pCurrentImage != nullptr) name = m_pCurrentImage->m_animation.GetName().GetText();
    else name.Empty();
}

// ---- sounds ----

int32_t CAnimationMonsterDuskmantle::GetSoundTriggerFrame() { return m_nSoundTriggerFrame; }
void CAnimationMonsterDuskmantle::SetSoundTriggerFrame(int32_t frame) { m_nSoundTriggerFrame = frame; }
int32_t CAnimationMonsterDuskmantle::HasTriggeredSound() { return m_bHasTriggeredSound; }
void CAnimationMonsterDuskmantle::SetHasTriggeredSound(int32_t flag) { m_bHasTriggeredSound = flag; }

void CAnimationMonsterDuskmantle::SetResRefList(const CResourceName* names, int32_t count) {
    m_nSoundListCount = 0;
    if (names == nullptr) return;
    // At most four names are taken; the rest of a longer list is ignored.
    for (int32_t i = 0; i < count && i < 4; ++i) m_soundList[m_nSoundListCount++] = names[i];
}

void CAnimationMonsterDuskmantle::PickRandomResRef(CResourceName& name) {
    const auto draw = [this]() { return m_soundList[(EngineRand() * m_nSoundListCount) >> 15]; };
    name = draw();
    // Up to three redraws avoid playing the same name twice running. A repeat can still get
    // through, with two names about once in sixteen picks; a single name is not redrawn.
    for (int again = 0; again < 3 && m_nSoundListCount > 1 && name == m_lastPickedSound; ++again) name = draw();
    m_lastPickedSound = name;
}

void CAnimationMonsterDuskmantle::GetWalkSound(CResourceName& name, int32_t terrain) {
    const int16_t t = int16_t(terrain);
    name = CResourceName();
    // Terrains 0, 8 and 10 to 14 have no sound and leave the name empty.
    if (t < 0 || t > 15 || kWalkSounds[t] == nullptr) return;
    MakeWalkSoundVariant(kWalkSounds[t], 4, RandomBelow(4), name);
}

// ---- colour effects: every slot image alike ----

void CAnimationMonsterDuskmantle::ClearColorEffect(uint8_t) { ClearAllColorEffects(); }

void CAnimationMonsterDuskmantle::ClearAllColorEffects() {
    for (int i = 0; i < kSlotCount; ++i) {
        // Both tables are visited, so an effect is gone from images that are not showing now but
        // may be later.
        for (CCellImage* image : {m_slotImages[i].get(), m_slotImagesEast[i].get()}) {
            if (image == nullptr) continue;
            image->SetTintColor(0xFFFFFF);
            image->ClearColorEffects();
            image->UnmarkRangeEffect(0);
        }
    }
}

void CAnimationMonsterDuskmantle::SetColorEffect(uint8_t kind, uint8_t, uint32_t color, uint8_t amount) {
    SetColorEffectAll(kind, color, amount);
}

void CAnimationMonsterDuskmantle::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    for (int i = 0; i < kSlotCount; ++i) {
        for (CCellImage* image : {m_slotImages[i].get(), m_slotImagesEast[i].get()}) {
            if (image == nullptr) continue;
            // Kind 0 is the plain tint, undone by ClearAllColorEffects with white; other kinds are
            // also marked on range 0, which stands for the whole image because this type ignores
            // the range.
            if (kind == 0) {
                image->SetTintColor(color);
            } else {
                image->SetColorEffect(kind, color, amount);
                image->MarkRangeEffect(0);
            }
        }
    }
}
