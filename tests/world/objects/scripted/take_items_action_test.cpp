// Script action 379: a container or creature running it asks every machine, through the
// transfer-items message, to take the named creature's items.
#include <gtest/gtest.h>

#include "messages/creature/message_transfer_items.h"
#include "world/objects/scripted/script_action_fixture.h"
#include "world/objects/game_container.h"

namespace {

// Pairs a chest with a second creature registered in the area under the name GIVER. Statements
// reach that creature by name, while the creature and door that run some cases come from the base
// fixture.
class TakeItemsActionTest : public test::ScriptActionTest {
protected:
    void SetUp() override {
        ScriptActionTest::SetUp();
        m_chest = &Place(std::make_unique<CGameContainer>(), 200, 200, 0);
        m_giver = &Creature(150, 150, 2);
        m_area->m_cObjectNames.SetInt("GIVER", m_giver->m_id);
    }
    std::vector<const CMessageTransferItems*> Transfers() {
        std::vector<const CMessageTransferItems*> found;
        // The cast gives null for a message of another type, so such messages are passed over. The
        // pointers lead into the router's queue and are to be read before it is emptied.
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageTransferItems*>(Router().GetQueued(i))) found.push_back(m);
        return found;
    }

    CGameContainer* m_chest = nullptr;
    CGameSprite* m_giver = nullptr;
};

TEST_F(TakeItemsActionTest, AContainerOrCreatureSendsTheTransferAndOtherRunnersOrNoCreatureFail) {
    struct Case {
        const char* what;
        CGameScriptedObject* actor;
        const char* statement;
        int16_t result;
    };
    // The door fails as a runner. The last case fails on its target: Myself, run by the chest,
    // names a container and no creature.
    const Case cases[] = {
        {"a chest", m_chest, R"(TakeItemsFromTarget("GIVER",3))", -1},
        {"a creature", m_creature, R"(TakeItemsFromTarget("GIVER",1))", -1},
        {"a door", m_door, R"(TakeItemsFromTarget("GIVER",0))", -2},
        {"nobody of that name", m_chest, R"(TakeItemsFromTarget("NOBODY",0))", -2},
        {"the chest itself", m_chest, R"(TakeItemsFromTarget(Myself,0))", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the chest's message would still be queued when the creature's case counts
        // its own.
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(*c.actor, c.statement), c.result);
        const std::vector<const CMessageTransferItems*> sent = Transfers();
        // An assertion, because sent[0] is read below.
        ASSERT_EQ(sent.size(), c.result == -1 ? 1u : 0u);
        if (sent.empty()) continue;
        EXPECT_EQ(sent[0]->m_sourceId, c.actor->m_id);
        EXPECT_EQ(sent[0]->m_targetId, m_giver->m_id);
        // The kind is the statement's second argument carried over: 3 from the chest, 1 from the
        // creature.
        EXPECT_EQ(sent[0]->m_nKind, c.actor == m_chest ? 3 : 1);
    }
}

}  // namespace
