// The party's spoken remarks: the reactions to a death, and the reaction list that speaks them one
// at a time.
#include <strings.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "resources/resource_name.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"

namespace {

constexpr uint32_t kLeadFrames = 36;
constexpr int kGroupDeathRemark = 29, kGroupNoReaction = 28;
constexpr uint8_t kRemarkChannel = 7;
constexpr int kDeathSoundChannel = 8, kDeathSoundRange = 6000;

struct SDeathSound {
    CResourceName m_sound;
    CGameSprite* m_pOwner;
};

CTextString Upper(const CTextString& text) {
    std::string upper(text.c_str());
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return CTextString(upper.c_str());
}

// The names of a comma-separated list; empty entries count for nothing.
void AddSoundList(const CTextString& cell, CGameSprite& owner, std::vector<SDeathSound>& out) {
    const std::string text(cell.c_str());
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) out.push_back({CResourceName(name.c_str()), &owner});
        start = end + 1;
    }
}

}  // namespace

void CScreenWorld::ReactToDeath(const CTextString& name) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || IsApplicationClient()) return;
    const bool mode3 = g_nEngineMode == 3;
    const char* protagonist = CDuskmantle::GetCompanionScriptName(0);
    const bool protagonistDied = mode3 && protagonist != nullptr && strcasecmp(name.c_str(), protagonist) == 0;
    if (m_reactions.empty()) {
        CReaction lead;
        lead.m_nTime = kLeadFrames;
        lead.m_nLine = -1;
        lead.m_nStarted = 1;
        m_reactions.push_back(lead);
    }
    const auto queueLine = [&](CGameSprite& speaker, int group) {
        CReaction entry;
        entry.m_nLine = int16_t(speaker.ChooseRandomVoiceLine(group));
        entry.m_nTime = uint32_t(std::max(0, speaker.GetSoundSetLineDuration(entry.m_nLine)));
        entry.m_nCreatureId = speaker.m_id;
        m_reactions.push_back(entry);
    };
    const CTextString column = Upper(name);
    std::vector<SDeathSound> sounds, companionSounds;
    CGameSprite* last = nullptr;
    bool reacted = false;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member == nullptr || !member->CanReceiveOrders(false)) continue;
        if (!mode3 && strcasecmp(member->m_scriptName.c_str(), name.c_str()) == 0) continue;
        last = member;
        const CTextString cell = game->GetRuleBook().m_tabDeath.GetAt(column, Upper(member->m_scriptName));
        if (cell == CTextString("1")) {
            queueLine(*member, kGroupDeathRemark);
            reacted = true;
        } else if (!(cell == CTextString("0"))) {
            const size_t before = sounds.size();
            AddSoundList(cell, *member, sounds);
            if (protagonistDied && sounds.size() > before) {
                const CResourceName own =
                    CDuskmantle::PickCompanionBanter(CDuskmantle::GetCompanionIndex(member->m_scriptName.c_str()));
                if (own.IsSet()) companionSounds.push_back({own, member});
            }
        }
    }
    if (!sounds.empty()) {
        CReaction entry;
        entry.m_nLine = -1;
        entry.m_nTime = uint32_t(std::max(0, last->GetSoundSetLineDuration(-1)));
        if (mode3) {
            CSoundSample once(sounds[size_t(RandomBelow(int(sounds.size())))].m_sound, kDeathSoundRange,
                              kDeathSoundChannel, 0, 0);
            if (once.SetChannel(kDeathSoundChannel, nullptr) && once.SetFireAndForget(true)) once.Play(false);
            if (!companionSounds.empty()) {
                entry.m_nCreatureId = companionSounds[size_t(RandomBelow(int(companionSounds.size())))].m_pOwner->m_id;
                entry.m_sound = companionSounds[size_t(RandomBelow(int(companionSounds.size())))].m_sound;
                m_reactions.push_back(entry);
            }
        } else {
            const SDeathSound& pick = sounds[size_t(RandomBelow(int(sounds.size())))];
            entry.m_nCreatureId = pick.m_pOwner->m_id;
            entry.m_sound = pick.m_sound;
            m_reactions.push_back(entry);
        }
        return;
    }
    if (reacted) return;
    std::vector<CGameSprite*> others;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member != nullptr && member->CanReceiveOrders(false) && strcasecmp(member->m_scriptName.c_str(), name.c_str()) != 0)
            others.push_back(member);
    }
    if (!others.empty()) queueLine(*others[size_t(RandomBelow(int(others.size())))], kGroupNoReaction);
}

void CScreenWorld::ProcessRemarkQueue() {
    if (m_reactions.empty()) return;
    CReaction& head = m_reactions.front();
    if (head.m_nStarted != 0) {
        if (head.m_nTime == 0) m_reactions.erase(m_reactions.begin());
        else --head.m_nTime;
        return;
    }
    head.m_nStarted = 1;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameSprite* speaker = FindCreatureById(head.m_nCreatureId);
    // A speaker who left the party says nothing but still holds the list for its time.
    if (game == nullptr || speaker == nullptr || game->GetPortraitSlotOfId(speaker->m_id) == -1) return;
    if (head.m_sound.IsSet()) {
        auto* sound = new CMessagePlaySound(head.m_sound, true, speaker->m_id, speaker->m_id);
        sound->m_nChannel = kRemarkChannel;
        SendToRouter(sound);
    } else if (head.m_nLine >= 0) {
        SendToRouter(new CMessagePlayCreatureSound(head.m_nLine, speaker->m_id, speaker->m_id));
    }
    if (head.m_nTrigger != 0)
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(head.m_nTrigger, speaker->GetObjectSpecifier()), speaker->m_id,
                                            speaker->m_id));
}
