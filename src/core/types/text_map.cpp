/*
 * Keeps text pairs in singly linked bucket chains whose nodes are cut from chunks. Lookup,
 * GetOrAdd and RemoveKey hash the key and search that one chain. GetOrAdd makes missing nodes from
 * a free list that AddNode refills, and FreeNode puts removed ones back on it. Removing the last
 * entry runs RemoveAll, which drops table, list and chunks together.
 */
#include "core/types/text_map.h"

#include <cstring>
#include <new>

#include "core/types/block_pool.h"

CTextMap::CTextMap(int blockSize) : m_nBlockSize(blockSize > 0 ? blockSize : 1) {}

CTextMap::~CTextMap() { RemoveAll(); }

// Bytes taken as signed 8-bit values, as the engine's data was hashed.
uint32_t CTextMap::HashKey(const char* key) {
    // Unsigned, so long keys simply wrap. "ab" gives 97 * 33 + 98 = 3299 and lands in bucket 1; a
    // byte of 0xFF adds -1, not 255.
    uint32_t h = 0;
    for (const char* p = key; *p != '\0'; ++p) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h % kBucketCount;
}

CTextMap::CNode* CTextMap::FindNode(const char* key, uint32_t bucket) const {
    if (m_pBuckets == nullptr) return nullptr;
    for (CNode* node = m_pBuckets[bucket]; node != nullptr; node = node->m_pNext) {
        if (std::strcmp(node->m_key.c_str(), key) == 0) return node;
    }
    return nullptr;
}

// The node becomes the head of its chain with an empty key, which the caller must fill before the
// next search.
CTextMap::CNode* CTextMap::AddNode(uint32_t bucket) {
    static_assert(sizeof(CNode) >= sizeof(SFreeNode));
    if (m_pBuckets == nullptr) m_pBuckets = new CNode*[kBucketCount]();
    if (m_pFreeList == nullptr) {
        CBlockChain* chunk = CBlockChain::Create(m_pBlocks, static_cast<size_t>(m_nBlockSize), sizeof(CNode));
        char* base = static_cast<char*>(chunk->Data());
        // From the last to the first, so the chunk's first node is used first.
        for (int i = m_nBlockSize; i-- > 0;) {
            m_pFreeList = new (base + static_cast<size_t>(i) * sizeof(CNode)) SFreeNode{m_pFreeList};
        }
    }
    void* raw = m_pFreeList;
    // The link is read before the node is built over it in the same memory.
    m_pFreeList = static_cast<SFreeNode*>(raw)->m_pNext;
    CNode* node = new (raw) CNode{m_pBuckets[bucket], bucket, CTextString(), CTextString()};
    m_pBuckets[bucket] = node;
    ++m_nCount;
    return node;
}

void CTextMap::FreeNode(CNode* node) {
    node->~CNode();
    m_pFreeList = new (node) SFreeNode{m_pFreeList};
    // The node must already be off its chain, as RemoveAll destroys every node it still finds
    // there.
    if (--m_nCount == 0) RemoveAll();
}

bool CTextMap::Lookup(const char* key, CTextString& value) const {
    if (key == nullptr) key = "";
    CNode* node = FindNode(key, HashKey(key));
    if (node == nullptr) return false;
    value = node->m_value;
    return true;
}

CTextString& CTextMap::GetOrAdd(const char* key) {
    if (key == nullptr) key = "";
    uint32_t bucket = HashKey(key);
    CNode* node = FindNode(key, bucket);
    if (node == nullptr) {
        node = AddNode(bucket);
        node->m_key = key;
    }
    return node->m_value;
}

CTextString& CTextMap::GetOrAdd(const CTextString& key) {
    uint32_t bucket = HashKey(key.c_str());
    CNode* node = FindNode(key.c_str(), bucket);
    if (node == nullptr) {
        node = AddNode(bucket);
        node->m_key = key;
    }
    return node->m_value;
}

bool CTextMap::RemoveKey(const char* key) {
    if (m_pBuckets == nullptr) return false;
    if (key == nullptr) key = "";
    // link addresses the pointer that leads to the node, so unlinking the head needs no special
    // case.
    for (CNode** link = &m_pBuckets[HashKey(key)]; *link != nullptr; link = &(*link)->m_pNext) {
        CNode* node = *link;
        if (std::strcmp(node->m_key.c_str(), key) == 0) {
            *link = node->m_pNext;
            FreeNode(node);
            return true;
        }
    }
    return false;
}

void CTextMap::RemoveAll() {
    if (m_pBuckets != nullptr) {
        for (int b = 0; b < kBucketCount; ++b) {
            for (CNode* node = m_pBuckets[b]; node != nullptr;) {
                CNode* next = node->m_pNext;
                // Chunks go back as raw memory, so the strings must be destroyed here.
                node->~CNode();
                node = next;
            }
        }
        delete[] m_pBuckets;
        m_pBuckets = nullptr;
    }
    m_nCount = 0;
    m_pFreeList = nullptr;
    CBlockChain::FreeAll(m_pBlocks);
}

// position must not be null. The following node is found before returning, so the entry just
// yielded may be removed during the walk.
void CTextMap::GetNext(Position& position, CTextString& key, CTextString& value) const {
    CNode* node = position;
    if (node == BeforeStart()) {
        node = nullptr;
        for (int b = 0; b < kBucketCount && node == nullptr; ++b) node = m_pBuckets[b];
    }
    key = node->m_key;
    value = node->m_value;
    CNode* next = node->m_pNext;
    for (uintptr_t b = node->m_nBucket + 1; next == nullptr && b < kBucketCount; ++b) next = m_pBuckets[b];
    position = next;
}
