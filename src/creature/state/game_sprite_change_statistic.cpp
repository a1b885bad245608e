// A script's change of one of the creature's stored statistics by kind, with its limits, the
// feedback line and, for experience, the effect that carries it.
#include <algorithm>
#include <cstring>

#include "core/app/vastel_hollin.h"
#include "core/types/limited_change.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"

namespace {

// The stored record starts after the creature file's 8-byte signature and version.
constexpr size_t kRecordStart = 8;
constexpr uint16_t kExperienceOpcode = 104;
constexpr uint32_t kStatisticLineColour = 0xC8FFC8;
constexpr uint32_t kStatisticOverheadColour = 0xBED7D7;
constexpr uint32_t kStatisticOverheadFlags = 7;
constexpr int32_t kStatisticOverheadExpiry = 52;

// Tells ChangeStatistic how wide the stored value is and which steps go with it; kNone leaves the
// record as it was.
enum class EStatField { kNone, kHitPoints, kArmour, kU8, kS8, kExperience };

// One row per kind: where the value lies, its limits, and the texts that go with a change. The
// offset counts from the start of the creature file, so it still includes the 8 bytes that the
// record leaves out.
struct SStatisticKind {
    EStatField field;
    uint16_t creOffset;
    int32_t minimum, maximum;
    // Ability kinds whose minimum is 1 while the creature's stat 202 is set.
    bool ability;
    // Feedback numbers for a rise and a fall; -1 means the kind shows no line.
    int16_t gainFeedback, lossFeedback;
    int32_t name;
};

// The runs of consecutive kinds are computed and the rest are listed. Kind 11 lies at 0x54 + 2 =
// 0x56; kind 41 lies at 0x23D with feedback 5 and 62 and name 0xF00729.
SStatisticKind KindOf(int32_t kind) {
    if (kind >= 9 && kind <= 13) return {EStatField::kU8, uint16_t(0x54 + kind - 9), 0, 20, false, -1, -1, -1};
    if (kind >= 14 && kind <= 24) return {EStatField::kS8, uint16_t(0x59 + kind - 14), -150, 150, false, -1, -1, -1};
    if (kind >= 26 && kind <= 29) return {EStatField::kU8, uint16_t(0x67 + kind - 26), 0, 125, false, -1, -1, -1};
    if (kind >= 40 && kind <= 42)
        return {EStatField::kU8, uint16_t(0x23C + kind - 40), 0, 25, true, int16_t(4 + kind - 40),
                int16_t(61 + kind - 40), int32_t(0xF00728 + kind - 40)};
    switch (kind) {
    case 1: return {EStatField::kHitPoints, 0x26, 1, 0xFFFF, false, 7, 64, 0xF00724};
    case 2: return {EStatField::kArmour, 0x46, -20, 20, false, 8, 65, 0xF0072B};
    case 25: return {EStatField::kU8, 0x66, 0, 255, false, -1, -1, -1};
    case 32: return {EStatField::kS8, 0x6D, -20, 20, false, -1, -1, -1};
    // The limits are unused here, because the change travels as an effect and the record's value
    // is only read.
    case 34: return {EStatField::kExperience, 0x18, 0, 0, false, -1, -1, -1};
    case 36: return {EStatField::kU8, 0x238, 0, 25, true, 1, 58, 0xF00725};
    case 37: return {EStatField::kU8, 0x239, 0, 100, false, -1, -1, -1};
    case 38: return {EStatField::kU8, 0x23A, 0, 25, true, 2, 59, 0xF00726};
    case 39: return {EStatField::kU8, 0x23B, 0, 25, true, 3, 60, 0xF00727};
    case 48: return {EStatField::kU8, 0x44, 10, 200, false, -1, -1, -1};
    default: return {EStatField::kNone, 0, 0, 0, false, -1, -1, -1};
    }
}

// Kind 39's bands: 0-14, 15-17, 18-24, 25 and above.
int StrengthBand(uint8_t value) { return value >= 25 ? 3 : value >= 18 ? 2 : value >= 15 ? 1 : 0; }

// Turns a file offset into a place in the record: 0x26 is 38, which is byte 30. An offset below 8
// would point before the array.
uint8_t* At(uint8_t (&record)[CCreatureBaseStats::kSize], uint16_t creOffset) {
    return record + (creOffset - kRecordStart);
}

// Copying the bytes lets a value be read at any address; a cast pointer would need the offset to
// be aligned for T.
template <class T>
T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// The limit functions work on a reference, so the value is lifted out of the bytes, changed and
// put back.
template <class T, class Change>
void ChangeField(uint8_t* at, Change change) {
    T value = Load<T>(at);
    change(value);
    Store(at, value);
}

// One class's part in kind 34: the class to look up, which of the three level bytes it reads, and
// the share of the total experience it counts as its own.
struct SExperienceTerm {
    int classKind;
    int level;
    uint32_t divisor;
};

// Kind 34's candidates for a creature whose classes share their experience: the classes counted
// and the levels they read (L1, L2, L3 are levels 0, 1 and 2).
int ExperienceTerms(int classValue, SExperienceTerm (&terms)[3]) {
    switch (classValue) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12:
        terms[0] = {classValue, 0, 1};
        return 1;
    case 7: terms[0] = {2, 0, 2}; terms[1] = {1, 1, 2}; return 2;
    case 8: terms[0] = {2, 0, 2}; terms[1] = {3, 1, 2}; return 2;
    case 9: terms[0] = {2, 0, 2}; terms[1] = {4, 1, 2}; return 2;
    case 10: terms[0] = {2, 0, 3}; terms[1] = {1, 1, 3}; terms[2] = {4, 2, 3}; return 3;
    case 13: terms[0] = {1, 0, 3}; terms[1] = {4, 1, 2}; return 2;
    case 14: terms[0] = {3, 0, 2}; terms[1] = {1, 1, 2}; return 2;
    case 15: terms[0] = {3, 0, 2}; terms[1] = {4, 1, 2}; return 2;
    case 16: terms[0] = {2, 0, 2}; terms[1] = {11, 1, 2}; return 2;
    case 17: terms[0] = {2, 0, 3}; terms[1] = {1, 1, 3}; terms[2] = {3, 2, 3}; return 3;
    case 18: terms[0] = {3, 0, 2}; terms[1] = {2, 1, 2}; return 2;
    // A count of 0 makes SendExperienceEffect send nothing.
    default: return 0;
    }
}

}  // namespace

