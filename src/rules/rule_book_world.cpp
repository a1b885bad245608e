// Descriptions, character sound sets, conditional text and picture tables, banter timing, bounty
// and donation chances, raise-dead costs, hated races, reputation texts, sound environments, fog,
// area nodes, extended animation speeds, contingencies and summon limits.
#include <algorithm>

#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

// Turns rows of the game's text tables into values the engine can use: texts, sounds, chances,
// limits, fog and costs. Most queries look up a cell, recognise a missing or unusable value and
// then substitute a fallback, clamp the number or report failure. The globals here are such
// fallbacks for banter timing and area nodes, and they are read at the time of each call, so
// changing one takes effect at once. The conditional tables are the exception in shape: they are
// loaded by name per call and walked column by column, with the creature's race, class or
// reputation choosing the row.
int32_t g_nBanterFrequency = 600;
int32_t g_nBanterProbability = 10;
int32_t g_nBanterReplayDelay = 150;
int32_t g_nBanterSpecialProbability = 25;
int32_t g_nAreaNodeValue = 2000;

namespace {

constexpr int kSoundType = 4;

// The lower bound is applied first and the upper bound last. Both bounds must have the value's
// type, which is why some callers name the type themselves.
template <typename T>
T Limit(T value, T low, T high) {
    return std::min(std::max(value, low), high);
}

// Only the first text is raised to upper case, so the second must already be written in capitals
// or it can never match.
bool IgnoreCaseEquals(const CTextString& a, const char* b) {
    CTextString upper = a;
    upper.MakeUpper();
    return upper == b;
}

}  // namespace

// ---- descriptions ----

void CRuleBook::GetStatDescription(int n, CTextString& out) const {
    out = FetchText(TextToInt(m_tabStatDesc.GetAt("DESCRIPTION", DecimalText(n))));
}

void CRuleBook::GetMovieDescription(const CTextString& row, CTextString& out) const {
    out = FetchText(TextToInt(m_tabMoviDesc.GetAt("DESCRIPTION", row)));
}

void CRuleBook::GetScriptDescription(const CTextString& script, CTextString& title,
                                     CTextString& description) const {
    CTextString row = script;
    // If either cell reads -1, both texts come from the CUSTOM row, so a title is never paired
    // with a description from another row.
    if (TextToInt(m_tabScrpDesc.GetAt("TITLE", row)) == -1 ||
        TextToInt(m_tabScrpDesc.GetAt("DESCRIPTION", row)) == -1)
        row = "CUSTOM";
    // The token receives the script's own name, not "CUSTOM", and is stored before the two fetches
    // so that it is already in place when they run.
    if (m_pGame && m_pGame->m_pStringTable) m_pGame->m_pStringTable->GetTokens().GetOrAdd("script") = script;
    title = FetchText(TextToInt(m_tabScrpDesc.GetAt("TITLE", row)));
    description = FetchText(TextToInt(m_tabScrpDesc.GetAt("DESCRIPTION", row)));
}

int32_t CRuleBook::GetNumberedRowValue(const CResourceName& name, int n) const {
    // The argument counts from zero and the column headings from one. The sum is made in 64 bits
    // so that the largest int does not overflow.
    return TextToInt(m_tabTOOLTIP.GetAt(DecimalText(int64_t(n) + 1), name.GetText()));
}

// ---- character sounds ----

bool CRuleBook::GetCharacterSoundResRef(CTextString& suffix, int index) const {
    suffix = m_tabCSOUND.GetAtIndex(0, index);
    // A trailing '!' is a marker, not part of the suffix: "abc!" gives "abc" and true, while "abc"
    // gives the same text and false.
    if (suffix.GetLength() > 0 && suffix[suffix.GetLength() - 1] == '!') {
        suffix = suffix.Left(suffix.GetLength() - 1);
        return true;
    }
    return false;
}

// Returns the number from CHARSND when the sound set has a row there. Otherwise the answer only
// says whether a sound resource with the composed name exists: 0 if it does, all bits set if not.
uint32_t CRuleBook::GetCharacterSoundValue(const CTextString& soundSet, int index, int gender) const {
    CTextString row = soundSet;
    if (IgnoreCaseEquals(row, "DEFAULT")) row = gender == 2 ? "FEMALE" : "MALE";
    const CTextString column = DecimalText(index);
    int foundColumn = 0;
    int foundRow = 0;
    if (m_tabCHARSND.FindCell(row, foundColumn, foundRow, true))
        return TextToUnsigned(m_tabCHARSND.GetAt(column, row));

    CTextString suffix;
    // The call is made for the suffix with its '!' removed; the marker itself has no influence on
    // whether the sound exists.
    GetCharacterSoundResRef(suffix, index);
    suffix.TrimLeft();
    suffix.TrimRight();
    const CTextString sound = row + suffix;
    const bool exists = dimmResourceExists(sound.c_str(), kSoundType);
    // A name ending in '*' comes from a starred table cell and is treated as having no sound.
    const bool starred = sound.GetLength() > 0 && sound[sound.GetLength() - 1] == '*';
    return exists && !starred ? 0 : uint32_t(-1);
}

