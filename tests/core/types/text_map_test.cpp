/*
 * Checks a map from text to text that keeps its entries in 17 hash buckets. The tests compute the
 * bucket of a key on their own and pick keys that fall where they need them, so that the order of
 * a walk shows where the map has put each entry. Lookups are case-sensitive, and values share
 * their buffers with the strings they are copied to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/types/text_map.h"

namespace {

// The map's hash, written out independently: bytes as signed 8-bit values unless told otherwise.
uint32_t Bucket(const std::string& key, bool signedBytes = true) {
    uint32_t h = 0;
    for (char c : key) {
        // The step through signed char fixes the result on platforms where plain char is unsigned.
        // 0xE9 becomes -23, which the wrapping 32-bit sum then takes as a subtraction.
        uint32_t byte = signedBytes ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)))
                                    : static_cast<uint32_t>(static_cast<unsigned char>(c));
        h = h * 33u + byte;
    }
    return h % 17u;
}

// A key "k<n>" that falls into the bucket, other than the ones to skip.
std::string KeyInBucket(uint32_t bucket, const std::vector<std::string>& skip = {}) {
    // There is no upper bound: the loop ends once a key hits the bucket, so the bucket must be
    // below 17.
    for (int n = 0;; ++n) {
        std::string key = "k" + std::to_string(n);
        if (Bucket(key) != bucket) continue;
        bool taken = false;
        for (const std::string& s : skip) taken = taken || s == key;
        if (!taken) return key;
    }
}

std::vector<std::string> WalkKeys(const CTextMap& map) {
    std::vector<std::string> keys;
    CTextString key;
    CTextString value;
    for (CTextMap::Position pos = map.GetStartPosition(); pos != nullptr;) {
        // GetNext fills in key and value and moves pos on, to null after the last entry.
        map.GetNext(pos, key, value);
        keys.emplace_back(key.c_str());
    }
    return keys;
}

TEST(TextMap, LookupGetOrAddAndRemoveKey) {
    CTextMap map;
    CTextString value;
    EXPECT_FALSE(map.Lookup("missing", value));
    EXPECT_FALSE(map.RemoveKey("missing"));

    // The reference points at the value inside the map, so assigning to it stores the text. It
    // stays valid while another key is added, as the address check below shows.
    CTextString& added = map.GetOrAdd("Key");
    EXPECT_TRUE(added.IsEmpty());
    added = "value one";
    map.GetOrAdd(CTextString("key")) = "lower case";
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(&map.GetOrAdd("Key"), &added);  // an existing key is not added again
    EXPECT_EQ(map.GetCount(), 2);

    ASSERT_TRUE(map.Lookup("Key", value));
    EXPECT_EQ(value, "value one");
    EXPECT_EQ(value.GetRefCount(), 2);  // shared with the map's value
    ASSERT_TRUE(map.Lookup("key", value));
    EXPECT_EQ(value, "lower case");
    EXPECT_FALSE(map.Lookup("KEY", value));

    EXPECT_TRUE(map.RemoveKey("Key"));
    // A failed lookup does not end the use of value; the next successful one fills it again.
    EXPECT_FALSE(map.Lookup("Key", value));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_TRUE(map.RemoveKey("key"));  // the last key: the map empties itself
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map.GetOrAdd("again") = "works";
    ASSERT_TRUE(map.Lookup("again", value));
    EXPECT_EQ(value, "works");
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(TextMap, WalksBucketsInAscendingOrderLaterInsertionsFirst) {
    CTextMap map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    std::string k1 = KeyInBucket(3);
    std::string k2 = KeyInBucket(3, {k1});
    std::string low = KeyInBucket(0);
    std::string high = KeyInBucket(16);
    // The keys go in as bucket 16, 3, 3 and 0. The walk goes by bucket, and within bucket 3 the
    // later key k2 comes before k1.
    for (const std::string& key : {high, k1, k2, low}) map.GetOrAdd(key.c_str()) = ("v" + key).c_str();
    // The start of a non-empty map is a fixed marker and no real entry; the first GetNext looks
    // for the first filled bucket.
    EXPECT_EQ(map.GetStartPosition(), CTextMap::BeforeStart());
    EXPECT_EQ(WalkKeys(map), (std::vector<std::string>{low, k2, k1, high}));

    CTextString key;
    CTextString value;
    CTextMap::Position pos = map.GetStartPosition();
    map.GetNext(pos, key, value);
    EXPECT_EQ(value, ("v" + low).c_str());
}

TEST(TextMap, BytesAbove127HashSignExtended) {
    const std::string accented = "a\xE9";  // 97 x 33 - 23
    // 97 x 33 - 23 = 3178, which leaves 16 when divided by 17. With 233 for the byte it would be
    // 3434, which leaves 0.
    ASSERT_EQ(Bucket(accented), 16u);
    ASSERT_EQ(Bucket(accented, false), 0u);  // where an unsigned byte would put it
    // Bucket 8 lies between the two candidates, so the walk order tells which way the map hashed
    // the accented key.
    std::string middle = KeyInBucket(8);
    CTextMap map;
    map.GetOrAdd(accented.c_str()) = "e acute";
    map.GetOrAdd(middle.c_str()) = "middle";
    EXPECT_EQ(WalkKeys(map), (std::vector<std::string>{middle, accented}));
}

}  // namespace
