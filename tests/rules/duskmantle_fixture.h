#pragma once

#include <memory>

#include "core/app/engine_mode.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/items_fixture.h"

namespace test {

// The engine-mode-3 rules object over the test rule book, with the game's global variables.
class DuskmantleTestBase : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        g_nEngineMode = 3;
        m_game.m_pGlobals = &m_globals;
    }
    void TearDown() override {
        m_object.reset();
        m_rules.reset();
        ItemsTest::TearDown();
    }
    CDuskmantle& Make() {
        CRuleBook& rules = BuildActive();
        m_object.reset(CreateGameRules(&rules));
        return *m_object;
    }

    CVariableHash m_globals{32};
    std::unique_ptr<CDuskmantle> m_object;
};

}  // namespace test
