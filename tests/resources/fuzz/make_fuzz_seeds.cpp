// make_fuzz_seeds TARGET FOLDER: writes seed inputs for one fuzz target with the engine's writers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cstdlib>

#include "core/types/byte_writer.h"
#include "game/party/character_file.h"
#include "game/session/multiplayer_settings.h"
#include "net/session_packets.h"
#include "resources/catalog/archive_index.h"
#include "resources/catalog/save_set.h"
#include "resources/text/override_strings_file.h"
#include "resources/names/variable_hash.h"
#include "script/compiled_script.h"
#include "writers/acm_encoder.h"
#include "writers/area_writer.h"
#include "writers/compiled_script_writer.h"
#include "writers/creature_writer.h"
#include "writers/dialogue_writer.h"
#include "writers/game_file_writer.h"
#include "writers/effect_writer.h"
#include "writers/ini_writer.h"
#include "writers/item_writer.h"
#include "writers/menu_writer.h"
#include "writers/projectile_writer.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"
#include "writers/tile_map_writer.h"
#include "writers/true_type_writer.h"
#include "writers/world_map_writer.h"

namespace {

bool Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// A first byte, then (selector, length, payload) records: the input of the packet fuzzers.
std::vector<uint8_t> PacketRecords(uint8_t first, std::initializer_list<std::pair<uint8_t, std::vector<uint8_t>>> list) {
    std::vector<uint8_t> out{first};
    for (const auto& [selector, bytes] : list) {
        out.push_back(selector);
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// An "OA" payload of player 2's container in the hall: a record of name "CHEST" at (300, 200) with
// runs of four vertices and one item (of the declared count), the last cut bytes left off.
std::vector<uint8_t> ContainerAnnouncement(uint8_t remoteId, uint16_t items, size_t cut = 0) {
    std::vector<uint8_t> record(192, 0);
    for (size_t i = 0; i < 5; ++i) record[i] = uint8_t("CHEST"[i]);
    const auto field = [&](size_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) record[offset + size_t(i)] = uint8_t(value >> (8 * i));
    };
    field(0x20, 300, 2), field(0x22, 200, 2), field(0x24, 1, 2), field(0x3C, 320, 2), field(0x3E, 220, 2);
    field(0x38, 280, 2), field(0x3A, 180, 2), field(0x44, 1, 4), field(0x54, 4, 2);
    std::vector<uint8_t> data{4, 'H', 'A', 'L', 'L', 4, 0, uint8_t(items), uint8_t(items >> 8)};
    data.insert(data.end(), record.begin(), record.end());
    for (uint16_t v : {280, 180, 320, 180, 320, 220, 280, 220}) data.insert(data.end(), {uint8_t(v), uint8_t(v >> 8)});
    const uint8_t item[20] = {'G', 'E', 'M', 'A', 0, 0, 0, 0, 0, 0, 1};
    data.insert(data.end(), item, item + 20);
    data.resize(data.size() - cut);
    std::vector<uint8_t> out{2, 0, 0, 0, remoteId, 0, 0, 0, 0x11};
    const uint32_t size = uint32_t(data.size());
    out.insert(out.end(), {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds archive_index|archive|save_set|acm|movie|item|spell|store|font|session|"
                             "animation_description|character_description|id_table|compiled_script|script_compiler|menu|text_table|ini_text|string_list|string_table|"
                             "override_strings|variable_records|sound|creature|game_file|area|area_load|effect_bodies|effect_factory|messages|"
                             "projectile|dialogue|save_options|tile_map|effect_file|world_objects|world_map|visual_effect|"
                             "character_import FOLDER\n");
        return 2;
    }
    const std::string target = argv[1], folder = argv[2];
    bool ok = true;
    if (target == "archive_index") {
        CArchiveIndex empty;
        CByteWriter a;
        empty.Write(a);
        ok = ok && Put(folder, "empty.key", a.Data());
        CArchiveIndex index;
        index.m_archives = {{1000, "data/base.bif", 1}, {2000, "data/areas.bif", 2}};
        index.m_resources = {{CResourceName("AR0100"), 1010, MakeLocator(1, 0, 0)},
                             {CResourceName("SWORD1"), 1005, MakeLocator(0, 0, 3)},
                             {CResourceName("TILES"), 1003, MakeLocator(1, 1, 0)}};
        CByteWriter b;
        index.Write(b);
        ok = ok && Put(folder, "three.key", b.Data());
    } else if (target == "archive") {
        CArchiveWriter small;
        small.AddFile(Text("ITM V1  item"), 1005);
        ok = ok && Put(folder, "one.bif", small.Write());
        CArchiveWriter mixed;
        for (int i = 0; i < 5; ++i) mixed.AddFile(Text("file " + std::to_string(i)), 1012);
        mixed.AddTileSet(Text("aaaabbbbccccdddd"), 4, 4, 1003);
        mixed.AddTileSet(Text("xy"), 2, 1, 1003);
        ok = ok && Put(folder, "mixed.bif", mixed.Write());
    } else if (target == "save_set") {
        CByteWriter one;
        saveset::WriteHeader(one);
        saveset::WriteRecord(one, "AR0100.are", Text("AREAV1.0 some area bytes, some area bytes"));
        ok = ok && Put(folder, "one.sav", one.Data());
        CByteWriter two;
        saveset::WriteHeader(two);
        saveset::WriteRecord(two, "X.itm", Text(""));
        saveset::WriteRecord(two, "MAZE01.maze", std::vector<uint8_t>(300, 7));
        ok = ok && Put(folder, "two.sav", two.Data());
    } else if (target == "acm") {
        std::vector<int16_t> tone(3000);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 577) % 16000 - 8000);
        for (int level : {0, 3, 7}) {
            SAcmEncodeOptions o;
            o.level = level;
            o.rows = level == 7 ? 20 : 33;
            std::vector<uint8_t> acm;
            ok = ok && AcmEncode(tone, o, acm) && Put(folder, "level" + std::to_string(level) + ".acm", acm);
        }
        for (int filler : {17, 19, 22, 23, 26, 29}) {
            std::vector<int16_t> small(200);
            for (size_t i = 0; i < small.size(); ++i) small[i] = int16_t(int(i % 3) - 1);
            SAcmEncodeOptions o;
            o.forcedFiller = filler;
            std::vector<uint8_t> acm;
            ok = ok && AcmEncode(small, o, acm) && Put(folder, "filler" + std::to_string(filler) + ".acm", acm);
        }
    } else if (target == "movie") {
        // Small movies with sound, with and without alpha, made by ffmpeg.
        const std::string base = "ffmpeg -v error -y -f lavfi -i ";
        const std::string sound = " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.4 -c:a libvorbis";
        ok = ok && std::system((base + "testsrc=size=32x24:rate=10:duration=0.4" + sound +
                                " -c:v libvpx -auto-alt-ref 0 " + folder + "/plain.webm").c_str()) == 0;
        ok = ok && std::system((base + "\"testsrc=size=17x9:rate=10:duration=0.4,format=yuva420p,geq=lum='lum(X,Y)':"
                                "cb='cb(X,Y)':cr='cr(X,Y)':a='255*X/W'\" -c:v libvpx -auto-alt-ref 0 -pix_fmt yuva420p " +
                                folder + "/alpha.webm").c_str()) == 0;
    } else if (target == "item" || target == "spell") {
        CEffectBlock block;
        block.m_nOpcode = 12;
        for (int abilities = 0; abilities < 3; ++abilities) {
            std::vector<std::vector<CEffectBlock>> effects(size_t(abilities), std::vector<CEffectBlock>(2, block));
            std::vector<uint8_t> bytes;
            if (target == "item") {
                SItemFile item;
                item.m_abilities.resize(size_t(abilities));
                item.m_abilityEffects = effects;
                item.m_headerEffects = {block};
                bytes = WriteItemFile(item);
            } else {
                SSpellFile spell;
                spell.m_abilities.resize(size_t(abilities));
                spell.m_abilityEffects = effects;
                spell.m_castingEffects = {block};
                bytes = WriteSpellFile(spell);
            }
            ok = ok && Put(folder, target + std::to_string(abilities), bytes);
        }
    } else if (target == "store") {
        CStoreFileContents store = MakeStore(1, 150, 50, 10);
        CStoreStockEntry entry;
        entry.m_name = CResourceName("SWORD1");
        entry.m_nCount = 3;
        store.m_stock = {entry, entry};
        store.m_purchased = {20, 5};
        store.m_drinks = {{CResourceName("ALE"), 5, 2, 30}};
        store.m_cures = {{CResourceName("SPPR103"), 100}};
        ok = ok && Put(folder, "new.sto", WriteStoreFile(store)) && Put(folder, "old.sto", WriteStoreFile(store, true)) &&
             Put(folder, "empty.sto", WriteStoreFile(MakeStore(5, 0, 0, 0)));
    } else if (target == "font") {
        // Simple and composite outlines (one scaled, one with curves), kerning, a collection.
        STrueTypeFontSource font;
        font.glyphs.push_back(MakeBoxGlyph(50, 0, 450, 700, 500));
        STrueTypeGlyph space;
        space.advance = 250;
        font.glyphs.push_back(space);
        font.glyphs.push_back(MakeBoxGlyph(100, -100, 600, 750, 650));
        STrueTypeGlyph curve;
        curve.contours.push_back({{0, 0, true}, {300, 700, false}, {600, 0, true}, {300, -200, false}});
        curve.advance = 640;
        font.glyphs.push_back(curve);
        STrueTypeGlyph composite;
        composite.components.push_back({2, 10, 20, 0.0f});
        composite.components.push_back({3, 0, 0, 0.5f});
        composite.advance = 700;
        font.glyphs.push_back(composite);
        font.characters = {{32, 1}, {'A', 2}, {'V', 3}, {'a', 4}, {0x4E00, 2}};
        font.kerning = {{2, 3, -80}, {3, 2, -40}};
        ok = ok && Put(folder, "font.ttf", WriteTrueTypeFont(font));
        font.collection = true;
        font.kerning.clear();
        ok = ok && Put(folder, "collection.ttc", WriteTrueTypeFont(font));
    } else if (target == "session") {
        // Receive events for the session fuzzer: a flags byte, then records of a selector byte
        // (target, peer, kind), a channel byte, a length byte and the packet.
        auto record = [](std::vector<uint8_t>& out, uint8_t selector, uint8_t channel, const std::vector<uint8_t>& bytes) {
            out.push_back(selector);
            out.push_back(channel);
            out.push_back(static_cast<uint8_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        auto control = [](uint16_t type, int32_t value, const char* name) {
            SControlPacket packet;
            packet.m_nType = type;
            packet.m_nValue = value;
            packet.m_nPlayerCount = value;
            SetControlText(packet.m_name, name);
            return WriteControlPacket(packet);
        };
        const std::vector<uint8_t> hello = {'M', 1, 2};
        std::vector<uint8_t> host = {1};
        record(host, 0, 0, WriteDataPacket(2, 1, hello));
        record(host, 0, 0, WriteDataPacket(3, 2, hello));
        record(host, 0, 1, control(kControlPlayerUpdate, 2, "Wren"));
        record(host, 2, 1, control(kControlJoinRequest, 1, "direct"));
        record(host, 0, 1, control(kControlDestroyPlayer, 2, ""));
        ok = ok && Put(folder, "host.bin", host);
        std::vector<uint8_t> client = {0};
        record(client, 1, 1, control(kControlPlayerInfo, 4, "Tamsin"));
        record(client, 1, 1, control(kControlMetadata, 3, ""));
        record(client, 1, 0, WriteDataPacket(1, 2, hello));
        record(client, 1, 1, control(kControlJoinRefused, 0, ""));
        record(client, 1 | 0x18, 0, {});
        ok = ok && Put(folder, "client.bin", client);
    } else if (target == "animation_description") {
        // The descriptions of the animation tests: the [general] keys, a written description and
        // resource lists.
        const std::string keys = WriteIniText(
            {{"general",
              {{"Move_Scale", "5"}, {"MOVEMENT", "6"}, {"mov", "9"}, {"ellipse", "20"}, {"color_blood2", "12"},
               {"color_chunks", "255"}, {"sound_freq", "-5"}, {"sound_ref", "abcdefghij"}, {"personal_space", "300"},
               {"cast_frame", "70000"}, {"height_offset", "40"}, {"outline", "0"}, {"walk", "WAL_09"},
               {"walking", "*"}, {"new_palette", "pal1"}, {"combat_round_4", "cr1"}, {"combat_round_5", "CR1"}}},
             {"body", {{"list", "A,B;C D,E"}, {"other", "A,//B"}}},
             {"monster_duskmantle",
              {{"weapon", "2"}, {"color3", "149"}, {"color1", "162"}, {"colour2", "145"}, {"color7", "243"},
               {"weapon", "9"}, {"Color4", "419"}}}});
        const std::string written =
            "[general]\nanimation_type=7000\nmove_scale=200\nellipse=26\ncolor_blood=250\ncolor_chunks=7\n"
            "sound_freq=-3\nsound_death=FAL_02B\npersonal_space=4\ncast_frame=65535\nbrightest=1\n"
            "multiply_blend=0\nlight_source=1\nsound_ref=SNDREF1\n\n\n[body]\nresref=TBOD\n";
        ok = ok && Put(folder, "keys.ini", Text(keys)) && Put(folder, "written.ini", Text(written)) &&
             Put(folder, "list.txt", Text("firstname9,x;\t//rest A, \r\n"));
    } else if (target == "character_description") {
        // Both character sections with every key, short and long height and resref keys, and
        // empty, single-letter and long values.
        const std::string both = WriteIniText(
            {{"general", {{"move_scale", "7"}, {"sound_ref", "CHRSND"}}},
             {"character",
              {{"armor_max_code", "3"}, {"can_lie_down", "256"}, {"detected_by_infravision", "0"}, {"double_blit", "1"},
               {"equip_helmet", "1"}, {"split_bams", "1"}, {"false_color", "1"}, {"hide_weapons", "0"},
               {"height_code", "WQL"}, {"height_code_helmet", "W"}, {"height_code_shield", "WQH"}, {"heig", "X"},
               {"resref", "C"}, {"resref_paperdoll", "CPAPERDOLLNAME"}, {"resref_armor_base", "B"},
               {"resref_armor_specific", "F"}}},
             {"character_old",
              {{"armor_max_code", "2"}, {"height_code", "WPM"}, {"height_code_helmet", "WPH"}, {"height_codeX", "Y"},
               {"heightcode", "Z"}, {"resref_x", "U"}, {"shadow", "SH"}, {"hide", "1"}, {"false_color", "0"}}}});
        ok = ok && Put(folder, "both.ini", Text(both)) &&
             Put(folder, "short.ini", Text("[general]\n[character]\nresref=A\n[character_old]\nheig=B\n")) &&
             Put(folder, "nul.ini", Text(std::string("[general]\n[character]\nresref_armor_base=\0Q\n"
                                                     "[character_old]\narmor_max_code=\0R\n", 77)));
        // The monster sections: every key, file palettes, a glow, short and over-long prefixes.
        const std::string monsters = WriteIniText(
            {{"general", {{"move_scale", "9"}}},
             {"monster",
              {{"resref", "MLONGPREFIX"}, {"can_lie_down", "0"}, {"detected_by_infravision", "0"}, {"false_color", "1"},
               {"path_smooth", "1"}, {"split_bams", "1"}, {"translucent", "1"}, {"palette1", "PAL1"},
               {"palette2", "P"}, {"pale", "Q"}, {"glow", "G"}, {"hide_weapons", "0"}, {"new_palette", "NP"}}},
             {"monster_old", {{"resref", "M"}, {"detected_by_infravision", "2"}, {"translucent", "1"}, {"false_color", "0"}}}});
        ok = ok && Put(folder, "monsters.ini", Text(monsters)) &&
             // A palette name with a tab before a NUL: read up to the NUL, written back without
             // the tab.
             Put(folder, "palette_tab.ini",
                 Text(std::string("[general]\n[monster]\nresref=M\nfalse_color=1\npalette1=PAL\t\0\0\0000\n", 61)));
        // The layered monsters' sections: whole keys, four-letter keys, codes of one, two and
        // three letters.
        ok = ok && Put(folder, "layered.ini",
                 Text(WriteIniText({{"general", {{"move_scale", "5"}}},
                                    {"monster_layered",
                                     {{"resref", "MGNL"}, {"resref_weapon1", "S1"}, {"resref_weapon2", "H"},
                                      {"hide_weapons", "0"}, {"resref_weaponX", "BAD"}}},
                                    {"monster_layered_spell",
                                     {{"dual_attack", "1"}, {"false_color", "0"}, {"invulnerable", "1"},
                                      {"hide", "0"}, {"resref", "MSIRLONGNAME"}, {"resref_weapon1", "BWX"},
                                      {"resref_weapon2", "S1"}}}})));
        // The multi-part monsters' sections: every key, part counts of 0, 256 and 255, palettes
        // with and without the replacement palette, exact and near keys, a prefix of eight.
        ok = ok && Put(folder, "multi_part.ini",
                 Text(WriteIniText({{"general", {{"move_scale", "7"}, {"new_palette", "NP"}}},
                                    {"monster_multi",
                                     {{"double_blit", "1"}, {"quadrants", "255"}, {"resref", "MULTIPRE"},
                                      {"split_bams", "0"}, {"palette1", "P1"}, {"palette5", "P5"}, {"palette6", "P6"}}},
                                    {"multi_new",
                                     {{"can_lie_down", "256"}, {"detected_by_infravision", "0"}, {"false_color", "1"},
                                      {"path_smooth", "1"}, {"quadrants", "0"}, {"resref", "N"}, {"split_bams", "1"},
                                      {"translucent", "1"}}},
                                    {"monster_quadrant",
                                     {{"caster", "1"}, {"extend_direction", "1"}, {"extend_direction_test", "3"},
                                      {"extend_directions", "0"}, {"false_color", "0"}, {"path_smooth", "0"},
                                      {"quadrants", "256"}, {"resref", "QLONGPREFIXNAME"}}}}))) &&
             Put(folder, "multi_split.ini",
                 Text("[general]\n[monster_multi]\nquadrants=40\nresref=\nsplit_bams=1\n[multi_new]\nquadrants=9\n"
                      "resref=MDEMXYZ\nsplit_bams=1\n[monster_quadrant]\nextend_direction=0\nextend_direction_test=8\n"));
    } else if (target == "script_compiler") {
        // The sample's own scripts, and the statement shapes the compiler's layouts read.
        for (const char* name : {"ACHIEVEM", "VMGLADE", "VMKEEPER", "VMWARDEN"}) {
            FILE* f = std::fopen((std::string(ENGINE_SOURCE_DIR) + "/sample/ai/" + name + ".baf").c_str(), "rb");
            std::string source;
            for (int c; f && (c = std::fgetc(f)) != EOF;) source.push_back(char(c));
            if (f) std::fclose(f);
            ok = ok && !source.empty() && Put(folder, std::string(name) + ".baf", Text("b" + source));
        }
        ok = ok && Put(folder, "actions.txt",
                       Text("a WaitSeconds(2)\nSetVariable(\"n\",\"GLOBAL\",1,2,3)\nPerformAs(Player1,WaitTicks(3))\n"
                            "RESPONSE #50\nSpellAtObject(\"SPWI101\",NearestEnemyOf(LastAttackerOf(Myself)),1,2,3)\n"
                            "SetTokenFromVariable(\"x\",\"LOCALS\",\"T\")\nPanViewToPoint([10.20],3)\nEND\nIF")) &&
             Put(folder, "condition.txt",
                 Text("c !Exists([HOSTILES.PERSON.HUMAN.FIGHTER])\nVariableIs(\"n\",\"GLOBAL\",3)\nAnyOf(2)\n"
                      "HoldsItem(\"SWORD\",Player1)\nNearPoint(Myself,1,2,3)\nTHEN\nRESPONSE #10\nEndAction()\nEND"));
    } else if (target == "id_table") {
        // A header, signed, hexadecimal and octal numbers, bracketed signatures, a number alone.
        ok = ok && Put(folder, "trigger.ids",
                       Text("IDS\n0x4001 Attacked(O:Object*,I:Style*AStyles)\r\n-2 Minus\n010 Octal\n7\n\n"
                            "0x0030 ActionListEmpty()\n")) &&
             Put(folder, "ea.ids", Text("EA\n0 ANYONE\n2 PC\n30 GOODCUTOFF\n200 EVILCUTOFF\n255 ENEMY"));
    } else if (target == "compiled_script") {
        // An OR group, a selection and a named object; a continued response with a point and texts.
        CObjectSpecifier guard;
        guard.m_EA = 2;
        guard.m_specific = 7;
        guard.m_gender = 1;
        guard.m_alignment = 0x11;
        guard.m_name = "Guard";
        guard.m_functions[0] = 10;
        CScriptCondition condition;
        condition.AddTriggerCopy(CScriptTrigger(CScriptCondition::kOrTrigger, 2));
        condition.AddTriggerCopy(CScriptTrigger(0x4001, guard, 3));
        condition.AddTriggerCopy(CScriptTrigger(CScriptCondition::kSelectObjectTrigger, guard));
        CScriptTrigger event(5, guard, -1);
        event.m_flags = 1;
        event.m_text1 = "GLOBAL";
        event.m_text2 = "Door open";
        condition.AddTriggerCopy(event);
        CScriptAction action(CScriptResponseSet::kContinueAction, CPosition{320, -12}, 4, 70000);
        action.m_actorSpecifier = guard;
        action.m_text1 = "MYAREA";
        CScriptResponse response;
        response.m_weight = 60;
        response.AddActionCopy(action);
        response.AddActionCopy(CScriptAction(3, guard, 1, 2, 3));
        CScriptResponseSet set;
        set.AddResponseCopy(response);
        response.m_weight = 40;
        set.AddResponseCopy(response);
        CCompiledScript script;
        script.AddBlock(condition, set);
        script.AddBlock(CScriptCondition(), CScriptResponseSet());
        std::string text;
        ok = ok && WriteCompiledScript(script, text) && Put(folder, "script.bcs", Text(text)) &&
             Put(folder, "open.bcs", Text(text.substr(0, text.size() / 2)));
    } else if (target == "save_options") {
        // A plain table, nested tables, the libraries a save must not reach, a loop and a raise.
        ok = ok && Put(folder, "plain.lua", Text("saveOptions = { zoom = 90, party = { 'a', 'b' }, on = true }\n")) &&
             Put(folder, "nested.lua", Text("local t = {} t.x = { y = { z = 1 } } saveOptions = t\n")) &&
             Put(folder, "libraries.lua", Text("os.exit(1) io.open('x', 'w') debug.sethook()\n")) &&
             Put(folder, "loop.lua", Text("while true do end\n")) &&
             Put(folder, "grow.lua", Text("local s = 'x' while true do s = s .. s end\n")) &&
             Put(folder, "raise.lua", Text("saveOptions = {} error('stop')\n"));
    } else if (target == "menu") {
        // Every item kind and property group, a List with columns, nested items, inline chunks, and
        // texts cut short or broken as the tests' fixtures are.
        const std::string all = WriteMenuText(
            {MenuBlock("menu", {MenuProperty("name 'ALL' panel 1 state -2 modal opacity 200 onopen \"x = 1\" "
                                             "align center top size 0 0 ignoreEsc popupSound lua 'p'"),
                                MenuBlock("button", {MenuProperty("area -5 - -5 0.5"), MenuProperty("text 'A' text 5"),
                                                     MenuProperty("text color 1 2 3 4 text style 'normal'"),
                                                     MenuBlock("text", {MenuProperty("name inner")}),
                                                     MenuProperty("tooltip force top boundingPoints 0,0 10,0 10,10"),
                                                     MenuProperty("action \"Velmora_PopMenu('ALL')\" slotinfo 'S'")}),
                                MenuBlock("list", {MenuBlock("column", {MenuProperty("width 40 width lua 'w'"),
                                                                        MenuBlock("label", {MenuProperty("name c")})}),
                                                   MenuProperty("var 'rows' rowheight dynamic scrollbar hide 1")}),
                                MenuBlock("template", {MenuBlock("slot", {MenuProperty("spellinfo 'P'")})})})},
            MenuInlineChunk("fontcolors = { normal = 'FF00FF00' }") + "-- comment\n");
        ok = ok && Put(folder, "all.menu", Text(all)) && Put(folder, "cut.menu", Text(all.substr(0, all.size() / 2))) &&
             Put(folder, "broken.menu", Text("} menu { name 'A' } label { name a } } menu { name \"B\" label { `error('x')` }")) &&
             Put(folder, "deep.menu", Text("menu { name 'D' " + std::string(300, '{') + "label {"));
        FILE* sample = std::fopen(ENGINE_SOURCE_DIR "/sample/scripts/UI.menu", "rb");
        std::string text;
        for (int c; sample != nullptr && (c = std::fgetc(sample)) != EOF;) text += char(c);
        if (sample != nullptr) std::fclose(sample);
        ok = ok && !text.empty() && Put(folder, "sample.menu", Text(text));
    } else if (target == "text_table") {
        // Tabs and blanks, CR LF and LF, short and long rows, an indented row, a repeated label.
        ok = ok && Put(folder, "rules.2da",
                       Text("2DA V1.0\r\n  DEF  \r\n\tA  B\tC\r\nX 1 2 3 4\r\ny\tone two\r\n"
                            " indented 9 9\r\n\r\nX again 5\r\n")) &&
             Put(folder, "numbers.2da", Text("2DA\n12\nA B C\nX 1 2 3\n-5 0x10 -0 +7\n")) &&
             Put(folder, "variant.2da",
                 Text("INI\nnone\nWHOLE SECOND THIRD\nkey  alpha beta  gamma \n\nsolo\nlast\tq r s t\n"));
    } else if (target == "ini_text") {
        const std::string written = WriteIniText(
            {{"general", {{"animation_type", "7000"}, {"move_scale", "5"}, {"sound_ref", "SNDREF1"}}},
             {"Body", {{"list", "A,B;C D,E"}, {"empty", "="}}},
             {"GENERAL", {{"Move_Scale", "6"}}}});
        ok = ok && Put(folder, "written.ini", Text(written)) &&
             Put(folder, "hand.ini",
                 Text("; a comment\r\nloose=before any section\r\n  [ spaced name ]  \r\n key = value with = sign \r\n"
                      "//skipped=1\r\n[x\r\nab\r\n=novalue\r\nnokey=\r\n[[nested]\r\nk=v\n\n\r[ ]\nlast=1"));
    } else if (target == "string_list") {
        // A count, then reference and weight pairs: zero and negative weights count as one; a count
        // past the entries present.
        auto list = [](uint32_t count, std::initializer_list<std::pair<int32_t, int32_t>> entries) {
            CByteWriter w;
            w.U32(count);
            for (const auto& [reference, weight] : entries) {
                w.I32(reference);
                w.I32(weight);
            }
            return w.Take();
        };
        ok = ok && Put(folder, "three.src", list(3, {{100, 1}, {101, 5}, {102, 2}})) &&
             Put(folder, "odd.src", list(9, {{7, 0}, {8, -4}, {-1, 0x7FFFFFFF}, {9, 0x7FFFFFFF}})) &&
             Put(folder, "empty.src", list(0, {}));
    } else if (target == "string_table") {
        std::vector<CStringTableSource> strings;
        std::string error;
        ok = ok && ParseStringTableSource("0 | <CHARNAME> greets you\n1 sound=VOICE01 first=3 second=9 | Well met.\n"
                                          "3 tokens | Line one\\nline two\n4 sound=EIGHTCHR |\n",
                                          strings, error) &&
             Put(folder, "four.tlk", WriteStringTable(strings, 3)) && Put(folder, "empty.tlk", WriteStringTable({}));
    } else if (target == "override_strings") {
        // The fuzzer's input: a flags byte (bit 0: a TOT is there), the TOH size as two bytes, the
        // TOH and the TOT.
        auto input = [](bool haveTot, const std::vector<uint8_t>& toh, const std::vector<uint8_t>& tot) {
            std::vector<uint8_t> out = {uint8_t(haveTot), uint8_t(toh.size()), uint8_t(toh.size() >> 8)};
            out.insert(out.end(), toh.begin(), toh.end());
            out.insert(out.end(), tot.begin(), tot.end());
            return out;
        };
        const std::vector<COverrideString> strings = {
            {12, "First override"}, {0xF00001, ""}, {13, std::string(600, 'w') + " past one block"}};
        std::vector<uint8_t> toh, tot;
        WriteOverrideStringsV1(strings, toh, tot);
        ok = ok && Put(folder, "current", input(false, WriteOverrideStrings(strings), {})) &&
             Put(folder, "older", input(true, toh, tot)) && Put(folder, "older-alone", input(false, toh, {}));
    } else if (target == "game_file") {
        // A full game, one without familiars or anybody but a party of one, and an empty one.
        gamefile::CGameFileLayout sparse = MakeFixtureGameFile(4, 1, 0);
        sparse.m_bHasFamiliars = false;
        sparse.m_journal.clear();
        ok = ok && Put(folder, "full.gam", WriteGameFile(MakeFixtureGameFile(2, 4, 2))) &&
             Put(folder, "sparse.gam", WriteGameFile(sparse)) &&
             Put(folder, "empty.gam", WriteGameFile(MakeFixtureGameFile(9, 0, 0)));
    } else if (target == "variable_records") {
        // A table of three slots, then records: a repeated name in other spellings, blanks, a name of
        // all 32 bytes, an all-blank name, a text.
        CByteWriter w;
        w.U8(3);
        const char* names[] = {"CHAPTER", "chapter", "Global Var 1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "   ", "X"};
        int32_t value = 1;
        for (const char* name : names) {
            CVariableRecord record;
            record.SetName(name);
            record.SetText(value == 3 ? "SPWI101 SPWI102 text" : "");
            record.m_nType = uint16_t(value);
            record.m_nValue = value * 7;
            record.m_dValue = value * 1.5;
            record.Write(w);
            ++value;
        }
        ok = ok && Put(folder, "records.var", w.Take());
    } else if (target == "effect_bodies" || target == "effect_factory") {
        // The stored-array target reads its input both ways, so seeds of either form serve; the
        // factory's target takes a form byte first (1 bodies, 0 records).
        auto form = [&](uint8_t mark, std::vector<uint8_t> bytes) {
            if (target == "effect_factory") bytes.insert(bytes.begin(), mark);
            return bytes;
        };
        CEffectBody bodies[2];
        bodies[0].Reset();
        bodies[0].m_nOpcode = 12;
        bodies[0].m_resource = CResourceName("SPWI101");
        bodies[1].Reset();
        bodies[1].m_nOpcode = 177;
        bodies[1].m_nTiming = 4096;
        ok = ok && Put(folder, "bodies.bin", form(1, WriteEffectBodies(bodies)));
        CEffectBlock records[3];
        for (int i = 0; i < 3; ++i) InitEffectRecord(records[i], uint16_t(16 * i));
        records[1].m_nTiming = 0x301;
        ok = ok && Put(folder, "records.bin", form(0, WriteEffectRecords(records)));
        std::vector<uint8_t> cut = WriteEffectBodies(bodies);
        cut.resize(cut.size() - 7);
        ok = ok && Put(folder, "cut.bin", form(1, cut));
    } else if (target == "effect_file") {
        // Files of a dice opcode, of a placeholder and of an opcode past the table, one cut short,
        // and records of the construction exceptions.
        CEffectBody body;
        body.m_nOpcode = 12;
        body.m_nTiming = 4096;
        body.m_nDiceCount = 2;
        body.m_nDiceSides = 6;
        body.m_resource = CResourceName("SPWI101");
        std::strncpy(body.m_variableName, "SOME_VARIABLE", sizeof body.m_variableName);
        std::vector<uint8_t> file = WriteEffectFile(body);
        file.insert(file.begin(), 1);
        ok = ok && Put(folder, "dice.eff", file);
        body.m_nOpcode = 2;
        body.m_nTargetRole = 2;
        body.m_reserved[3] = 9;
        file = WriteEffectFile(body);
        file.insert(file.begin(), 1);
        ok = ok && Put(folder, "placeholder.eff", file);
        body.m_nOpcode = 400;
        file = WriteEffectFile(body);
        file.insert(file.begin(), 1);
        ok = ok && Put(folder, "unknown.eff", file);
        file.resize(file.size() - 30);
        ok = ok && Put(folder, "cut.eff", file);
        std::vector<CEffectBlock> records;
        for (uint16_t opcode : {6, 12, 22, 127, 218, 331, 359, 377, 380, 400}) {
            CEffectBlock r;
            InitEffectRecord(r, opcode);
            r.m_nTiming = 0x0301;
            r.m_nDiceCount = 3;
            r.m_nDiceSides = opcode == 22 ? -1 : 6;
            r.m_nParam2 = opcode == 218 ? 1 : 0;
            r.m_nSpecial = opcode == 127 ? 4 : 0;
            records.push_back(r);
        }
        std::vector<uint8_t> bytes = WriteEffectRecords(records);
        bytes.insert(bytes.begin(), 0);
        ok = ok && Put(folder, "records.bin", bytes);
    } else if (target == "messages") {
        // The payload vectors of the independent encoder, as packets of each registered subtype
        // and of their own index, the door and creature messages, the set-up codes, a two-letter
        // code and a chat line.
        const std::string vectors = std::string("python3 ") + ENGINE_SOURCE_DIR + "/tests/messages/element_vectors.py ";
        for (const char* subType : {"", "33", "52", "81"}) {
            const std::string sub = folder + "/c" + subType;
            ok = ok && std::system(("mkdir -p " + sub + " && " + vectors + sub + " " + subType).c_str()) == 0;
        }
        for (const char* code : {"MS", "Vs", "Pd", "Tt", "zz"})
            ok = ok && Put(folder, code, {0xFF, uint8_t(code[0]), uint8_t(code[1]), 1, 0, 0, 0});
        // A party member's refresh of party slot 0, which the fuzz target gives the other player:
        // zero statistics, no variables, no script, a creature image from the writer.
        {
            SCreatureFile member;
            member.HitPoints(8, 8).Animation(0x6100);
            const std::vector<uint8_t> image = WriteCreatureFileImage(member);
            CByteWriter pu;
            pu.U8(0xFF);
            pu.U8('P');
            pu.U8('u');
            pu.I16(0);
            pu.U8(1);
            pu.Bytes(std::vector<uint8_t>(760, 0));
            pu.U16(0);
            pu.U16(0x6100);
            pu.I32(4);
            pu.Bytes("None", 4);
            pu.I16(0);
            std::vector<uint8_t> record(352, 0);
            const uint32_t offset = uint32_t(pu.Size() - 3 + record.size());
            for (int i = 0; i < 4; ++i) {
                record[size_t(4 + i)] = uint8_t(offset >> (8 * i));
                record[size_t(8 + i)] = uint8_t(image.size() >> (8 * i));
            }
            pu.Bytes(record);
            pu.Bytes(image);
            pu.I32(0);
            ok = ok && Put(folder, "Pu", pu.Take());
            ok = ok && Put(folder, "PU", {0xFF, 'P', 'U', 0, 0, 1});
        }
        // The journal's requests to the host: an entry, a done-mark, a note and a note's change.
        const std::vector<uint8_t> journalSeeds[] = {
            {0xFF, 'j', 'E', 0xF4, 1, 0, 0, 3, 0, 0, 0, 0x94, 0x11, 0, 0, 1, 0},
            {0xFF, 'j', 'd', 0xF4, 1, 0, 0},
            {0xFF, 'j', 'u', 4, 0, 0, 0, 'N', 'o', 't', 'e', 1, 2, 0, 0, 0, 0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
             0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF},
            {0xFF, 'j', 'c', 0, 0, 0, 0, 0xFF, 2, 0, 0, 0, 0xC0, 0xC6, 0x2D, 0},
        };
        for (size_t i = 0; i < std::size(journalSeeds); ++i)
            ok = ok && Put(folder, "journal" + std::to_string(i), journalSeeds[i]);
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) + "/tests/messages/door_message_vectors.py " +
                                folder).c_str()) == 0;
        // The world-object and area-object messages, also about the creature and container mapped.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/area_object_message_vectors.py " + folder).c_str()) == 0;
        // The creature messages with a target the fuzz target maps, so that their runs are reached.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/creature_message_vectors.py " + folder).c_str()) == 0;
        // The text, conversation and store-screen messages, about the same creatures.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/dialog_message_vectors.py " + folder).c_str()) == 0;
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/sound_view_message_vectors.py " + folder).c_str()) == 0;
        // The floating string of the text actions, to a mapped runner and to no object.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/display_message_vectors.py " + folder).c_str()) == 0;
        // The container and store messages, also about the container the fuzz target maps.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/container_message_vectors.py " + folder).c_str()) == 0;
        // The item, inventory and equipment messages and the store's markups, also about the
        // creature and container the fuzz target maps.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/inventory_message_vectors.py " + folder).c_str()) == 0;
        // The lock-flags, region-state and area-clearing messages of effects on area objects.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/area_effect_message_vectors.py " + folder).c_str()) == 0;
        // The sound-set, scripts-disabled, familiar and morale-failure messages scripts send.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/creature_change_message_vectors.py " + folder).c_str()) == 0;
        // The overlay messages of creatures' visual effects.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/visual_effect_message_vectors.py " + folder).c_str()) == 0;
        // The game-state, cutscene, area-state, party and dialogue messages of the scripts.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/game_state_message_vectors.py " + folder).c_str()) == 0;
        // The map-note packets and the add-timed-viewer message.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/note_message_vectors.py " + folder).c_str()) == 0;
        // The two leaving-flag messages of a creature walking out of its area.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/leaving_message_vectors.py " + folder).c_str()) == 0;
        // A creature's overlay switched, and its stone and the stone's end on the other machines.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/state_effect_message_vectors.py " + folder).c_str()) == 0;
        // The fade, shake, time-stop, interface and area-song messages of staged scenes.
        ok = ok && std::system(("python3 " + std::string(ENGINE_SOURCE_DIR) +
                                "/tests/messages/scene_message_vectors.py " + folder).c_str()) == 0;
        ok = ok && Put(folder, "chat", Text("Brisk: ready"));
        // A whole travel prompt: x, y, kind and two short texts.
        ok = ok && Put(folder, "XP", {0xFF, 'X', 'P', 44, 1, 0, 0, 240, 0, 0, 0, 8, 0, 4, 'D', 'E', 'S', 'T', 0});
        // A region travel request (the creature and the region as references, the destination as
        // a short text), its answer byte, and the world-map request with its entry.
        ok = ok && Put(folder, "xr", {0xFF, 'x', 'r', 2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 4, 'D', 'E', 'S', 'T'});
        ok = ok && Put(folder, "xR", {0xFF, 'x', 'R', 1});
        ok = ok && Put(folder, "mr", {0xFF, 'm', 'r', 8, 0, 0, 0});
        // The other player takes the host's creature (1, 1) under its own id 9.
        ok = ok && Put(folder, "Oc", {0xFF, 'O', 'c', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0});
        // A path of two cells for the other player's creature: its reference, the area name, the
        // start cell, the length, the position, the destination and the cells.
        ok = ok && Put(folder, "path", {0xFF, 'C', 0x31, 2, 0, 0, 0, 7, 0, 0, 0, 4, 'S', 'E', 'E', 'D', 9, 0, 0, 0, 2, 0, 1, 0,
                                        40, 0, 0, 0, 30, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0});
    } else if (target == "sound") {
        // A WAVC around an ACM stream, RIFF WAVE files (mono and stereo), and Ogg Vorbis made by
        // oggenc from one of them.
        const std::vector<int16_t> tone = SynthTone(440, 0.05, 22050, 1, 0.5);
        const std::vector<int16_t> stereo = SynthTone(660, 0.03, 11025, 2, 0.3);
        std::vector<uint8_t> acm;
        SAcmEncodeOptions o;
        o.level = 3;
        ok = ok && AcmEncode(tone, o, acm) &&
             Put(folder, "tone.wavc", WriteWavc(acm, uint32_t(tone.size() * 2), 1, 16, 22050)) &&
             Put(folder, "tone.wav", WriteRiffWave(tone, 1, 22050)) &&
             Put(folder, "stereo.wav", WriteRiffWave(stereo, 2, 11025));
        ok = ok && std::system(("oggenc -Q -o " + folder + "/tone.ogg " + folder + "/tone.wav").c_str()) == 0;
    } else if (target == "creature") {
        SCreatureFile plain;
        ok = ok && Put(folder, "plain.cre", WriteCreatureFileImage(plain));
        SCreatureFile named;
        named.HitPoints(12, 20).Animation(0x6100).Portraits("SEEDS", "SEEDL").Scripts("A", "B", "C", "D", "E");
        named.m_header.SetScriptName("Seed Walker");
        named.m_header.m_dialogue = CResourceName("DSEED");
        ok = ok && Put(folder, "named.cre", WriteCreatureFileImage(named));
        SCreatureFile tables = named;
        tables.KnownSpell("SPSEED1", 0, 0).KnownSpell("SPSEED2", 2, 1).Memorization(1, 2, 1, {"SPSEED2"});
        tables.Item(3, "SEEDBLAD").Item(20, "SEEDGEM", 5).SelectedWeapon(0, 0);
        tables.m_effects.resize(2);
        ok = ok && Put(folder, "tables.cre", WriteCreatureFileImage(tables));
        SCreatureFile old = tables;
        old.m_effects.clear();
        old.m_header.m_storedStats.m_nItemSlotCount = 12;
        ok = ok && Put(folder, "short_slots.cre", WriteCreatureFileImage(old));
    } else if (target == "area") {
        // An area of songs only, and one with an actor, a door, a region, a container with items, a
        // tiled object, entrances, variables and explored cells.
        CAreaBuilder songs("SEEDSONG");
        const int32_t numbers[] = {1, 2, -1, 3};
        songs.SetSongs(numbers, "AMBDAY", 80);
        CAreaBuilder full("SEEDFULL");
        full.AddActor("SEEDGD", 100, 120, std::vector<uint8_t>{'C', 'R', 'E', ' ', 'V', '1', '.', '0'}, 3);
        full.AddEntrance("Entry", 10, 20, 4);
        full.AddVariable("SEEDVAR", 5);
        const size_t cells[] = {0, 3, 12};
        full.SetExplored(20, cells);
        full.AddDoor("Door", "DOOR01", 1, {{0, 0}, {9, 0}, {9, 9}}, {{1, 1}, {8, 1}, {8, 8}}, {{0, 0}}, {{1, 0}, {1, 1}});
        full.AddRegion("Exit", 2, {{50, 50}, {80, 50}, {65, 90}}, "SEEDSONG", "Entry");
        full.AddContainer("Box", 2, 30, 30, {{20, 20}, {40, 20}, {40, 40}}, {MakeStoredItem("SEEDITM", 3)});
        full.AddTiledObject("Gate", "DOOR02", 0, {{4, 4}}, {{5, 5}});
        ok = ok && Put(folder, "songs.are", songs.Write()) && Put(folder, "full.are", full.Write());
    } else if (target == "area_load") {
        // A selector byte before an area over the sample's tile map: the sample's own name, then a
        // trapped maze room and the hub with the maze active.
        CAreaBuilder area("SAMPLE");
        SCreatureFile guard;
        guard.HitPoints(8, 10).Animation(0x6100);
        guard.m_header.SetScriptName("Seed Guard");
        area.AddActor("SEEDGD", 300, 400, guard, 2);
        area.AddEntrance("Entry1", 100, 200, 4);
        area.AddVariable("SEEDVAR", 5);
        const size_t cells[] = {0, 40, 41, 1352};
        area.SetExplored(41 * 33, cells);
        area.AddDoor("Door", "DOOR01", 1, {{0, 0}, {90, 0}, {90, 90}}, {{10, 10}, {80, 10}, {80, 80}}, {{0, 0}, {200, 300}},
                     {{1, 0}, {1, 1}});
        area.AddRegion("Exit1", 2, {{50, 50}, {80, 50}, {65, 90}}, "SAMPLE", "Entry1");
        area.AddRegion("trapa", 0, {{150, 150}, {180, 150}, {165, 190}}, "", "");
        area.AddContainer("Box", 2, 30, 30, {{20, 20}, {40, 20}, {40, 40}}, {MakeStoredItem("SEEDITM", 3)});
        area.AddTiledObject("Gate", "DOOR02", 0, {{4, 4}}, {{5, 5}});
        // The scenery kinds: a spawn point with a group entry and a count past its fields, an
        // occasional ambient and a loop, a static animation on every sequence with a sync key.
        area.AddSpawnPoint("Spawn", 400, 500, {"SEEDGD", "RDSEED"}).SetField(0x74, 2, 12);
        area.AddAmbientSound("Birds", 200, 300, {"SEEDA", "SEEDB"}, 2, 0x01 | 0x08, 300).SetField(0x80, 2, 11);
        area.AddAmbientSound("Hum", 200, 300, {"SEEDHUM"}, 0, 0x01 | 0x02, 200);
        area.AddStaticAnimation("Torch", 100, 100, "SEEDCELL", 0, 0x01 | 0x04 | 0x200 | 0x2000).SetField(0x38, 2, 20);
        CEffectBody sting;
        sting.m_nOpcode = 12;
        sting.m_nTargetType = 2;
        area.AddTrap("SEEDTRAP", 200, 200, 2, 0, 0, std::span<const CEffectBody>(&sting, 1));
        std::vector<uint8_t> image = area.Write();
        for (const uint8_t selector : {uint8_t(0x00), uint8_t(0x05), uint8_t(0x0E)}) {
            std::vector<uint8_t> seed{selector};
            seed.insert(seed.end(), image.begin(), image.end());
            ok = ok && Put(folder, "area" + std::to_string(selector), seed);
        }
    } else if (target == "world_objects") {
        // The door, region and container of an area our writer made, each with its runs laid out
        // as a vertex table of its own, and the container with a "T2" item.
        CAreaBuilder builder("SEEDOBJ");
        builder.AddDoor("Door", "DOOR01", 1, {{0, 0}, {5, 0}, {9, 0}, {9, 9}}, {{1, 1}, {8, 1}, {8, 8}}, {{0, 0}},
                        {{1, 0}, {1, 1}});
        builder.AddRegion("Exit", 2, {{50, 50}, {80, 50}, {65, 90}}, "SEEDOBJ", "Entry");
        builder.AddContainer("Box", 2, 30, 30, {{20, 20}, {40, 20}, {40, 40}},
                             {MakeStoredItem("SEEDITM", 3), MakeStoredItem("T2SEED", 1)});
        CAreaFile file;
        const std::vector<uint8_t> image = builder.Write();
        ok = ok && ReadAreaFile(image, "SEEDOBJ", file);
        auto seedOf = [](uint8_t kind, auto& object) {
            CByteWriter w;
            w.U8(kind);
            std::vector<CAreaVertex> table;
            for (size_t i = 0; i < object.m_runs.size(); ++i) {
                object.m_record.SetRunFirst(std::remove_reference_t<decltype(object.m_record)>::kVertexRuns[i],
                                            uint32_t(table.size()));
                table.insert(table.end(), object.m_runs[i].begin(), object.m_runs[i].end());
            }
            object.m_record.Write(w);
            w.U16(uint16_t(table.size()));
            for (const CAreaVertex& v : table) v.Write(w);
            return w;
        };
        if (ok && !file.m_doors.empty()) ok = Put(folder, "door", seedOf(0, file.m_doors[0]).Take());
        if (ok && !file.m_regions.empty()) ok = Put(folder, "region", seedOf(1, file.m_regions[0]).Take());
        if (ok && !file.m_containers.empty()) {
            SAreaContainer& c = file.m_containers[0];
            c.m_record.SetRunFirst(CContainerRecord::kItems, 0);
            CByteWriter w = seedOf(2, c);
            for (const CStoredItemRecord& item : c.m_items) item.Write(w);
            ok = Put(folder, "container", w.Take());
        }
    } else if (target == "tile_map") {
        // Two overlays, a door with its tile cells and wall lists, walls over two 640 x 480 blocks
        // (one listed in both); and the same cut in the middle of its tables.
        STileMapSource s;
        STileMapOverlaySource base;
        base.m_nWidth = 12, base.m_nHeight = 2;
        base.m_tileSet = "SEEDTIS";
        for (uint16_t i = 0; i < 24; ++i) {
            STileMapEntry e;
            e.m_nFirstLookup = i;
            e.m_nLookupCount = i == 3 ? 3 : 1;
            e.m_nOverlayMask = i == 5 ? 0x02 : 0;
            e.m_nAlternate = i == 7 ? 30 : -1;
            base.m_entries.push_back(e);
            base.m_lookup.push_back(i);
        }
        base.m_lookup.insert(base.m_lookup.end(), {24, 25});
        STileMapOverlaySource water;
        water.m_nWidth = water.m_nHeight = 1;
        water.m_tileSet = "SEEDWTR";
        STileMapEntry w;
        w.m_nLookupCount = 3;
        water.m_entries = {w};
        water.m_lookup = {0, 1, 2};
        s.m_overlays = {base, water};
        SWallPolygonSource across;
        across.m_points = {{600, 10}, {700, 10}, {700, 100}, {600, 100}};
        SWallPolygonSource line;
        line.m_nFlags = 0x05;
        line.m_points = {{0, 60}, {100, 60}, {0, 30}, {100, 30}, {100, 60}};
        s.m_walls = {across, line};
        STileMapDoorSource door;
        door.m_name = "SEEDDOOR";
        door.m_tileCells = {7};
        door.m_open = {across};
        door.m_closed = {line};
        s.m_doors = {door};
        const std::vector<uint8_t> whole = WriteTileMap(s);
        ok = ok && Put(folder, "whole.wed", whole) &&
             Put(folder, "cut.wed", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 2 / 3));
    } else if (target == "projectile") {
        // A drawn projectile with every section filled, and the header of a plain one cut short.
        CProjectileFile drawn;
        drawn.m_nType = CProjectileFile::kTypeArea;
        drawn.m_nSpeed = 12;
        drawn.m_nFlags = 0x800041;
        drawn.m_travelSound = CResourceName("SEEDTRAV");
        drawn.m_nExtFlags = 0x20200002;
        drawn.m_nBamFlags = 0x63;
        drawn.m_mainAnimation = CResourceName("SEEDANIM");
        drawn.m_nDirectionCount = 16;
        drawn.m_nTrailPeriod1 = 3;
        drawn.m_nExplosionRadius = 256;
        drawn.m_explosionSound = CResourceName("SEEDBOOM");
        drawn.m_nSpreadDivisor = 2;
        const std::vector<uint8_t> full = WriteProjectileFile(drawn);
        CProjectileFile plain;
        plain.m_nType = CProjectileFile::kTypePlain;
        plain.m_nSpeed = -3;
        const std::vector<uint8_t> header = WriteProjectileFile(plain);
        // A BAM projectile whose extended flags name two classes and the string shown at creation.
        CProjectileFile column;
        column.m_nType = CProjectileFile::kTypeBam;
        column.m_nExtFlags = 0x100000 | 0x80 | 0x20;
        column.m_nStringRef = 1700;
        column.m_nDirectionCount = 16;
        ok = ok && Put(folder, "drawn.pro", full) &&
             Put(folder, "plain_cut.pro", std::vector<uint8_t>(header.begin(), header.begin() + 0x30)) &&
             Put(folder, "column.pro", WriteProjectileFile(column));
    } else if (target == "dialogue") {
        // Every table with both headers, a bare header and a dialogue without texts.
        using dialoguefile::kNone;
        CDialogueBuilder full;
        full.Flags(3).StateTrigger(" True()").StateTrigger("False()").TransitionTrigger("True()").Action(
            "SetVariable(\"A\",\"GLOBAL\",1)");
        full.State(1, 1).Transition(0x13, 2, 3, 0, kNone, "NEXT", 2).Transition(0x8);
        full.State(4, 0).Transition(0x25, 5, kNone, kNone, 0, "SEED", 0);
        CDialogueBuilder plain;
        plain.State(7).Transition(0x1, 8).State(9);
        std::vector<uint8_t> bare = CDialogueBuilder().Write();
        ok = ok && Put(folder, "full.dlg", full.Write()) && Put(folder, "full-old.dlg", full.Write(true)) &&
             Put(folder, "plain.dlg", plain.Write()) && Put(folder, "bare.dlg", bare);
    } else if (target == "pause_state") {
        // A state byte, then (sender, length, payload) records: the host's toggle and re-broadcast,
        // a short one, one from the other client, the host's rest, and the game-option flags from
        // the host, from the other client and one byte too long.
        const std::vector<uint8_t> toggle{0, 1, 1, 0, 0, 0, 1, 1, 0}, standing{1, 0, 1, 0, 0, 0, 0, 0, 1};
        const auto records = PacketRecords;
        ok = ok && Put(folder, "toggle", records(0, {{0, toggle}, {0, standing}})) &&
             Put(folder, "locked", records(5, {{0, standing}, {1, toggle}})) &&
             Put(folder, "short", records(8, {{0, std::vector<uint8_t>(toggle.begin(), toggle.begin() + 8)}})) &&
             Put(folder, "rest", records(1, {{2, {255, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, {0, standing}})) &&
             Put(folder, "option_flags", records(0, {{4, {0x0B}}, {5, {0x02}}, {4, {0x01, 0x02}}}));
    } else if (target == "rest_packets") {
        // A role byte, then (selector, length, payload) records: a whole request and a heal of 0 to
        // a host; a whole notice, one from a player who is not the host, and one a byte short to
        // a client.
        const std::vector<uint8_t> request{10, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        std::vector<uint8_t> healless = request;
        healless[0] = 0;
        const std::vector<uint8_t> notice{255, 10, 0, 0, 0, 1, 1, 5, 0, 0, 0};
        const auto records = PacketRecords;
        ok = ok && Put(folder, "host", records(1, {{0, request}, {0, healless}})) &&
             Put(folder, "client", records(0, {{1, notice}, {3, notice},
                                                {1, std::vector<uint8_t>(notice.begin(), notice.end() - 1)}})) &&
             // The host's chapter and text screen to a client: whole, a name that climbs out, a name
             // longer than a resource name, and a length byte past the end.
             Put(folder, "texts", records(0, {{4, {2, 7, 'C', 'H', 'P', 'T', 'X', 'T', '1'}},
                                              {5, {2, '.', '.'}},
                                              {5, {9, 'C', 'H', 'P', 'T', 'X', 'T', '1', '2', '3'}},
                                              {4, {2, 30, 'C'}},
                                              {6, {2, 7, 'C', 'H', 'P', 'T', 'X', 'T', '1'}}})) &&
             // A client's chapter request to the host: whole, a chapter name that climbs out and
             // one cut in its name; the same whole request reaching a client.
             Put(folder, "chapter_request", records(1, {{36, {3, 7, 'C', 'H', 'P', 'T', 'X', 'T', '2'}},
                                                        {36, {4, 2, '.', '.'}},
                                                        {36, {5, 7, 'C', 'H', 'P'}}})) &&
             Put(folder, "chapter_request_client", records(0, {{36, {3, 7, 'C', 'H', 'P', 'T', 'X', 'T', '2'}}})) &&
             // The host's weather word to a client: rain at step 8 with lightning, a word cut in
             // half, one with a byte after it, one from the third player; the same word reaching
             // the host.
             Put(folder, "weather", records(0, {{64, {0xC9, 0x01}}, {64, {0x02}}, {64, {0x06, 0x01, 0x00}},
                                                {66, {0x02, 0x01}}})) &&
             Put(folder, "weather_host", records(1, {{64, {0xC9, 0x01}}})) &&
             // A creature announced by its owner, player 2, into the hall: whole, with a name that
             // climbs out, and with its data a byte short of its size.
             Put(folder, "objects", records(1, {{8, {2, 0, 0, 0, 77, 0, 0, 0, 0x31, 21, 0, 0, 0, 6, 'N', 'O', 'S', 'U',
                                                     'C', 'H', 4, 'H', 'A', 'L', 'L', 64, 1, 0, 0, 240, 0, 0, 0, 40}},
                                                {8, {2, 0, 0, 0, 78, 0, 0, 0, 0x31, 19, 0, 0, 0, 4, '.', '.', '/', 'X',
                                                     4, 'H', 'A', 'L', 'L', 64, 1, 0, 0, 240, 0, 0, 0, 40}},
                                                {8, {2, 0, 0, 0, 79, 0, 0, 0, 0x31, 21, 0, 0, 0, 6, 'N', 'O', 'S'}}})) &&
             // A container announced by its owner, player 2, into the hall: its record with a run of
             // four vertices and one item, whole, with an item count past the end, and cut in its
             // record.
             Put(folder, "containers", records(1, {{8, ContainerAnnouncement(80, 1)},
                                                   {8, ContainerAnnouncement(81, 40)},
                                                   {8, ContainerAnnouncement(82, 1, 100)}})) &&
             // The host's hand-over and purge to a client: whole, a byte short, and a purge with a
             // byte after it.
             Put(folder, "owners", records(0, {{16, {1, 0, 0, 0, 5, 0, 0, 0}},
                                               {16, {1, 0, 0, 0, 5, 0, 0}},
                                               {24, {7}},
                                               {24, {}}}));
    } else if (target == "settings_packets") {
        // A role byte, then (selector, length, payload) records. To a client: the settings block as
        // the settings write it, one from another player, one a byte short, and one with length
        // bytes past its texts; a version check of another version; chat lines whole and cut. To the
        // host: each request whole, and cut by a byte.
        CMultiplayerSettings settings;
        settings.m_playerList[0] = 1;
        settings.m_playerList[1] = 2;
        settings.m_sGameName = "Before the ford";
        std::vector<uint8_t> block;
        settings.MarshalToBuffer(block);
        block[10] = 1;
        block[30] = 2;
        std::vector<uint8_t> lengths = block;
        lengths[191] = lengths[200] = lengths[231] = 255;
        const std::vector<uint8_t> version{3, 6, 'v', '9', '.', '9', '.', '4', 0, 30, 0, 0, 0, 0};
        const auto records = PacketRecords;
        const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> requests = {
            {1, {2, 0, 0, 0, 3, 0, 0, 0, 1, 0}}, {2, {1, 0, 0, 0, 1}}, {3, {1, 0, 8}}, {4, {3, 0, 0, 0, 6, 0, 0, 0, 1}},
            {5, {2, 0, 0, 0, 1}}, {6, {1}}, {7, {3}}, {8, {0}}, {9, {5, 0, 0, 0, 9, 0, 0, 0}}, {10, {}},
            {11, {6, 'P', 'l', 'a', 'y', 'e', 'r'}}};
        std::vector<uint8_t> host{1}, cut{1};
        for (const auto& [selector, bytes] : requests) {
            host.push_back(selector);
            host.push_back(uint8_t(bytes.size()));
            host.insert(host.end(), bytes.begin(), bytes.end());
            if (bytes.empty()) continue;
            cut.push_back(selector);
            cut.push_back(uint8_t(bytes.size() - 1));
            cut.insert(cut.end(), bytes.begin(), bytes.end() - 1);
        }
        ok = ok && Put(folder, "block", records(0, {{0, block}, {16, block}, {0, std::vector<uint8_t>(block.begin(), block.end() - 1)}})) &&
             Put(folder, "lengths", records(0, {{0, lengths}})) && Put(folder, "version", records(0, {{12, version}})) &&
             Put(folder, "chat", records(0, {{13, {2, 'H', 'i', 2, 'o', 'k'}}, {13, {2, 'H', 9, 'o'}}})) &&
             Put(folder, "requests", host) && Put(folder, "cut_requests", cut);
    } else if (target == "world_map_packets") {
        // A role byte, then (selector, length, payload) records: a whole travel order from the
        // host, a request with a name that climbs out, an open and a close of the map.
        const std::vector<uint8_t> order{4, 'F', 'O', 'R', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 4, 'G', 'a', 't', 'e', 12, 0, 0, 0x50, 0x46, 0, 0};
        const std::vector<uint8_t> climbing{2, '.', '.', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
        const std::vector<uint8_t> open{1, 2, 0, 0, 0, 12, 0, 0, 0};
        // A script's reveal of an area, and one whose name climbs out.
        const std::vector<uint8_t> reveal{6, 'A', 'R', '0', '1', '0', '0', 1};
        const std::vector<uint8_t> climbingReveal{3, '.', '.', '/', 0};
        const auto records = PacketRecords;
        ok = ok && Put(folder, "client", records(0, {{2, open}, {0, climbing}, {2, std::vector<uint8_t>(9, 0)}})) &&
             Put(folder, "host", records(1, {{1, climbing}, {3, {}}, {5, order}})) &&
             Put(folder, "order", records(0, {{0, order}})) &&
             Put(folder, "reveal", records(0, {{8, reveal}, {12, climbingReveal}})) &&
             // The host's area claims to a client: a claim of "HALL" with one of its objects, a
             // name that climbs out, and a block a byte short.
             Put(folder, "claims", records(0, {{16, {1, 0, 4, 'H', 'A', 'L', 'L', 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 1, 0,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 11, 0, 0, 0, 1, 0, 0, 0, 11, 0, 0, 0, 1}},
                                               {16, {1, 0, 2, '.', '.', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
                                               {16, {1, 0, 4, 'H', 'A', 'L', 'L', 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 1}}}));
    } else if (target == "world_map") {
        SWorldMapLinkSketch link{.m_nDestination = 1, .m_entrance = "Gate", .m_nTravelTime = 4,
                                 .m_encounters = {"ENC1", "", "", "", "2"}, .m_nProbability = 20};
        SWorldMapLinkSketch back = link;
        back.m_nDestination = 0;
        SWorldMapSketch first{.m_areas = {{.m_name = "AR0100", .m_nFlags = 5, .m_groups = {{{link}, {link}, {link}, {link}}}},
                                          {.m_name = "AR0200", .m_nFlags = 7, .m_nX = 40, .m_groups = {{{back}, {}, {back}}}}},
                              .m_nPattern = 0x30};
        SWorldMapSketch second{.m_areas = {{.m_name = "AR0900", .m_nFlags = 2}}};
        ok = ok && Put(folder, "two.wmp", WriteWorldMap({first, second})) && Put(folder, "empty.wmp", WriteWorldMap({}));
    } else if (target == "visual_effect") {
        // A cell with every field, one cut inside its end sound, and an effect of two tables.
        CVVCRecord cell;
        cell.m_main = CResourceName("SEEDGLOW"), cell.m_shadow = CResourceName("SEEDSHAD");
        cell.m_dwDisplayFlags = 0x10034, cell.m_dwSequenceFlags = 0x20F, cell.m_nFrameRate = 20;
        cell.m_nDirectionCount = 16, cell.m_nFirstSequence = 1, cell.m_nLoopSequence = 2, cell.m_nEndSequence = 3;
        cell.m_startSound = CResourceName("SEEDON"), cell.m_endSound = CResourceName("SEEDOFF");
        CByteWriter vvc;
        cell.Write(vvc);
        CVEFComponent a, b;
        a.m_nType = 1, a.m_name = CResourceName("SEEDCELL");
        b.m_nType = 3, b.m_nStartTick = 5, b.m_nRepeat = 10, b.m_name = CResourceName("SEEDON");
        ok = ok && Put(folder, "cell.vvc", vvc.Data()) &&
             Put(folder, "cut.vvc", std::vector<uint8_t>(vvc.Data().begin(), vvc.Data().begin() + 0x98)) &&
             Put(folder, "two.vef", CVEFFile::Write({a}, {b}));
    } else if (target == "character_import") {
        // A selector byte, then the data: a whole character file with quick buttons and one byte
        // too many, into slot 3; a previous game with a party, others and variables, and one cut
        // inside its party table.
        SCreatureFile creature;
        creature.HitPoints(9, 12);
        CCharacterFile header;
        header.SetName("Seed of a character");
        header.m_aWeaponSlots[0] = 10;
        header.m_aSpells[1] = CResourceName("SPWI112");
        std::vector<uint8_t> file{6};
        const std::vector<uint8_t> chr = header.Write(WriteCreatureFileImage(creature));
        file.insert(file.end(), chr.begin(), chr.end());
        std::vector<uint8_t> longer = file;
        longer.push_back(0);
        std::vector<uint8_t> game{1};
        const std::vector<uint8_t> gam = WriteGameFile(MakeFixtureGameFile(5, 3, 2));
        game.insert(game.end(), gam.begin(), gam.end());
        const std::vector<uint8_t> cut(game.begin(), game.begin() + 400);
        // The old version, a fighter fallen from the paladins, as the character import converts it.
        SCreatureFile fallen;
        fallen.HitPoints(9, 12).Identity(2, 1, 1, 2, 0, 1, 0x22);
        fallen.m_header.m_storedStats.m_nFlags = 0x200;
        CCharacterFile old;
        std::copy_n("V1.0", 4, old.m_version);
        old.SetName("Seed of an old character");
        std::vector<uint8_t> oldFile{0};
        const std::vector<uint8_t> oldChr = old.Write(WriteCreatureFileImage(fallen));
        oldFile.insert(oldFile.end(), oldChr.begin(), oldChr.end());
        ok = ok && Put(folder, "character", file) && Put(folder, "longer", longer) && Put(folder, "game", game) &&
             Put(folder, "cut", cut) && Put(folder, "old", oldFile);
    } else {
        std::fprintf(stderr, "unknown target %s\n", target.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
