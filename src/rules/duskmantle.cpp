// The game-specific rules object: construction, angle tables and the companions by name.
#include "rules/duskmantle.h"

#include <cmath>
#include <strings.h>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

// Sets up the rules object of engine mode 3 and answers small lookups about companions, areas,
// alignments and angles. The constructor publishes the object in this global and fills the sine
// and cosine tables, which the degree functions read through AngleIndex. Companion questions share
// one name table: a script name becomes an index, and thief skills and text numbers are chosen by
// that index. The static lookups use no object state, so they work while this pointer is null.
CDuskmantle* g_QRM = nullptr;

namespace {

// The protagonist and the seven companions by script name (game data: the sample's Sefa is
// companion 2), with the index every companion rule keys on, in table order.
constexpr struct {
    const char* m_pszScriptName;
    // Not the row position: ODALYS stands in row 2 but has index 7, so lookups compare this field
    // instead of subscripting the table.
    int m_nIndex;
} kCompanionTable[CDuskmantle::kCompanions] = {
    {"WARDEN", 0}, {"SEVRIN", 1}, {"ODALYS", 7}, {"BRANNOCK", 3},
    {"SEFA", 2},   {"TOMAS", 6},  {"VEYRA", 4},  {"CORVIN", 5},
};

// The radian factor of the tables, kept as the game has it rather than the exact pi / 180.
constexpr double kRadiansPerDegree = 0.017453292519444445;

// Wraps only once in either direction: -90 becomes 270 and 450 becomes 90, but 720 would become
// 360, one past the last table entry.
int AngleIndex(int degrees) {
    if (degrees < 0) return degrees + 360;
    if (degrees >= 360) return degrees - 360;
    return degrees;
}

}  // namespace

CDuskmantle* CreateGameRules(const CRuleBook* rules) {
    if (g_nEngineMode != 3) return nullptr;
    return new CDuskmantle(rules);
}

CDuskmantle::CDuskmantle(const CRuleBook* rules) : m_pRules(rules) {
    ResetBestiaryCache();
    g_QRM = this;
    for (int d = 0; d < kAngles; ++d) {
        const double radians = d * kRadiansPerDegree;
        m_sinTable[d] = std::sin(radians);
        // The factor works out as 0.75, so 90 degrees gives 1.0 in the plain table and 0.75 here.
        m_sinTableScaled[d] = std::sin(radians) * 0.25 * 3;
        m_cosTable[d] = std::cos(radians);
        m_cosTableScaled[d] = std::cos(radians) * 0.25 * 3;
    }
}

CDuskmantle::~CDuskmantle() {
    // A later construction overwrites the global, so it is cleared only while it still points to
    // this object.
    if (g_QRM == this) g_QRM = nullptr;
}

CRuleBookGame* CDuskmantle::Game() const { return m_pRules ? m_pRules->GetGame() : nullptr; }

void CDuskmantle::ResetBestiaryCache() {
    for (int32_t& entry : m_bestiaryKnown) entry = -1;
}

void CDuskmantle::ResetCinematicState() {
    m_nFreezeValue = 0;
    m_nFreezeOwner = -1;
    m_bFreezeActive = 0;
    m_bFreezeRefused = 0;
    m_frozenObjects.clear();
}

double CDuskmantle::CosDegrees(int degrees) const { return m_cosTable[AngleIndex(degrees)]; }
double CDuskmantle::SinScaledDegrees(int degrees) const { return m_sinTableScaled[AngleIndex(degrees)]; }

// ---- companions ----

int CDuskmantle::GetCompanionIndex(const char* scriptName) {
    if (!scriptName) return -1;
    for (const auto& c : kCompanionTable)
        if (strcasecmp(scriptName, c.m_pszScriptName) == 0) return c.m_nIndex;
    return -1;
}

bool CDuskmantle::IsAreaGroupAR0201(const CResourceName& area) {
    const CTextString name = area.GetText();
    for (const char* member : {"AR0201", "AR0202", "AR0203"})
        if (strcasecmp(name.c_str(), member) == 0) return true;
    return false;
}

const char* CDuskmantle::GetCompanionScriptName(int index) {
    for (const auto& c : kCompanionTable)
        if (c.m_nIndex == index) return c.m_pszScriptName;
    return nullptr;
}

bool CDuskmantle::HasThiefSkills(const CGameSprite& creature) {
    switch (GetCompanionIndex(creature.m_scriptName.c_str())) {
    case 0: return creature.m_objectSpecifier.GetClass() == 4;
    case 1: return true;
    default: return false;
    }
}

int32_t CDuskmantle::GetCompanionTextStrref(const CGameSprite& creature) {
    // Ordered by companion index, not table row: ODALYS, index 7, takes the last entry, 39425. The
    // check below keeps an unknown name's -1 from reading before the array.
    static constexpr int32_t kTexts[kCompanions] = {38787, 39424, 39427, 39426, 39428, 39429, 39423, 39425};
    const int index = GetCompanionIndex(creature.m_scriptName.c_str());
    return index >= 0 ? kTexts[index] : -1;
}

int CDuskmantle::GetAlignmentFrame(uint8_t alignment) {
    // The frame equals (high digit - 1) * 3 + (low digit - 1), so 0x23 gives 3 + 2 = 5. 0x11
    // reaches the default and shares frame 0 with unlisted values.
    switch (alignment) {
    case 0x12: return 1;
    case 0x13: return 2;
    case 0x21: return 3;
    case 0x22: return 4;
    case 0x23: return 5;
    case 0x31: return 6;
    case 0x32: return 7;
    case 0x33: return 8;
    default: return 0;
    }
}

bool CDuskmantle::IsLeaderAppearanceArea(const CResourceName& area) {
    for (const char* name : kLeaderAppearanceAreas)
        if (area.EqualsText(name)) return true;
    return false;
}

int32_t CDuskmantle::GetCharacterRace(const CGameSprite& creature) const {
    if (!m_pRules) return 0;
    return TextToInt(m_pRules->m_tabQRMCHAR.GetAt("RACE", creature.m_scriptName));
}

