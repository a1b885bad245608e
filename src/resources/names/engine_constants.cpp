/*
 * Gives storage and values to fixed texts, resource names and numbers that are read by name or by
 * position. A const at namespace scope is private to its source unit unless it was declared extern
 * before, so the included header is what makes these linkable from elsewhere. The tables carry no
 * keys, which makes the order of their entries part of their meaning. Texts and names are objects
 * built before main, so static initialisers in another source unit cannot count on finding them
 * ready.
 */
#include "resources/names/engine_constants.h"

// Defined in one file, so they are built in this order before main and destroyed in reverse.

const CTextString g_sKeywordIf("IF"), g_sKeywordThen("THEN"), g_sKeywordResponse("RESPONSE"), g_sKeywordEnd("END"),
    g_sKeywordComment("//");

// The application joins these into one six-character value at run time.
const CTextString g_sIdentityPieces[4] = {CTextString("VASTEL"), CTextString("HOLLIN"), CTextString("VELMOR"),
                                          CTextString("ASHCRS")};
const CTextString g_sExpansionToken("kv2zular");
// Entry 0 belongs to engine mode 1 and entry 2 to mode 3, so the index is the mode less one.
const CTextString g_sShortNames[3] = {CTextString("Vastl"), CTextString("Harlw"), CTextString("Lnthr")};
const CTextString g_sBaseShortName("Scrn");
const CTextString g_sIconName("IDI_FENWRIGHT");
// Not const, unlike the names above: these three are built without a value and can be assigned
// later, so what they hold depends on when they are read.
CTextString g_sEngineName;
CTextString g_sApplicationText;
CTextString g_sBaseApplicationText;

// One object for the whole program: a value put here lasts only until the next write.
CTextString g_sMountScratch;

// The position is the item type, so repeated pairs must stay: entries 4, 5 and 6 all hold GAM_18A
// and GAM_18B, and dropping one would shift the sounds of every later type. The second name cannot
// be worked out from the first by one rule: GAM_14A goes with GAM_14B, INT_12A with INT_12A1 and
// Z_METAL3 with Z_METAL4. Fewer entries than the declared count would still compile, leaving the
// last ones default-built.
const SItemSoundPair g_itemSounds[kItemSoundPairCount] = {
#define PAIR(a, b) {CResourceName(a), CResourceName(b)}
    PAIR("GAM_14A", "GAM_14B"), PAIR("GAM_15A", "GAM_15B"), PAIR("GAM_16A", "GAM_16B"), PAIR("GAM_17A", "GAM_17B"),
    PAIR("GAM_18A", "GAM_18B"), PAIR("GAM_18A", "GAM_18B"), PAIR("GAM_18A", "GAM_18B"), PAIR("GAM_20A", "GAM_20B"),
    PAIR("GAM_21A", "GAM_21B"), PAIR("GAM_22A", "GAM_22B"), PAIR("GAM_23A", "GAM_23B"), PAIR("GAM_24A", "GAM_24B"),
    PAIR("GAM_25A", "GAM_25B"), PAIR("GAM_26A", "GAM_26B"), PAIR("GAM_27A", "GAM_27B"), PAIR("GAM_28A", "GAM_28B"),
    PAIR("GAM_29A", "GAM_29B"), PAIR("GAM_30A", "GAM_30B"), PAIR("GAM_31A", "GAM_31B"), PAIR("GAM_32A", "GAM_32B"),
    PAIR("GAM_33A", "GAM_33B"), PAIR("GAM_33A", "GAM_33B"), PAIR("GAM_34A", "GAM_34B"), PAIR("GAM_34A", "GAM_34B"),
    PAIR("GAM_36A", "GAM_36B"), PAIR("GAM_37A", "GAM_37B"), PAIR("GAM_39A", "GAM_39B"), PAIR("GAM_39A", "GAM_39B"),
    PAIR("GAM_39A", "GAM_39B"), PAIR("GAM_40A", "GAM_40B"), PAIR("GAM_41A", "GAM_41B"), PAIR("GAM_41A", "GAM_41B"),
    PAIR("GAM_43A", "GAM_43B"), PAIR("INT_12A", "INT_12A1"), PAIR("INT_12C", "INT_12C1"), PAIR("INT_12K", "INT_12K1"),
    PAIR("INT_12L", "INT_12L1"), PAIR("INT_12P", "INT_12P1"), PAIR("INT_12R", "INT_12R1"), PAIR("GAM_38A", "GAM_38B"),
    PAIR("Z_COIN1", "Z_COIN2"), PAIR("Z_DAGGR1", "Z_DAGGR2"), PAIR("Z_DRINK1", "Z_DRINK2"), PAIR("Z_GEM1A", "Z_GEM1B"),
    PAIR("Z_GEM2A", "Z_GEM2B"), PAIR("Z_KEY1", "Z_KEY2"), PAIR("Z_METAL3", "Z_METAL4"), PAIR("Z_METAL7", "Z_METAL8"),
    PAIR("Z_NORD3", "Z_NORD4"),
#undef PAIR
};

