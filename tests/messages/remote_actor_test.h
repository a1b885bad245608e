#pragma once

#include <map>
#include <string>

#include "game_fixture.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"

namespace test {

// A started game with the two objects the vector scripts' references name: a creature owned by the
// vectors' remote player (OWNER, REMOTE) and an id whose object has gone. The vectors of the
// script are loaded; messages still queued are dropped at the end.
class RemoteActorTest : public GameTest {
protected:
    void StartWithVectors(const std::string& script) {
        Start();
        m_actor = NewCreature();
        m_actor->m_ownerPlayerId = kOwner;
        m_actor->m_ownerObjectId = kRemote;
        Game().m_remoteIds.Add(kOwner, kRemote, m_actor->m_id, false);
        CGameSprite* gone = NewCreature();
        m_nGone = gone->m_id;
        GetObjectIdTable().Remove(m_nGone);
        delete gone;
        m_vectors = LoadMessageVectors(script);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }

    CGameSprite* m_actor = nullptr;
    int32_t m_nGone = -1;
    std::map<std::string, SMessageVector> m_vectors;
};

}  // namespace test
