#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"
#include "rules/stored_item_record.h"

// A machine starts working on a store: the host keeps it in its store cache meanwhile.
class CMessageDemandStore : public CEngineMessageOf<0x74, CEngineMessage::kRouteAllRun> {
public:
    CMessageDemandStore() = default;
    CMessageDemandStore(const CResourceName& store, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_store(store) {}
    // The store name's 8 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_store;
};

// The machine is done with the store: the host releases one use of its cached copy.
class CMessageReleaseStore : public CEngineMessageOf<0x60, CEngineMessage::kRouteAllRun> {
public:
    CMessageReleaseStore() = default;
    CMessageReleaseStore(const CResourceName& store, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_store(store) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_store;
};

// One item taken out of a store on the other machines (the sender changed its own copy).
class CMessageStoreRemoveItem : public CEngineMessageOf<0x4F, CEngineMessage::kRouteOthersRun> {
public:
    CMessageStoreRemoveItem() = default;
    CMessageStoreRemoveItem(const CResourceName& store, const CResourceName& item, uint32_t removeFlag,
                            int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_store(store), m_item(item), m_nRemoveFlag(removeFlag) {}
    // Store name (8), item name (8), remove flag (4): 20 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The host's cached copy loses the item (and its exhausted entries); a client marks its own
    // store resource outdated.
    void Run() override;

    CResourceName m_store;
    CResourceName m_item;
    // Bit 0: the entry is an unlimited one that the removal exhausts.
    uint32_t m_nRemoveFlag = 0;
};

// One item put into a store on the other machines (the sender changed its own copy).
class CMessageStoreAddItem : public CEngineMessageOf<0x4E, CEngineMessage::kRouteOthersRun> {
public:
    // Bit 1 marks the stock entry the add makes; bit 0 chooses the mark (an unlimited entry).
    static constexpr uint32_t kOptionMark = 2, kOptionMarkUnlimited = 1;

    CMessageStoreAddItem() = default;
    CMessageStoreAddItem(const CResourceName& store, const CStoredItemRecord& record, int32_t sourceId,
                         int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_store(store), m_record(record) {}
    // Store name (8), the 20-byte item record, add options (4): 32 bytes. A record whose name is
    // not a plain resource name is refused.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The host's cached copy gains the item; a client marks its own store resource outdated.
    void Run() override;

    CResourceName m_store;
    CStoredItemRecord m_record;
    uint32_t m_nAddOptions = 0;
};

// One stock entry renamed on the other machines (the sender changed its own copy): the first
// entry of the old name takes the new one and keeps its count and flags.
class CMessageStoreReplaceItem : public CEngineMessageOf<0x83, CEngineMessage::kRouteOthersRun> {
public:
    CMessageStoreReplaceItem() = default;
    CMessageStoreReplaceItem(const CResourceName& store, const CResourceName& oldItem, const CResourceName& newItem,
                             int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_store(store), m_oldItem(oldItem), m_newItem(newItem) {}
    // Store name, old item name, new item name: 24 bytes. A new name that is not a plain resource
    // name is refused.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The host's cached copy renames the entry; a client marks its own store resource outdated.
    void Run() override;

    CResourceName m_store;
    CResourceName m_oldItem;
    CResourceName m_newItem;
};

// A store's sell and buy markups, set on every machine: the host's cached copy, then the store or
// bag the store screen shows.
class CMessageSetStoreMarkups : public CEngineMessageOf<0x86, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetStoreMarkups() = default;
    CMessageSetStoreMarkups(const CResourceName& store, int32_t sellMarkup, int32_t buyMarkup, int32_t sourceId,
                            int32_t targetId);
    // Store name (8), sell markup, buy markup: 16 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // The name's bytes are kept as received (not normalised); only copies of exactly that name
    // change. Anything but 16 bytes fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    // The eight name bytes as sent.
    char m_storeName[CResourceName::kLength] = {};
    int32_t m_nSellMarkup = 0;
    int32_t m_nBuyMarkup = 0;
};
