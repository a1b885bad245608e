// Character files: a party member written beside any saved game, with its biography, and read
// back into a new game.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/records/creature_base_stats.h"
#include "game/party/character_file.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/panels/screen_character.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Moves a character between a game and its file, and keeps its biography text in step. Export
// wraps the creature image in a header that carries the name and quick buttons, and writes the
// biography as a second resource under the same name. Import reads both back, makes a new creature
// and ties its biography to a string override owned by the import slot. Setting a biography later
// uses the same slot references, but in a multiplayer session the host decides first.
constexpr const char* kCharacterFolder = "home:/characters";
constexpr int kBiographyEntry = CCreatureBaseStats::kBiographyEntry;
constexpr uint32_t kNoBiography = 0xFFFFFFFF;

}  // namespace

void CVelGame::ExportCharacter(int32_t id, const CTextString& name, int share) {
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return;
    std::vector<uint8_t> image;
    int16_t facing = 0;
    creature->WriteCreatureFile(image, facing, 0);

    // A character past the campaign's cap, or of the expansion, needs the newer reader.
    int first = 0, second = 0;
    // Two different components mean a character of two classes, whose second experience is added
    // to the stored one before the cap is tested. The test is strict: with a cap of 1000, a total
    // of 1000 still writes V2.0 and 1001 writes V2.1.
    creature->m_objectSpecifier.GetClassComponents(first, second);
    uint32_t experience = creature->m_storedStats.m_nXP;
    if (first != second)
        experience += creature->GetActiveStats().GetClassExperience(creature->m_objectSpecifier.m_class, second, first, second);
    const bool newer = m_nExpansionFlags != 0 || experience > uint32_t(m_nStartMPXPCap);

    CCharacterFile header;
    std::memcpy(header.m_version, newer ? "V2.1" : "V2.0", 4);
    header.SetName(creature->m_name.c_str());
    const CQuickButtons& buttons = creature->m_quickButtons;
    for (int k = 0; k < CCharacterFile::kWeapons; ++k) {
        // Item buttons are stored as slot and ability numbers and spell buttons as resource names,
        // since import fills each button again from these.
        header.m_aWeaponSlots[k] = buttons.m_weapons[k].m_ref.m_slot;
        header.m_aWeaponAbilities[k] = buttons.m_weapons[k].m_ref.m_abilityIndex;
    }
    for (int k = 0; k < CCharacterFile::kSpells; ++k) header.m_aSpells[k] = buttons.m_spells[k].m_ref.m_spellResRef;
    for (int k = 0; k < CCharacterFile::kItems; ++k) {
        header.m_aItemSlots[k] = buttons.m_items[k].m_ref.m_slot;
        header.m_aItemAbilities[k] = buttons.m_items[k].m_ref.m_abilityIndex;
    }
    const std::vector<uint8_t> file = header.Write(image);

    const char* fileName = name.c_str();
    dimmDeleteResourceFile(kCharacterFolder, fileName, CCharacterFile::kType);
    // The old biography goes even when no new one is written below; otherwise a character without
    // one would pick up the text of an earlier export under this name.
    dimmDeleteResourceFile(kCharacterFolder, fileName, CCharacterFile::kBiographyType);
    dimmWriteResourceFile(kCharacterFolder, fileName, CCharacterFile::kType, file.data(), int(file.size()));

    CStringFetchResult biography;
    if (g_pVastelHollin != nullptr &&
        g_pVastelHollin->GetStringTable().Fetch(int32_t(creature->m_storedStats.m_soundSet[kBiographyEntry]), biography) &&
        !biography.m_text.IsEmpty())
        dimmWriteResourceFile(kCharacterFolder, fileName, CCharacterFile::kBiographyType, biography.m_text.c_str(),
                              biography.m_text.GetLength());
    // Sharing the file is a touch interface's; this platform has none.
    (void)share;
}

