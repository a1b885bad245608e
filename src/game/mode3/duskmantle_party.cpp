// The mode-3 rules' questions about the party: companions in it, the protagonist's level, and the
// bestiary entries the party has seen (kept as globals of the game).
#include "rules/duskmantle.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book_game.h"
#include "script/object_specifier.h"

namespace {

bool AliveByState(const CGameSprite& creature) { return !(creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead); }

}  // namespace

bool CDuskmantle::IsCompanionInParty(int index) const {
    const CRuleBookGame* game = Game();
    if (!game) return false;
    // At most six places are examined, and a place whose creature cannot be found is passed over.
    for (int place = 0; place < game->GetPartyCount() && place < 6; ++place)
        if (const CGameSprite* member = FindCreatureById(game->GetPartyId(place)))
            if (GetCompanionIndex(member->m_scriptName.c_str()) == index) return true;
    return false;
}

bool CDuskmantle::MatchesLivingPartyMember(const CObjectSpecifier& specifier) const {
    return MatchesLivingPartyMember(Game(), specifier);
}

bool CDuskmantle::MatchesLivingPartyMember(const CRuleBookGame* game, const CObjectSpecifier& specifier) {
    if (!game) return false;
    // When the specifier names a party member by id, that member's life alone decides the answer;
    // its other fields are not compared.
    if (specifier.m_instanceID != -1)
        for (int place = 0; place < game->GetPartyCount(); ++place)
            if (game->GetPartyId(place) == specifier.m_instanceID) {
                const CGameSprite* member = FindCreatureById(specifier.m_instanceID);
                return member && AliveByState(*member);
            }
    auto matches = [&](int32_t id) {
        const CGameSprite* c = FindCreatureById(id);
        return c && AliveByState(*c) && c->m_objectSpecifier.MatchesObjectType(specifier);
    };
    // The party is matched by type just when no id was given. The second creatures are tried
    // either way, so an id outside the party still reaches them.
    if (specifier.m_instanceID == -1)
        for (int place = 0; place < game->GetPartyCount(); ++place)
            if (matches(game->GetPartyId(place))) return true;
    for (int32_t id : game->m_secondCreatures)
        if (matches(id)) return true;
    return false;
}

// The level is offset by 14, so level 5 gives 19, and 14 alone is the answer when there is no
// first party member.
int32_t CDuskmantle::GetProtagonistLevelValue() const {
    const CRuleBookGame* game = Game();
    if (!game || game->GetPartyCount() == 0) return 14;
    const CGameSprite* first = FindCreatureById(game->GetPartyId(0));
    if (!first) return 14;
    return 14 + first->GetActiveStats().GetClassLevel(first->m_objectSpecifier.GetClass(), 2);
}

bool CDuskmantle::GetBestiaryKnown(int n) {
    const bool cached = n >= 0 && n < kBestiaryEntries;
    // A cached -1 means not read yet; 0 and 1 are answers. Entries outside the cache are looked up
    // in the globals on every call.
    if (cached && m_bestiaryKnown[n] != -1) return m_bestiaryKnown[n] == 1;
    CTextString name;
    name.Format("%s%d", "BESTIARY_KNOWN_", n);
    int32_t value = 0;
    if (const CRuleBookGame* game = Game())
        if (game->m_pGlobals)
            if (const CVariableRecord* v = game->m_pGlobals->Find(name.c_str())) value = v->m_nValue;
    // A missing global is cached as unknown too, so after that SetBestiaryKnown is what changes
    // the answer here.
    if (cached) m_bestiaryKnown[n] = value == 1 ? 1 : 0;
    return value == 1;
}

void CDuskmantle::SetBestiaryKnown(int n) {
    const bool cached = n >= 0 && n < kBestiaryEntries;
    if (cached && m_bestiaryKnown[n] == 1) return;
    CRuleBookGame* game = Game();
    if (!game) return;
    // The variable message needs a sender, so with nothing selected the entry stays unrecorded and
    // the cache is left untouched.
    const CGameSprite* selected = FindCreatureById(game->GetFirstSelectedId());
    if (!selected) return;
    CTextString name;
    name.Format("%s%d", "BESTIARY_KNOWN_", n);
    game->SendSetVariable(selected->m_id, "GLOBAL", name, 1);
    // Marking the cache now lets GetBestiaryKnown answer true without reading the global again,
    // and stops repeated messages for this entry.
    if (cached) m_bestiaryKnown[n] = 1;
}