// The prefix and the suffix bring their own underscore, so a name is joined to them without
// another separator.
const CTextString g_sKillPrefix("KILL_"), g_sDeadSuffix("_Dead_Kaputz"), g_sLocalsScope("locals");
const CTextString g_sWandererWords[7] = {CTextString("wanderer"),   CTextString("destare"), CTextString("partyarea"),
                                         CTextString("partypoint"), CTextString("point"),   CTextString("state"),
                                         CTextString("wanderervar")};
// The state stands between the two groups, so each party entry lies 4 places after its
// counterpart, not 3: x is entry 1 and party x is entry 5.
const CTextString g_sWandererDeathVars[7] = {
    CTextString("Wanderer_death_area"),   CTextString("Wanderer_death_x"),
    CTextString("Wanderer_death_y"),      CTextString("Wanderer_death_state"),
    CTextString("Wanderer_death_party_area"), CTextString("Wanderer_death_party_x"),
    CTextString("Wanderer_death_party_y")};
// The same order as good_mod, law_mod, lady_mod and murder_mod in g_sSpawnKeys, where they are
// entries 29 to 32.
const CTextString g_sReputationWords[4] = {CTextString("GOOD"), CTextString("LAW"), CTextString("LADY"),
                                           CTextString("MURDER")};

const CTextString g_sChapterVariable("CHAPTER"), g_sDreamVariable("DREAM"), g_sTriggerObjectName("SVTRIOBJ"),
    g_sNoPortrait("noportls"), g_sArenaCampaign("GREY_HALLS");
// Not parallel to g_sSpeakerTokens: PRO_CLASS and PRO_RACE are entries 1 and 2 here, but CLASS and
// RACE are 2 and 10 there, and PRO_MASTERMISTRESS has no counterpart. An index for one table must
// not be used on the other.
const CTextString g_sProtagonistTokens[14] = {
    CTextString("CHARNAME"),     CTextString("PRO_CLASS"),     CTextString("PRO_RACE"),
    CTextString("PRO_BROTHERSISTER"), CTextString("PRO_GIRLBOY"), CTextString("PRO_HESHE"),
    CTextString("PRO_HIMHER"),   CTextString("PRO_HISHER"),    CTextString("PRO_LADYLORD"),
    CTextString("PRO_MALEFEMALE"), CTextString("PRO_MANWOMAN"), CTextString("PRO_MASTERMISTRESS"),
    CTextString("PRO_SIRMAAM"),  CTextString("PRO_SONDAUGHTER")};
const CTextString g_sSpeakerTokens[13] = {
    CTextString("GABBER"),  CTextString("BROTHERSISTER"), CTextString("CLASS"),    CTextString("GIRLBOY"),
    CTextString("HESHE"),   CTextString("HIMHER"),        CTextString("HISHER"),   CTextString("LADYLORD"),
    CTextString("MALEFEMALE"), CTextString("MANWOMAN"),   CTextString("RACE"),     CTextString("SIRMAAM"),
    CTextString("SONDAUGHTER")};
// The player tokens start at entry 3, so player n is entry n + 2: PLAYER1 is 3 and PLAYER6 is 8.
const CTextString g_sWorldTokens[9] = {CTextString("DAYNIGHT"), CTextString("DAYNIGHTALL"),
                                       CTextString("FAMILIAR_SUMMONER"), CTextString("PLAYER1"),
                                       CTextString("PLAYER2"),  CTextString("PLAYER3"),
                                       CTextString("PLAYER4"),  CTextString("PLAYER5"),
                                       CTextString("PLAYER6")};
const CTextString g_sEffectTokens[2] = {CTextString("CREATURE"), CTextString("RESOURCE")};
const CTextString g_sFeedbackTokens[2] = {CTextString("EXPERIENCEAMOUNT"), CTextString("SPECIALABILITYNAME")};
const CTextString g_sWeaponNameToken("WEAPONNAME");
const CTextString g_sVersionTokens[2] = {CTextString("CLIENTVERSION"), CTextString("SERVERVERSION")};
// The maximum comes before the minimum, and the last token is in lower case, unlike the other two.
const CTextString g_sCreationTokens[3] = {CTextString("MAXIMUM"), CTextString("MINIMUM"), CTextString("number")};
const CTextString g_sStoreHitPointsToken("HP");
const CTextString g_sInventoryPauseWarning("Inventory Pause Warning");