// Returns the new creature's id, or 0 on failure. The version is set as soon as the header has
// been read, even if the rest is then refused; before that the caller's value is left alone.
int32_t CVelGame::ImportCharacter(const CTextString& name, uint8_t& version, uint8_t slot) {
    const CResourceName resourceName(name);
    CResource* resource = dimmFindResource(resourceName, CCharacterFile::kType, false);
    const std::string fileName = std::string(resourceName.View()) + ".CHR";
    const uint8_t* bytes = DemandResource(resource);
    if (bytes == nullptr) {
        // A resource that exists but yields no bytes is logged as refused; a name that is not
        // found returns 0 without a log line.
        if (resource != nullptr)
            EngineLog("character file refused: %s: no \"CHR \" of version V1.0, V2.0 or V2.1 at byte offset 0",
                      fileName.c_str());
        return 0;
    }
    const std::span<const uint8_t> data(bytes, size_t(resource->m_nSize));
    CCharacterFile file;
    std::string error;
    bool headerRead = false;
    std::span<const uint8_t> image;
    const bool ok = file.Read(data, fileName, error, headerRead, image);
    if (headerRead) version = file.GetVersionByte();
    if (!ok) {
        EngineLog("character file refused: %s", error.c_str());
        return 0;
    }

    // The creature is built from the image first, because the name and quick buttons from the
    // header are then laid over it.
    CGameSprite* creature =
        CGameSprite::Create(image, 0, uint32_t(-1), 0, 0, 0x7FFFFFFF, -1, -1, 0, 1, resourceName.View());
    if (creature == nullptr) return 0;
    creature->SetResRef(resourceName);
    creature->m_name = CTextString(std::string(file.GetName()).c_str());

    CQuickButtons& buttons = creature->m_quickButtons;
    for (int k = 0; k < CCharacterFile::kWeapons; ++k)
        creature->FillItemButton(file.m_aWeaponSlots[k], file.m_aWeaponAbilities[k], buttons.m_weapons[k]);
    for (int k = 0; k < CCharacterFile::kSpells; ++k) creature->FillSpellButton(file.m_aSpells[k], buttons.m_spells[k]);
    for (int k = 0; k < CCharacterFile::kItems; ++k)
        creature->FillItemButton(file.m_aItemSlots[k], file.m_aItemAbilities[k], buttons.m_items[k]);

    // The six import slots own the references 0xF0000D..0xF00012; a slot past them takes none.
    uint32_t& biography = creature->m_storedStats.m_soundSet[kBiographyEntry];
    CResource* bio = dimmFindResource(resourceName, CCharacterFile::kBiographyType, false);
    const uint8_t* bioBytes = DemandResource(bio);
    if (bioBytes != nullptr && slot < kImportSlots && m_nCampaignFlags == 0 && g_nEngineMode != 2 &&
        g_pVastelHollin != nullptr) {
        // The length is passed because the resource's bytes need not end in a zero.
        const std::string text(reinterpret_cast<const char*>(bioBytes), size_t(bio->m_nSize));
        // Each slot has its own reference, so slot 2 gets 0xF0000F and cannot overwrite the text
        // of another slot.
        biography = kImportedBiography + slot;
        g_pVastelHollin->GetStringTable().GetOverrides().Set(int32_t(biography), text.c_str());
    } else if (biography >= kImportedBiography && biography < kImportedBiography + kImportSlots) {
        // A slot reference left in the image would show whatever text this game holds there, so it
        // is cleared when no biography is taken. References outside the slot range are kept.
        biography = kNoBiography;
    }
    CGameSprite::PreferExistingPortrait(creature->m_storedStats.m_resLargePortrait);
    return creature->m_id;
}

// One condition is enough. The two flag fields must be exactly 1 here, whereas GetCampaignIcon
// accepts any nonzero value.
bool CVelGame::IsCharacterFileImportOnly() const {
    return m_nExpansionFlags == 1 || m_nCampaignFlags == 1 || !m_sCampaign.IsEmpty() || g_nEngineMode == 1 ||
           g_nEngineMode == 2;
}

