/*
 * Sets up an installation of generated rule tables and texts, and a rule book over it. Tests write
 * their 2DA files and strings first, then Build starts the catalog, opens the string table if
 * texts were given, and creates the book on the recording game. Teardown destroys the book before
 * the base class cleans up, and resets the engine mode and the gold item's name.
 */
#include "rules/rules_fixture.h"

#include "core/app/engine_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "writers/string_table_writer.h"

namespace test {

void RulesTest::SetUp() {
    CatalogTest::SetUp();
    m_nOldEngineMode = g_nEngineMode;
    g_bStrrefOn = false;
    m_game.m_pStringTable = &m_strings;
}

void RulesTest::TearDown() {
    m_rules.reset();
    g_nEngineMode = m_nOldEngineMode;
    g_goldItemName = CResourceName("MISC07");
    CatalogTest::TearDown();
}

std::string RulesTest::Make2da(const std::string& defaultValue, const std::string& columns,
                               const std::vector<std::string>& rows) {
    std::string text = "2DA V1.0\n" + defaultValue + "\n" + columns + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

void RulesTest::Table(const std::string& name, const std::string& defaultValue, const std::string& columns,
                      const std::vector<std::string>& rows) {
    Raw(name + ".2da", Make2da(defaultValue, columns, rows));
}

void RulesTest::Strings(const std::vector<std::pair<int32_t, std::string>>& strings) {
    // Plain references are their own entries; engine references are appended after them and
    // reached through the remap.
    std::vector<CStringTableSource> sources;
    auto text = [](const std::string& t) {
        CStringTableSource s;
        s.m_text = t;
        s.m_bTokens = true;
        return s;
    };
    for (const auto& [reference, t] : strings)
        if (reference < CStringTable::kEngineStringBase) {
            // The reference is the index, so a lone reference 10 makes eleven entries, of which 0
            // to 9 stay blank.
            if (sources.size() <= size_t(reference)) sources.resize(size_t(reference) + 1);
            sources[size_t(reference)] = text(t);
        }
    // Slots are indexed by the reference minus kEngineStringBase, so that offset must stay below
    // 0x1000. The second pass has to follow the first: appending earlier could put an engine text
    // on the index of a plain reference.
    m_remap.assign(0x1000, 0);
    for (const auto& [reference, t] : strings)
        if (reference >= CStringTable::kEngineStringBase) {
            m_remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back(text(t));
        }
    Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
    m_bStrings = true;
}

CRuleBook& RulesTest::Build() {
    dimmInit();
    if (m_bStrings) {
        EXPECT_TRUE(m_strings.OpenTable(0, "install:/dialog.tlk"));
        m_strings.SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
    }
    m_rules = std::make_unique<CRuleBook>(&m_game);
    return *m_rules;
}

}  // namespace test
