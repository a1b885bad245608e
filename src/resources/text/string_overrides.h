#pragma once

#include <cstdint>

class CTextString;

// Strings that take precedence over both string-table files: created at run time by scripts and by
// the game, kept in the script table OverrideStrings (reference -> text) and stored with saved
// games as the "default" TOH resource of the save set.
class CStringOverrides {
public:
    static constexpr int32_t kFirstAddedReference = 3000000;

    // False while not enabled (until Load); true with the text when the table holds a true value
    // for the reference.
    bool Get(int32_t reference, CTextString& text) const;
    // -1 is ignored.
    void Set(int32_t reference, const char* text);
    // Stores the text under a new reference above every reference from 3000000 up in use, so a
    // removal never makes a live reference be handed out twice.
    int32_t Add(const char* text);
    void Remove(int32_t reference);

    // A fresh OverrideStrings from the save set's "default" TOH (and, for the older form, TOT)
    // resources; a missing, foreign or malformed resource leaves it empty. Enables the overrides.
    void Load();
    // Stores OverrideStrings as the save set's "default" TOH resource.
    void Save();
    // Saves, then gives the stored size (0 when there is none).
    int GetSavedSize();
    // Copies at most capacity bytes of the stored resource; returns the bytes copied.
    int CopySaved(void* destination, int capacity);
    // Takes another player's stored overrides: checked first, then stored and loaded. False (and
    // nothing changed) when the bytes are not a well-formed override resource.
    bool Replace(const void* bytes, int size);

    bool IsEnabled() const { return m_bEnabled; }
    int GetInUseCount() const { return m_nInUseCount; }

private:
    bool m_bEnabled = false;
    int m_nInUseCount = 0;  // references from 3000000 up, as loaded and added
};