// Changes a byte copy of the stored statistics, writes it back whole, then shows the feedback and
// refreshes the creature. The return value is the amount after dice and sign but before limits, so
// it can be larger than the change that took place.
int32_t CGameSprite::ChangeStatistic(int32_t kind, int32_t mode, int32_t amount, int32_t* nameReference) {
    // The dice are rolled before the sign is turned, because the dice test has to see the amount
    // as it was encoded.
    if (IsDiceAmount(amount)) amount = RollDice(amount);
    if (mode == 1) amount = -amount;
    const SStatisticKind k = KindOf(kind);
    // Only rows marked as abilities are raised to 1, and only while derived statistics exist; the
    // other kinds keep the minimum of their row.
    const int32_t minimum = k.ability && m_derivedStats != nullptr && m_derivedStats->GetStat(202) != 0 ? 1 : k.minimum;

    uint8_t record[CCreatureBaseStats::kSize];
    const auto bytes = m_storedStats.ToBytes();
    std::memcpy(record, bytes.data(), sizeof record);
    // A kind without a field has offset 0, which At would place before the record, so no pointer
    // is made for it.
    uint8_t* const at = k.field != EStatField::kNone ? At(record, k.creOffset) : nullptr;
    switch (k.field) {
    case EStatField::kNone: break;
    case EStatField::kHitPoints: {
        const uint16_t before = Load<uint16_t>(at);
        ChangeField<uint16_t>(at, [&](uint16_t& v) { ChangeUnsigned16WithLimits(v, amount, k.minimum, k.maximum, mode); });
        // The second value, at 0x24, moves by what the first one really changed. If the limits cut
        // a change of -10 to -4, it receives -4. It uses mode 0 because the difference already
        // carries its sign.
        const int32_t difference = int32_t(Load<uint16_t>(at)) - int32_t(before);
        ChangeField<uint16_t>(At(record, 0x24), [&](uint16_t& v) { ChangeUnsigned16WithLimits(v, difference, 1, 0xFFFF, 0); });
        break;
    }
    case EStatField::kArmour:
        // Both values take the same change, but each is limited from its own starting point.
        for (uint16_t offset : {uint16_t(0x46), uint16_t(0x48)})
            ChangeField<int16_t>(At(record, offset), [&](int16_t& v) { ChangeSigned16WithLimits(v, amount, k.minimum, k.maximum, mode); });
        break;
    case EStatField::kS8:
        ChangeField<int8_t>(at, [&](int8_t& v) { ChangeSigned8WithLimits(v, amount, k.minimum, k.maximum, mode); });
        break;
    case EStatField::kU8: {
        const uint8_t before = *at;
        ChangeUnsigned8WithLimits(*at, amount, minimum, k.maximum, mode);
        // The bands are compared after the limits have been applied. Going from 17 to 18 moves
        // from band 1 to 2 and adds 1 at 0x6D; from 14 to 25 adds 3; a change inside a band adds
        // nothing.
        if (kind == 39) {
            const int bands = StrengthBand(*at) - StrengthBand(before);
            if (bands != 0) {
                uint8_t* luck = At(record, 0x6D);
                *luck = uint8_t(int8_t(*luck) + bands);
            }
        }
        break;
    }
    case EStatField::kExperience: SendExperienceEffect(record, mode); break;
    }
    // The write back has to precede LoadDerivedStats and RefreshState below, so that they run with
    // the changed values in place.
    m_storedStats.FromBytes(record);

    CTextString feedback;
    CVelGame* game = Game();
    if (k.gainFeedback >= 0 && game != nullptr) {
        // Mode 1 picks the loss text and every other mode the gain text: kind 36 asks for 58 or 1.
        const int32_t reference = game->GetFeedbackStrref(m_scriptName, mode != 1 ? k.gainFeedback : k.lossFeedback);
        // A reference of -1 leaves the text empty, and then neither the message line nor the
        // floating text appears.
        if (reference != -1) feedback = FetchString(reference);
        if (!feedback.IsEmpty()) AddStatisticLine(feedback);
    }
    LoadDerivedStats(true);
    m_bRefreshPending = 1;
    RefreshState(1);
    if (!feedback.IsEmpty()) FloatStatisticText(feedback, kStatisticOverheadColour);
    // Kinds without a name hand back -1.
    if (nameReference != nullptr) *nameReference = k.name;
    return amount;
}

