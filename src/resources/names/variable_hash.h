#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class CByteReader;
class CByteWriter;
class CGameSprite;

// One named game variable: the 84-byte record that saved games and creature files carry.
struct CVariableRecord {
    static constexpr size_t kSize = 84;
    static constexpr size_t kNameSize = 32;
    static constexpr size_t kTextSize = 32;

    char m_name[kNameSize] = {};  // zero-padded; not terminated when all 32 are used
    uint16_t m_nType = 0;         // type flags of the record's user
    uint16_t m_nField2 = 0;
    int32_t m_nInteger = 0;
    int32_t m_nValue = 0;
    double m_dValue = 0.0;
    char m_text[kTextSize] = {};  // zero-padded

    bool IsFree() const { return m_name[0] == '\0'; }
    std::string_view GetName() const;
    std::string_view GetText() const;
    // Stores the text as it is, cut to the field (no cleaning: CVariableHash::Add does that).
    void SetName(std::string_view name);
    void SetText(std::string_view text);

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    friend bool operator==(const CVariableRecord&, const CVariableRecord&) = default;
};

// A fixed-size open-addressing table of variable records that doubles when it is full. Names are
// kept without blanks and upper-cased, so look-ups ignore both.
class CVariableHash {
public:
    explicit CVariableHash(int slotCount);
    ~CVariableHash();
    CVariableHash(const CVariableHash&) = delete;
    CVariableHash& operator=(const CVariableHash&) = delete;

    // Every blank removed, ASCII letters upper-cased, cut to 32 bytes; returns the length.
    static size_t CleanName(std::string_view name, char out[CVariableRecord::kNameSize]);

    // Slot of a (cleaned) name for this table's slot count.
    int Hash(std::string_view name) const;

    // Cleans the record's name in place, then stores a copy in the first free slot or over the
    // record of the same name. False for an empty name.
    bool Add(CVariableRecord& record);
    CVariableRecord* Find(std::string_view name);
    // The value; an absent name is added with the default.
    int32_t GetInt(std::string_view name, int32_t defaultValue);
    void SetInt(std::string_view name, int32_t value);
    void ClearAll();
    void Resize(int slotCount);
    // Copies of every used record in slot order into a new array the caller owns.
    int16_t ExportRecords(std::unique_ptr<CVariableRecord[]>& out, int16_t& count) const;
    // Hands every record to the creature as an opcode-187 effect (how creature files store local
    // variables), after removing the creature's earlier opcode-187 timed effects.
    void ApplyAsEffects(CGameSprite* creature) const;

    int GetSlotCount() const { return m_nSlots; }
    const CVariableRecord& GetSlot(int index) const { return m_records[index]; }

private:
    int FindSlot(const char* name, size_t length) const;

    std::unique_ptr<CVariableRecord[]> m_records;
    int m_nSlots = 0;
};

// The multipliers of the name hash, one per character position.
inline constexpr uint32_t kVariableHashMultipliers[32] = {
    2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41, 43,  47,  53,
    59, 61, 67, 71, 73, 79, 83, 89, 91, 93, 97, 101, 103, 107, 113, 127};

// The name hash shared by the variable table and the resource-name table, over at most maxLength
// characters.
uint32_t HashVariableName(std::string_view name, uint32_t slotCount, size_t maxLength);
