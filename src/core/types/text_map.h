#pragma once

#include <cstdint>

#include "core/types/text_string.h"

struct CBlockChain;

// Hash map from text to text: 17 buckets, keys compared exactly (case-sensitive), nodes allocated
// in chunks. A map that empties gives its bucket table and chunks back at once.
class CTextMap {
    struct CNode {
        CNode* m_pNext;       // in the bucket
        uintptr_t m_nBucket;  // so that walking needs no hash
        CTextString m_key;
        CTextString m_value;
    };

public:
    // A node, null after the last, or BeforeStart().
    using Position = CNode*;
    static constexpr int kBucketCount = 17;

    // blockSize: nodes per chunk.
    explicit CTextMap(int blockSize = 10);
    virtual ~CTextMap();
    CTextMap(const CTextMap&) = delete;
    CTextMap& operator=(const CTextMap&) = delete;

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // Shares the key's value into value when the key is present.
    bool Lookup(const char* key, CTextString& value) const;
    // The key's value for reading or assignment; a new key gets an empty value.
    CTextString& GetOrAdd(const char* key);
    CTextString& GetOrAdd(const CTextString& key);
    // False when the key is absent.
    bool RemoveKey(const char* key);
    void RemoveAll();

    // Walking: lowest bucket first, each bucket's chain from its head (later insertions first).
    static Position BeforeStart() { return reinterpret_cast<Position>(static_cast<intptr_t>(-1)); }
    // Null for an empty map.
    Position GetStartPosition() const { return m_nCount == 0 ? nullptr : BeforeStart(); }
    // Yields one entry and advances the position, to null after the last.
    void GetNext(Position& position, CTextString& key, CTextString& value) const;

private:
    static uint32_t HashKey(const char* key);
    CNode* FindNode(const char* key, uint32_t bucket) const;
    CNode* AddNode(uint32_t bucket);
    void FreeNode(CNode* node);

    CNode** m_pBuckets = nullptr;  // allocated on the first insertion
    int m_nCount = 0;
    void* m_pFreeList = nullptr;   // free nodes are raw memory linked through their first word
    CBlockChain* m_pBlocks = nullptr;
    int m_nBlockSize;
};
