#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/types/text_string.h"

// The script table `chargen` that the character generation menus show. The UI scripts make the
// table (and its `ability` list); the engine only sets and reads fields of it, raw, so that no
// metamethod and no script error runs through engine frames. While `chargen` is no table nothing
// is written and one log line says so. The script stack is left as found.
void UISetChargenBoolean(const char* field, bool value);
void UISetChargenText(const char* field, const char* text);
void UISetChargenNumber(const char* field, double value);

// A list of texts, numbered from 1, replacing the field whole.
void UISetChargenTexts(const char* field, const std::vector<CTextString>& texts);
// The same list as a script global of its own (the menus' list controls read those).
void UISetScriptTextList(const char* global, const std::vector<CTextString>& texts);

// A list field built whole on the engine side and handed over as a new table.
class UIChargenList {
public:
    // A new element at the 1-based index; 0 puts it after the last one.
    void Add(int index = 0);
    void Number(const char* key, double value);
    void Text(const char* key, const char* value);
    void Boolean(const char* key, bool value);
    int Size() const { return int(m_elements.size()); }

    struct SValue {
        std::string m_key;
        int m_nKind = 0;  // 0 number, 1 text, 2 boolean
        double m_number = 0;
        std::string m_text;
    };
    struct SElement {
        int m_nIndex = 0;
        std::vector<SValue> m_values;
    };
    std::vector<SElement> m_elements;
};
void UISetChargenList(const char* field, const UIChargenList& list);
// The same into another global table the UI scripts make (`partyImport`), under the same rules.
void UISetTableList(const char* table, const char* field, const UIChargenList& list);
void UISetTableBoolean(const char* table, const char* field, bool value);
// The same list as a script global of its own.
void UISetScriptList(const char* global, const UIChargenList& list);

// The `roll` field of the six elements of `chargen.ability`; nothing while `ability` is no table,
// with one log line.
void UISetChargenAbilityRolls(const CTextString (&rolls)[6]);

// A field as text (a number gives its text); empty for anything else.
CTextString UIGetChargenText(const char* field);
// A field as the binding layer converts numbers: truncated and saturated, NaN 0, a non-number 0.
int32_t UIGetChargenInteger(const char* field);

// The entries of the script table `portraits` whose second element is a number: (element 1 as
// text, element 2 truncated), in the table's order.
std::vector<std::pair<CTextString, int32_t>> UIGetChargenPortraits();
// The text at index + 1 of the global list `name`; empty when there is none.
CTextString UIGetScriptListText(const char* name, int32_t index);
// A script global's truth as the scripts see it: false for nil and false.
bool UIGetScriptBoolean(const char* name);

// An entry of the spell book the spell step offers: its key in the level's table, its `resref`
// and whether it is `hidden`.
struct UISpellBookEntry {
    std::string m_key;
    std::string m_resRef;
    bool m_bHidden = false;
    bool m_bSpecialist = false;
};
// Makes the global `spellBook` the table `priestSpells` or `mageSpells` and answers the entries
// of its element at the level whose `resref` is a string, in the table's order.
std::vector<UISpellBookEntry> UIGetSpellBookLevel(bool priest, int level);

// The rows of `chargen.choose_spell`, in order; a row that is no table reads as empty. The
// key is a string up to 8 characters long, or empty.
struct UIChooseSpellRow {
    std::string m_key;
    bool m_bEnabled = false;
    bool m_bKnown = false;
    int32_t m_nCount = 0;
};
std::vector<UIChooseSpellRow> UIGetChargenChooseSpells();
// The `count` field of a 1-based row; nothing for a row that is no table.
void UISetChargenChooseSpellCount(int row, int32_t count);
// The `enabled` field of a 1-based row of `chargen.choose_spell`; nothing for a row that is no table.
void UISetChargenChooseSpellEnabled(int row, bool enabled);

// A spell-book entry the engine offers, and the global spell book (`mageSpells`, `priestSpells`)
// replaced whole: levels from 1, each a table keyed by the entries' resource names.
struct UISpellBookOffer {
    std::string m_resRef;
    int32_t m_nName = -1;
    int32_t m_nDescription = -1;
    bool m_bHidden = false;
    std::string m_icon;
    std::string m_groundIcon;
    bool m_bAutoPick = false;
    bool m_bSpecialist = false;
};
void UISetSpellBook(const char* global, const std::vector<std::vector<UISpellBookOffer>>& levels);
