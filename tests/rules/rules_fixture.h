#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "resources/catalog_fixture.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "game/object_id_table.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace test {

// Records the start tables the rule book hands to the game.
class RecordingGame : public CRuleBookGame {
public:
    void LoadCampaignStartValues(const CTextString& tableName) override { m_starts.push_back(tableName.c_str()); }
    int CountSummonedAllies() const override { return m_nAllies; }
    // Without an application to route it, the trigger reaches its target at once.
    void SendAddTrigger(const CScriptTrigger& trigger, int32_t, int32_t targetId) override {
        CGameEntity* target = FindObjectById(targetId);
        if (target != nullptr && target->IsScripted()) static_cast<CGameScriptedObject*>(target)->AddTrigger(trigger);
    }
    std::vector<std::string> m_starts;
    int m_nAllies = 0;
};

// An installation of generated rule tables: Table() writes override/<name>.2da, Strings() the
// string table (engine references 0xF00000 and up remapped onto it), Build() starts the catalog and
// builds the rule book over the game stand-in.
class RulesTest : public CatalogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 2DA text: signature, default value, column labels, then the rows as given.
    static std::string Make2da(const std::string& defaultValue, const std::string& columns,
                               const std::vector<std::string>& rows);
    void Table(const std::string& name, const std::string& defaultValue, const std::string& columns,
               const std::vector<std::string>& rows);
    void Raw(const std::string& file, const std::string& text) { Install("override/" + file, text); }
    // Texts by reference; references of 0xF00000 and up are engine strings.
    void Strings(const std::vector<std::pair<int32_t, std::string>>& strings);
    CRuleBook& Build();

    RecordingGame m_game;
    CStringTable m_strings;
    std::unique_ptr<CRuleBook> m_rules;
    int m_nOldEngineMode = 3;

private:
    std::vector<int32_t> m_remap;
    bool m_bStrings = false;
};

}  // namespace test