// ---- conditional tables ----

void CRuleBook::WalkConditionalTable(const CTextTable& table, int raceId, int classId, int value,
                                     CResourceName& resource, std::vector<int32_t>* numbers,
                                     std::vector<CResourceName>* resources) const {
    // The same threshold of 10 splits the power rows and the reputation rows, so a value of 9 is
    // bad and 10 is good in both.
    const char* powerRow = value < 10 ? "BAD_POWER" : "GOOD_POWER";
    // Only the table's own columns: past them every cell is the default value, which could name
    // a row and never end the walk.
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        const CTextString column = DecimalText(c);
        // The SWITCH cell of each column names what picks the row for that column, so one table
        // can mix race, class and reputation columns.
        const CTextString which = table.GetAt(column, "SWITCH");
        CTextString row;
        if (which == "DEFAULT") row = "DEFAULT";
        else if (which == "RACE") row = GetRaceRowName(raceId);
        else if (which == "CLASS") row = GetClassRowName(classId, 0x4000);
        else if (which == "REPUTATION") row = value < 10 ? "BAD_REPUTATION" : "GOOD_REPUTATION";
        else break;  // "NONE" or any other word ends the columns
        const CTextString cell = table.GetAt(column, row);
        // Numbers get an entry for each column walked, default cells included, so an entry's
        // position equals its column. Resources leave default cells out, so their positions can
        // shift.
        if (numbers) numbers->push_back(TextToInt(cell));
        if (resources && !(cell == table.GetDefault())) resources->push_back(CResourceName(cell));
        // "NONE" means the search is still on. The first column whose power cell holds something
        // else settles the resource, and later columns cannot replace it.
        if (resource.EqualsText("NONE")) resource = CResourceName(table.GetAt(column, powerRow));
    }
    // The marker must not reach the caller, so a search that found nothing ends with an empty
    // name.
    if (resource.EqualsText("NONE")) resource = CResourceName();
}

std::vector<int32_t> CRuleBook::SelectConditionalText(const char* tableName, int raceId, int classId,
                                                      int value, CResourceName& resource) const {
    std::vector<int32_t> numbers;
    // Cleared before loading, so a table without columns gives an empty list and an empty
    // resource, not whatever the caller passed in.
    resource = CResourceName();
    CTextTable table;
    table.Load(tableName);
    if (table.GetColumnCount() == 0) return numbers;
    resource = CResourceName("NONE");
    WalkConditionalTable(table, raceId, classId, value, resource, &numbers, nullptr);
    return numbers;
}

void CRuleBook::SelectConditionalResources(const char* tableName, int raceId, int classId, int value,
                                           CResourceName& resource,
                                           std::vector<CResourceName>& resources) const {
    CTextTable table;
    table.Load(tableName);
    // Only tables whose default value starts with '*' are accepted; for others both outputs stay
    // as the caller left them.
    if (table.GetDefault().GetLength() == 0 || table.GetDefault()[0] != '*') return;
    // A resource the caller already set is kept, and only an empty one is turned into the search
    // marker. The list is appended to, not cleared.
    const bool wasEmpty = !resource.IsSet();
    if (wasEmpty) resource = CResourceName("NONE");
    WalkConditionalTable(table, raceId, classId, value, resource, nullptr, &resources);
    if (wasEmpty && resource.EqualsText("NONE")) resource = CResourceName();
}

int32_t CRuleBook::GetConditionalSong(const char* tableName) const {
    CTextTable table;
    table.Load(tableName);
    const CTextString cell = table.GetAt("0", "SONG");
    // A cell equal to the table's default means there is no song, reported as -1.
    return cell == table.GetDefault() ? -1 : TextToInt(cell);
}

// ---- banter, bounty, donations ----

namespace {

int32_t BanterValue(const CTextTable& table, const char* row, int32_t fallback) {
    // Zero and negative numbers both give the fallback, so a table cannot switch banter off with a
    // 0: PROBABILITY 0 yields g_nBanterProbability, which starts at 10.
    const int32_t v = TextToInt(table.GetAt("VALUE", row));
    return v <= 0 ? fallback : v;
}

}  // namespace