// Without a campaign the expansion wins over the campaign flags, giving 1 rather than 2 when both
// are set. With one, the icon is the number in its ICON cell, and a missing table, default cell or
// text that is not a number gives 0.
int CVelGame::GetCampaignIcon() const {
    if (m_bCampaignSet == 0) return m_nExpansionFlags != 0 ? 1 : m_nCampaignFlags != 0 ? 2 : 0;
    if (!m_ruleTables) return 0;
    const CTextTable& campaigns = m_ruleTables->m_tabCAMPAIGN;
    const CTextString cell = campaigns.GetAt(CTextString("ICON"), m_sCampaign);
    if (cell == campaigns.GetDefault()) return 0;
    return std::atoi(cell.c_str());
}

void CVelGame::SetCharacterBiography(uint8_t slot, const CTextString& text) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    const CMultiplayerNetwork& network = app->GetNetwork();
    const bool session = network.IsSessionActive();
    if (session) {
        CMultiplayerMessages* messages = GetApplicationMessages();
        // The host announces the change and carries on to apply it here too. A client goes further
        // only while applying a host message; otherwise it sends a request and changes nothing
        // itself.
        if (network.IsHost()) {
            if (messages != nullptr) messages->SendBiography(slot, text);
        } else if (messages == nullptr || !messages->IsApplyingHostMessage()) {
            // The change is the host's to make; it comes back as the host's announcement.
            if (messages != nullptr) messages->RequestBiography(slot, text);
            return;
        }
    }

    CGameSprite* creature = slot < kImportSlots ? FindCreatureById(m_aPartyIds[slot]) : nullptr;
    uint8_t ownSlot = slot;
    if (creature == nullptr) {
        CScreenCreateChar* chargen = app->GetEngineCreateChar();
        // The creation screen's character stands in only while that screen is active, so a slot
        // without a creature is otherwise ignored.
        if (chargen == nullptr || app->GetActiveEngine() != chargen) return;
        creature = FindCreatureById(chargen->m_nCharacterId);
        // Only the six import slots own a biography reference; a character of no slot takes the
        // creation screen's, as its own biography step does.
        if (ownSlot >= kImportSlots)
            ownSlot = chargen->m_nCharacterSlot > 0 && chargen->m_nCharacterSlot < kImportSlots
                          ? uint8_t(chargen->m_nCharacterSlot)
                          : 0;
    }
    if (creature == nullptr) return;

    CStringTable& strings = app->GetStringTable();
    CStringOverrides& overrides = strings.GetOverrides();
    uint32_t& reference = creature->m_storedStats.m_soundSet[kBiographyEntry];
    // Dropped before the reference may move to a standard text, since the old override would
    // otherwise stay behind under a reference this creature no longer uses.
    overrides.Remove(int32_t(reference));
    const auto standardText = [&](uint32_t standard) {
        CStringFetchResult fetched;
        return strings.Fetch(int32_t(standard), fetched) && !fetched.m_text.IsEmpty() && fetched.m_text == text;
    };
    // A text equal to a standard one takes that reference and needs no override. An empty standard
    // text never matches, so clearing a biography stores an empty override under the slot's
    // reference.
    if (standardText(kProtagonistBiography)) {
        reference = kProtagonistBiography;
    } else if (standardText(kDefaultBiography)) {
        reference = kDefaultBiography;
    } else {
        reference = kImportedBiography + ownSlot;
        overrides.Set(int32_t(reference), text.c_str());
    }

    // The null test matters because two null engines would compare equal. The table is rebuilt
    // before the script runs, so that the screen redraws from the new text.
    if (session && app->GetActiveEngine() == app->GetEngineCharacter() && app->GetEngineCharacter() != nullptr) {
        creature->BuildCharacterTable();
        UIRunScriptText("updateAttrTable()", true);
    }
}