// The second pair holds the same texts as the first but in objects of its own, so changing one
// pair leaves the other as it was.
const CTextString g_sNightToDayMovie("NITEDAY"), g_sDayToNightMovie("DAYNITE"), g_sNightToDayMovie2("NITEDAY"),
    g_sDayToNightMovie2("DAYNITE");
const CTextString g_sNightTileSuffix("N"), g_sTileSetSuffix("R");

// Readers go by position, so a new key belongs at the end, together with a higher kSpawnKeyCount;
// one put in the middle would give each later key the wrong meaning. Save_selected_point, entry
// 43, is the only key with a capital letter.
const CTextString g_sSpawnKeys[kSpawnKeyCount] = {
    CTextString("spawn_main"),        CTextString("events"),           CTextString("enter"),
    CTextString("exit"),              CTextString("critters"),         CTextString("interval"),
    CTextString("control_var"),       CTextString("cre_file"),         CTextString("create_qty"),
    CTextString("spec"),              CTextString("spec_var"),         CTextString("spec_area"),
    CTextString("spec_qty"),          CTextString("script_name"),      CTextString("ai_ea"),
    CTextString("ai_general"),        CTextString("ai_race"),          CTextString("ai_class"),
    CTextString("ai_gender"),         CTextString("ai_specifics"),     CTextString("ai_alignment"),
    CTextString("script_override"),   CTextString("script_class"),     CTextString("script_race"),
    CTextString("script_general"),    CTextString("script_default"),   CTextString("script_specifics"),
    CTextString("script_area"),       CTextString("dialog"),           CTextString("good_mod"),
    CTextString("law_mod"),           CTextString("lady_mod"),         CTextString("murder_mod"),
    CTextString("death_scriptname"),  CTextString("death_faction"),    CTextString("death_team"),
    CTextString("spawn_point"),       CTextString("point_select"),     CTextString("point_select_var"),
    CTextString("facing"),            CTextString("ignore_can_see"),   CTextString("check_crowd"),
    CTextString("find_safest_point"), CTextString("Save_selected_point"), CTextString("save_selected_facing"),
    CTextString("inc_spawn_point_index"), CTextString("spawn_point_global"), CTextString("spawn_facing_global"),
    CTextString("hold_selected_point_key"), CTextString("check_by_view_port"), CTextString("do_not_spawn"),
    CTextString("time_of_day"),       CTextString("disable_renderer")};
const CTextString g_sSpawnSeparator("::");

const CTextString g_sRandomBase("RNDBASE"), g_sPrefixAP("AP_"), g_sPrefixGA("GA_");

// An unbroken run, SPIN107 to SPIN111, so entry i is number 107 + i.
const CResourceName g_innateClassAbilities[5] = {CResourceName("SPIN107"), CResourceName("SPIN108"),
                                                 CResourceName("SPIN109"), CResourceName("SPIN110"),
                                                 CResourceName("SPIN111")};
// Not an unbroken run: after SPIN104 come SPIN107 and SPIN108, so the number cannot be computed
// from the index. Those last two are also the first two class abilities above.
const CResourceName g_innateRuleAbilities[6] = {CResourceName("SPIN101"), CResourceName("SPIN102"),
                                                CResourceName("SPIN103"), CResourceName("SPIN104"),
                                                CResourceName("SPIN107"), CResourceName("SPIN108")};

// Equal to g_nActionRange below but held apart, so a change to one does not reach the other.
const int32_t g_nDoorActionRange = 4096;
const int16_t g_nEffectValues[3] = {0, 1, 2};
// Two bits are set, 0x8000 and 0x1000. A plain non-zero test of a masked value would pass with
// either one; needing both takes a comparison with the whole constant.
const int32_t g_nCombatFlag = 0x9000;
const int32_t g_nActionRange = 4096;
// Told apart only by position: 1024 stands in entries 0 and 1, and 5400 in entries 3 and 4, so
// equal numbers are still separate settings.
const int16_t g_nWeatherValues[6] = {1024, 1024, 6300, 5400, 5400, 150};
const CResourceName g_weatherLoopSounds[2] = {CResourceName("Amb_E11"), CResourceName("Amb_E02b")};
// The endings are a, b and f, not three letters in a row, so the names cannot be built from the
// index.
const CResourceName g_areaAmbientSounds[3] = {CResourceName("Amb_E13a"), CResourceName("Amb_E13b"),
                                              CResourceName("Amb_E13f")};
const uint8_t g_nPartyTransferByte = 6;
// 135000, too large for 16 bits. The factor 4500 equals g_nTicksPerHour, which makes this 30 of
// those hours; it is written out as a number, so a change to the hour does not carry over.
const int32_t g_nTravelTicks = 30 * 4500;
// 15 * 60 * 5 = 4500.
const int32_t g_nTicksPerHour = 15 * 60 * 5;