int32_t CRuleBook::GetBanterFrequency() const { return BanterValue(m_tabBANTTIMG, "FREQUENCY", g_nBanterFrequency); }
int32_t CRuleBook::GetBanterProbability() const { return BanterValue(m_tabBANTTIMG, "PROBABILITY", g_nBanterProbability); }
int32_t CRuleBook::GetBanterReplayDelay() const { return BanterValue(m_tabBANTTIMG, "REPLAYDELAY", g_nBanterReplayDelay); }
int32_t CRuleBook::GetBanterSpecialProbability() const {
    return BanterValue(m_tabBANTTIMG, "SPECIALPROBABILITY", g_nBanterSpecialProbability);
}

int32_t CRuleBook::GetBountyChance(int n) const { return TextToInt(m_tabBntyChnc.GetAt("VALUE", DecimalText(n))); }

int32_t CRuleBook::GetDonationRumor(int32_t amount) const {
    // The product is made in 64 bits so that a large donation cannot overflow before the limit.
    // With a cell of 2, a donation of 30 gives 60 and one of 80 gives 100.
    const int64_t chance = int64_t(TextToInt(m_tabDONARUMR.GetAtIndex(0, 0))) * amount;
    return int32_t(Limit<int64_t>(chance, 0, 100));
}

// ---- hated races, reputation ----

int32_t CRuleBook::GetHatedRaceCell0(int row) const { return TextToInt(m_tabHateRace.GetAtIndex(0, row)); }
// Only the low byte is kept here, so a cell of -1 reads as 255. GetHatedRaceEntry compares the
// same column unmasked.
int32_t CRuleBook::GetHatedRaceCell1(int row) const { return TextToInt(m_tabHateRace.GetAtIndex(1, row)) & 0xFF; }
int32_t CRuleBook::GetHatedRaceCell2(int row) const { return TextToInt(m_tabHateRace.GetAtIndex(2, row)); }

// Searches column 1 for the race and returns column 0 of the first row that matches, or -1 when
// none does.
int32_t CRuleBook::GetHatedRaceEntry(int raceId) const {
    for (int row = 0; row < m_tabHateRace.GetRowCount(); ++row)
        if (TextToInt(m_tabHateRace.GetAtIndex(1, row)) == raceId) return TextToInt(m_tabHateRace.GetAtIndex(0, row));
    return -1;
}

int32_t CRuleBook::GetReputationTextStrref(int row) const { return TextToInt(m_tabRepTxt.GetAtIndex(0, row)); }

// ---- sound environments and fog ----

bool CRuleBook::GetSoundEnvironment(const CTextString& areaType, int32_t& environment, float& damping,
                                    float& decay, float& volume, float& reverb) const {
    // The lookup takes two steps: the area type gives a row name in the first table, and that name
    // picks the row of settings in the second. If either step ends on a default value, the outputs
    // are left untouched.
    const CTextString row = m_tabSndResRf.GetAt("ENVIRONMENT", areaType);
    if (row == m_tabSndResRf.GetDefault()) return false;
    const CTextString kind = m_tabSndEnvrn.GetAt("ENVIRONMENT", row);
    if (kind == m_tabSndEnvrn.GetDefault()) return false;
    environment = Limit(TextToInt(kind), 0, 25);
    damping = Limit(float(TextToDouble(m_tabSndEnvrn.GetAt("DAMPING", row))), 0.0f, 1.0f);
    // Decay has a floor of 0.1, unlike the other three factors, which may go down to 0.
    decay = Limit(float(TextToDouble(m_tabSndEnvrn.GetAt("DECAY", row))), 0.1f, 100.0f);
    volume = Limit(float(TextToDouble(m_tabSndEnvrn.GetAt("VOLUME", row))), 0.0f, 1.0f);
    reverb = Limit(float(TextToDouble(m_tabSndEnvrn.GetAt("REVERB_LEVEL", row))), 0.0f, 1.0f);
    return true;
}

namespace {

// The column is found by its heading but the row by its position, so columns may be reordered in
// the data while rows may not.
int32_t CellNumber(const CTextTable& table, const char* column, int row) {
    return TextToInt(table.GetAtIndex(FindColumnIndex(table, column), row));
}

double CellDouble(const CTextTable& table, const char* column, int row) {
    return TextToDouble(table.GetAtIndex(FindColumnIndex(table, column), row));
}

uint32_t FogColor(const CTextTable& table, const char* red, const char* green, const char* blue, int row) {
    const int32_t r = CellNumber(table, red, row);
    const int32_t g = CellNumber(table, green, row);
    const int32_t b = CellNumber(table, blue, row);
    // One channel of -1 discards the whole colour and gives white, so a partly filled row does not
    // produce a tint.
    if (r == -1 || g == -1 || b == -1) return 0xFFFFFF;
    // Red goes into the lowest byte and blue into the third: 16, 32 and 48 give 0x302010.
    return (uint32_t(r) & 0xFF) | ((uint32_t(g) & 0xFF) << 8) | ((uint32_t(b) & 0xFF) << 16);
}

}  // namespace