// Works out how far the creature is from its next level and sends that as an effect to itself; the
// amount given to the script plays no part. Mode 3 sends nothing. The direction is -1 for mode 1
// and 1 otherwise.
void CGameSprite::SendExperienceEffect(const uint8_t (&record)[CCreatureBaseStats::kSize], int32_t mode) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (mode == 3 || rules == nullptr) return;
    auto u32At = [&record](uint16_t creOffset) { return Load<uint32_t>(record + (creOffset - kRecordStart)); };
    const uint32_t experience = u32At(0x18);
    const int direction = mode != 1 ? 1 : -1;
    const int classValue = m_objectSpecifier.GetClass();
    const uint8_t levels[3] = {record[0x234 - kRecordStart], record[0x235 - kRecordStart], record[0x236 - kRecordStart]};
    auto next = [&](int classKind, int level, uint32_t x) {
        return GetNextLevelExperience(*rules, classKind, level, x, direction);
    };
    uint32_t smallest = 0;
    // With separate experience only one class counts, so the multiplication further down leaves
    // its amount unchanged.
    uint32_t count = 1;
    if (m_derivedStats != nullptr && m_derivedStats->m_bTripleClass == 1) {
        // Each class keeps its own experience; a class outside 1-4 has none to read.
        switch (classValue) {
        case 2: case 3: smallest = next(classValue, levels[0], experience) - experience; break;
        case 1: smallest = next(classValue, levels[1], u32At(0x88)) - u32At(0x88); break;
        case 4: smallest = next(classValue, levels[2], u32At(0x84)) - u32At(0x84); break;
        default: return;
        }
    } else {
        SExperienceTerm terms[3];
        count = uint32_t(ExperienceTerms(classValue, terms));
        if (count == 0) return;
        // The class with the least to go decides. For class value 7 and 6000 experience each share
        // is 3000; if the lookups give 4000 and 5000, the candidates are 1000 and 2000, and 1000
        // is kept.
        for (uint32_t i = 0; i < count; ++i) {
            const SExperienceTerm& t = terms[i];
            const uint32_t candidate = next(t.classKind, levels[t.level], experience) - experience / t.divisor;
            smallest = i == 0 ? candidate : std::min(smallest, candidate);
        }
    }
    CEffectBlock effect;
    InitEffectRecord(effect, kExperienceOpcode);
    // Shared experience is divided among the classes, so the amount is multiplied by their number:
    // 1000 for two classes becomes 2000. The sums are unsigned, and a downward step wraps round
    // until this cast restores its sign: 2000 - 2500 reads as -500.
    effect.m_nParam1 = int32_t(smallest * count);
    effect.m_nTiming = 1;
    CActiveEffect* made = CActiveEffect::Create(effect, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
    // Until the message is built the effect belongs to this method, so it is deleted when there is
    // nowhere to send it; deleting null does nothing.
    if (made == nullptr || g_pVastelHollin == nullptr) {
        delete made;
        return;
    }
    g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageAddEffect(made, m_id, m_id), false);
}

void CGameSprite::FloatStatisticText(const CTextString& text, uint32_t colour) const {
    CVelGame* game = Game();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    // Checked before the line is allocated, so nothing is left over when no area is on view.
    if (visible == nullptr) return;
    auto* line = new COverheadText(text, -1, -1, m_id, colour, kStatisticOverheadFlags, 0);
    line->SetExpiry(kStatisticOverheadExpiry);
    visible->AddOverheadText(line, false, true);
}

// The line is simply dropped when there is no world screen.
void CGameSprite::AddStatisticLine(const CTextString& text) const {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr) world->AddMessageText(CTextString(), text, 0, kStatisticLineColour, -1, 0, 0, 0, 0, m_id, 0, 52);
}