// Contrast, colours and alpha have replacements for missing values, while the seconds are passed
// on as read, so a caller can receive -1 there. The result is true for every row.
bool CRuleBook::GetFogColors(int row, int32_t& contrast, uint32_t& inner, uint32_t& outer, float& alpha,
                             int32_t& preDisperseSeconds) const {
    contrast = CellNumber(m_tabFOGAREA, "CONTRAST", row);
    if (contrast == -1) contrast = 85;
    inner = FogColor(m_tabFOGAREA, "INNER_RED", "INNER_GREEN", "INNER_BLUE", row);
    outer = FogColor(m_tabFOGAREA, "OUTER_RED", "OUTER_GREEN", "OUTER_BLUE", row);
    alpha = float(CellDouble(m_tabFOGAREA, "ALPHA", row));
    // Any negative alpha, not just -1, is replaced.
    if (alpha < 0) alpha = 0.85f;
    preDisperseSeconds = CellNumber(m_tabFOGAREA, "PRE_DISPERSE_SECONDS", row);
    return true;
}

bool CRuleBook::GetFogMotion(int row, int32_t& amount, int32_t& duration, int32_t& x, int32_t& y,
                             float& u, float& v) const {
    int32_t* outputs[4] = {&amount, &duration, &x, &y};
    static const char* const kColumns[4] = {"AMOUNT", "DURATION", "X", "Y"};
    for (int i = 0; i < 4; ++i) {
        const int32_t value = CellNumber(m_tabFOGPT, kColumns[i], row);
        // The outputs are filled in order, so after a false return the ones before the missing
        // cell have already changed: a -1 in X leaves amount and duration overwritten.
        if (value == -1) return false;
        *outputs[i] = value;
    }
    u = float(CellDouble(m_tabFOGPT, "U_VEC", row));
    v = float(CellDouble(m_tabFOGPT, "V_VEC", row));
    return true;
}

// ---- area nodes, animation speeds, contingencies, summons ----

int32_t CRuleBook::GetAreaNodeValue(const CResourceName& area) const {
    const int32_t v = TextToInt(m_tabAREANODE.GetAt("VALUE", area.GetText()));
    // Only 0 selects the fallback; a negative number in the table is returned as it is.
    return v == 0 ? g_nAreaNodeValue : v;
}

int32_t CRuleBook::GetExtSpeed(int animationId, int32_t fallback) const {
    const CTextString cell = m_tabEXTSPEED.GetAt("SPEED", DecimalText(animationId));
    // Compares the cell text with the default before converting it, so a speed of 0 given in the
    // table is respected and does not trigger the fallback.
    return cell == m_tabEXTSPEED.GetDefault() ? fallback : TextToInt(cell);
}

namespace {

// A row is usable only if both numbers are neither 0 nor -1. Both outputs are written even when
// the answer is false.
bool ContingencyPair(const CTextTable& table, int row, uint32_t& first, uint32_t& second) {
    first = TextToUnsigned(table.GetAtIndex(0, row));
    second = TextToUnsigned(table.GetAtIndex(1, row));
    return first != 0 && first != uint32_t(-1) && second != 0 && second != uint32_t(-1);
}

}  // namespace

bool CRuleBook::GetContingencyCondition(int row, uint32_t& first, uint32_t& second) const {
    return ContingencyPair(m_tabContCond, row, first, second);
}

bool CRuleBook::GetContingencyTarget(int row, uint32_t& first, uint32_t& second) const {
    return ContingencyPair(m_tabContTarg, row, first, second);
}

int32_t CRuleBook::GetSummonLimit(int row) const { return CellNumber(m_tabSUMMLIMT, "LIMIT", row); }

int32_t CRuleBook::DiscardFormattedNumber(int32_t n) {
    (void)DecimalText(n);
    return 0;
}

// ---- raise dead ----

int32_t CRuleBook::GetRaiseDeadCost(const CObjectSpecifier& specifier, const CCreatureStats& stats) const {
    // The class is split into its single classes, at most three, and the highest of their levels
    // sets the price. For levels 5, 7 and 6 the cost is that of level 7.
    int classes[3] = {};
    const int count = GetClassList(specifier.GetClass(), classes);
    int highest = 0;
    for (int i = 0; i < count; ++i) highest = std::max<int>(highest, stats.GetClassLevel(specifier.GetClass(), classes[i]));
    // Rows count from zero, so level 1 reads row 0 and level 7 reads row 6.
    return TextToInt(m_tabRaisDead.GetAtIndex(0, highest - 1));
}
