// The world-map resource's layout, read into the travel map and written back; the look-ups,
// reveals, routes and additions that work on the maps alone.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/world_map/travel_map.h"
#include "platform/engine_log.h"

namespace {

// Offsets within a map entry, shared by reading, writing and AddArea. The areas have their count
// before their offset, the links the other way round.
constexpr size_t kMapAreaCount = 32;
constexpr size_t kMapAreaOffset = 36;
constexpr size_t kMapLinkOffset = 40;
constexpr size_t kMapLinkCount = 44;

template <size_t N>
void ReadRecord(CByteReader& reader, size_t offset, CTravelMapRecord<N>& record) {
    // Seeks to an absolute place, so records can be read in any order whatever was read before.
    // The caller has to ask the reader whether it failed.
    reader.Seek(offset);
    reader.Bytes(record.m_bytes.data(), N);
}

// Fails the reader at that byte of the resource.
void FailAt(CByteReader& reader, size_t offset, const char* message) {
    reader.Seek(offset);
    reader.Fail(message);
}

}  // namespace

void CTravelMap::Clear() { m_maps.clear(); }

// Everything is built in a local list and moved into m_maps only once the whole image has passed.
// A failure anywhere sets the reader's failed state, which ends the loops and leads to the single
// exit below.
bool CTravelMap::ReadImage(std::span<const uint8_t> image, std::string_view name, std::string& error) {
    CByteReader reader(image, name);
    uint32_t mapCount = 0, mapOffset = 0;
    reader.Skip(8);
    reader.U32(mapCount);
    reader.U32(mapOffset);
    std::vector<SMap> maps;
    // The table is checked before the resize, so the count from the file is not used for an
    // allocation first. The same holds for the area and link tables of each map.
    if (!reader.Failed() && reader.CheckTable(mapOffset, mapCount, kMapEntrySize, "map entries")) {
        maps.resize(mapCount);
        for (uint32_t m = 0; m < mapCount && !reader.Failed(); ++m) {
            SMap& map = maps[m];
            const size_t entryOffset = mapOffset + size_t(m) * kMapEntrySize;
            ReadRecord(reader, entryOffset, map.m_entry);
            const uint32_t areaCount = map.m_entry.U32(kMapAreaCount), areaOffset = map.m_entry.U32(kMapAreaOffset);
            const uint32_t linkOffset = map.m_entry.U32(kMapLinkOffset), linkCount = map.m_entry.U32(kMapLinkCount);
            // Leaving the loop is enough here: the reader has failed in either case, and the exit
            // below reports it.
            if (reader.Failed() || !reader.CheckTable(areaOffset, areaCount, kAreaEntrySize, "area entries") ||
                !reader.CheckTable(linkOffset, linkCount, kLinkEntrySize, "link entries"))
                break;
            map.m_areas.resize(areaCount);
            map.m_links.resize(linkCount);
            for (uint32_t a = 0; a < areaCount && !reader.Failed(); ++a) {
                const size_t at = areaOffset + size_t(a) * kAreaEntrySize;
                ReadRecord(reader, at, map.m_areas[a]);
                // The sum is taken in 64 bits: a start of 0xFFFFFFFF with a count of 2 would wrap
                // to 1 in 32 bits and pass. A sum equal to linkCount is allowed, since an empty
                // group may start right behind the last link. The error points at the group's own
                // pair in the area record.
                for (int g = 0; g < kGroupCount && !reader.Failed(); ++g)
                    if (uint64_t(map.m_areas[a].GroupStart(g)) + map.m_areas[a].GroupCount(g) > linkCount)
                        FailAt(reader, at + 80 + 8 * size_t(g), "link group past the map's links");
            }
            for (uint32_t l = 0; l < linkCount && !reader.Failed(); ++l) {
                const size_t at = linkOffset + size_t(l) * kLinkEntrySize;
                ReadRecord(reader, at, map.m_links[l]);
                // A destination is an index into the areas of the same map, so it is compared with
                // that map's count alone.
                if (!reader.Failed() && map.m_links[l].Destination() >= areaCount)
                    FailAt(reader, at, "link destination past the map's areas");
            }
        }
    }
    if (reader.Failed()) {
        error = reader.Error();
        // The maps held before the call are dropped as well, so a failed read never leaves old
        // maps in place.
        Clear();
        return false;
    }
    m_maps = std::move(maps);
    return true;
}

// Lays the image out as header, all map entries, all areas of all maps, then all links of all
// maps. Offsets are worked out from the sizes of the lists, so the lists alone decide what is
// written.
std::vector<uint8_t> CTravelMap::WriteImage() const {
    size_t size = kHeaderSize + kMapEntrySize * m_maps.size();
    for (const SMap& map : m_maps) size += kAreaEntrySize * map.m_areas.size() + kLinkEntrySize * map.m_links.size();
    CByteWriter w;
    w.Bytes("WMAPV1.0", 8);
    w.U32(uint32_t(m_maps.size()));
    w.U32(uint32_t(kHeaderSize));
    // One map with 2 areas and 3 links puts its areas at 16 + 184 = 200 and its links at 200 + 480
    // = 680, and the image ends at 680 + 648 = 1328.
    size_t areaOffset = kHeaderSize + kMapEntrySize * m_maps.size();
    size_t linkOffset = areaOffset;
    for (const SMap& map : m_maps) linkOffset += kAreaEntrySize * map.m_areas.size();
    for (const SMap& map : m_maps) {
        // A copy is adjusted, so the counts and offsets in m_entry stay as they were and whatever
        // they say has no effect on the image.
        SMapEntry entry = map.m_entry;
        entry.SetU32(kMapAreaCount, uint32_t(map.m_areas.size()));
        entry.SetU32(kMapAreaOffset, uint32_t(areaOffset));
        entry.SetU32(kMapLinkOffset, uint32_t(linkOffset));
        entry.SetU32(kMapLinkCount, uint32_t(map.m_links.size()));
        w.Bytes(entry.m_bytes.data(), kMapEntrySize);
        // Both offsets move past this map's blocks, ready for the next entry.
        areaOffset += kAreaEntrySize * map.m_areas.size();
        linkOffset += kLinkEntrySize * map.m_links.size();
    }
    // Areas and links are written in the same map order as the entries; another order would make
    // the offsets above point at the wrong blocks.
    for (const SMap& map : m_maps)
        for (const SArea& area : map.m_areas) w.Bytes(area.m_bytes.data(), kAreaEntrySize);
    for (const SMap& map : m_maps)
        for (const SLink& link : map.m_links) w.Bytes(link.m_bytes.data(), kLinkEntrySize);
    std::vector<uint8_t> image = w.Take();
    image.resize(size);
    return image;
}

// A map number out of range counts as a map with no areas, so loops up to this count simply do not
// run.
int CTravelMap::GetAreaCount(int map) const {
    return map >= 0 && size_t(map) < m_maps.size() ? int(m_maps[size_t(map)].m_areas.size()) : 0;
}

const CTravelMap::SMapEntry* CTravelMap::GetMapEntry(int map) const {
    return map >= 0 && size_t(map) < m_maps.size() ? &m_maps[size_t(map)].m_entry : nullptr;
}

CTravelMap::SArea* CTravelMap::GetAreaEntry(int map, int area) {
    // as_const picks the const overload; without it the method would call itself. Casting the
    // const away is allowed because this object is not const here.
    return const_cast<SArea*>(std::as_const(*this).GetAreaEntry(map, area));
}

// The pointer leads into the vector and lasts only until the areas change, as when AddArea appends
// one or the map is read again.
const CTravelMap::SArea* CTravelMap::GetAreaEntry(int map, int area) const {
    if (map < 0 || size_t(map) >= m_maps.size()) return nullptr;
    const std::vector<SArea>& areas = m_maps[size_t(map)].m_areas;
    return area >= 0 && size_t(area) < areas.size() ? &areas[size_t(area)] : nullptr;
}

CTravelMap::SLink* CTravelMap::GetLinkEntry(int map, int link) {
    return const_cast<SLink*>(std::as_const(*this).GetLinkEntry(map, link));
}

// As with areas, the pointer does not outlive a change of the list: AddArea inserts links in the
// middle.
const CTravelMap::SLink* CTravelMap::GetLinkEntry(int map, int link) const {
    if (map < 0 || size_t(map) >= m_maps.size()) return nullptr;
    const std::vector<SLink>& links = m_maps[size_t(map)].m_links;
    return link >= 0 && size_t(link) < links.size() ? &links[size_t(link)] : nullptr;
}

// Compares first names only, whereas FindArea accepts the second name too outside mode 3.
int CTravelMap::FindAreaIndex(int map, const CResourceName& area) const {
    if (map < 0 || size_t(map) >= m_maps.size() || !area.IsSet()) return -1;
    const std::vector<SArea>& areas = m_maps[size_t(map)].m_areas;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].GetName() == area) return int(i);
    return -1;
}

bool CTravelMap::SetAreaRevealed(int map, const CResourceName& area, bool on) {
    const int index = FindAreaIndex(map, area);
    if (index < 0) return false;
    SArea& entry = m_maps[size_t(map)].m_areas[size_t(index)];
    const uint32_t bits = kAreaVisible | kAreaRevealable;
    // Travel and entered flags are kept either way: switching off turns 0xF into 0xC, and
    // switching on again brings back 0xF.
    entry.SetFlags(on ? entry.Flags() | bits : entry.Flags() & ~bits);
    return true;
}

bool CTravelMap::MarkAreaEntered(int map, const CResourceName& area) {
    const int index = FindAreaIndex(map, area);
    if (index < 0) return false;
    SArea& entry = m_maps[size_t(map)].m_areas[size_t(index)];
    // The revealable flag is not set here, so an area entered without it keeps it clear.
    entry.SetFlags(entry.Flags() | kAreaVisible | kAreaTravel | kAreaEntered);
    return true;
}

// Follows the links of one group from the named area and opens their destinations, one step deep
// only.
void CTravelMap::RevealLinkedAreas(int map, const CResourceName& area, EGroup group) {
    const int index = FindAreaIndex(map, area);
    if (index < 0) return;
    SMap& m = m_maps[size_t(map)];
    const SArea& from = m.m_areas[size_t(index)];
    for (uint32_t i = 0; i < from.GroupCount(group); ++i) {
        const uint32_t link = from.GroupStart(group) + i;
        // Indexes are tested again although ReadImage checks them, because m_maps can be changed
        // directly after a read.
        if (link >= m.m_links.size() || m.m_links[link].Destination() >= m.m_areas.size()) continue;
        SArea& to = m.m_areas[m.m_links[link].Destination()];
        // Flags 0x2 become 0x7. An area at 0xA has been entered already and stays as it is.
        if ((to.Flags() & kAreaRevealable) != 0 && (to.Flags() & kAreaEntered) == 0)
            to.SetFlags(to.Flags() | kAreaVisible | kAreaTravel);
    }
}

std::vector<int> CTravelMap::GetAreaLinkList(int map, int area) const {
    std::vector<int> list;
    const SArea* entry = GetAreaEntry(map, area);
    if (entry == nullptr) return list;
    const size_t links = m_maps[size_t(map)].m_links.size();
    // The order is not that of the group numbers. It matters, because FindLinkTo returns the first
    // match in this list and FindRoute visits links in the same order.
    for (const int group : {kGroupA, kGroupC, kGroupB, kGroupD})
        for (uint32_t i = 0; i < entry->GroupCount(group); ++i)
            if (uint64_t(entry->GroupStart(group)) + i < links) list.push_back(int(entry->GroupStart(group) + i));
    return list;
}

// A link record names its destination but not the area it leaves from, so the owner is found by
// searching each area's groups.
int CTravelMap::FindAreaOfLink(int map, int link) const {
    for (int area = 0; area < GetAreaCount(map); ++area) {
        const std::vector<int> list = GetAreaLinkList(map, area);
        if (std::find(list.begin(), list.end(), link) != list.end()) return area;
    }
    return -1;
}

int CTravelMap::FindLinkTo(int map, int from, int to) const {
    // The list holds only indexes within the map's links, so they can be used without another
    // check. The comparison is made in 64 bits, where a large unsigned destination cannot turn
    // into a negative area number.
    for (const int link : GetAreaLinkList(map, from))
        if (int64_t(m_maps[size_t(map)].m_links[size_t(link)].Destination()) == to) return link;
    return -1;
}

// A shortest-path search in Dijkstra's manner: the nearest queued area is settled, its links may
// shorten the way to its neighbours, and this repeats until the destination is settled. Travel
// times are unsigned, so a settled distance can no longer shrink.
std::optional<std::vector<int>> CTravelMap::FindRoute(int map, int from, int to) const {
    const int count = GetAreaCount(map);
    if (from < 0 || to < 0 || from >= count || to >= count) return std::nullopt;
    if (from == to) return std::vector<int>();
    const SMap& m = m_maps[size_t(map)];
    // Sums of 32-bit travel times are kept in 64 bits, so a long route never wraps into a short one.
    constexpr uint64_t kFar = std::numeric_limits<uint64_t>::max();
    enum EState : uint8_t { kUnvisited, kQueued, kDone };
    std::vector<uint64_t> distance(size_t(count), kFar);
    std::vector<int> predecessor(size_t(count), -1);
    std::vector<EState> state(size_t(count), kUnvisited);
    std::vector<int> queue;  // in the order the areas were queued
    int current = from;
    distance[size_t(from)] = 0;
    state[size_t(from)] = kDone;
    while (current != to) {
        for (const int link : GetAreaLinkList(map, current)) {
            const uint32_t next = m.m_links[size_t(link)].Destination();
            if (next >= uint32_t(count) || state[next] == kDone) continue;
            const uint32_t flags = m.m_areas[next].Flags();
            // An area must be both visible and open to travel to be passed through or reached. The
            // starting area is not tested.
            if ((flags & (kAreaVisible | kAreaTravel)) != (kAreaVisible | kAreaTravel)) continue;
            const uint64_t reached = distance[size_t(current)] + m.m_links[size_t(link)].TravelTime();
            // An area enters the queue once, on first sight; later visits only lower its distance
            // and replace its predecessor when the new way is strictly shorter.
            if (state[next] == kUnvisited) queue.push_back(int(next));
            else if (reached >= distance[next]) continue;
            state[next] = kQueued;
            distance[next] = reached;
            predecessor[next] = current;
        }
        // Nothing is left to settle and the destination was not reached, so there is no route.
        if (queue.empty()) return std::nullopt;
        size_t best = 0;
        // Equal distances go to the area queued last: with 8, 5, 5 in the queue the third is
        // taken. Changing the comparison would change which of two equally long routes is chosen.
        for (size_t i = 1; i < queue.size(); ++i)
            if (distance[size_t(queue[i])] <= distance[size_t(queue[best])]) best = i;
        current = queue[best];
        queue.erase(queue.begin() + std::ptrdiff_t(best));
        state[size_t(current)] = kDone;
    }
    std::vector<int> route;
    // The predecessors lead backwards from the destination, so a journey from 0 over 2 to 3
    // collects the link into 3 first and the link into 2 second. The reversal puts them in
    // travelling order.
    for (int area = to; area != from; area = predecessor[size_t(area)])
        route.push_back(FindLinkTo(map, predecessor[size_t(area)], area));
    std::reverse(route.begin(), route.end());
    return route;
}

void CTravelMap::SetEncounterProbability(const CResourceName& from, const CResourceName& to, uint32_t value) {
    // Both areas are looked up by first name on map 0; if either is missing, nothing changes.
    const int source = FindAreaIndex(0, from), target = FindAreaIndex(0, to);
    if (source < 0 || target < 0) return;
    for (const int link : GetAreaLinkList(0, source)) {
        SLink& entry = m_maps[0].m_links[size_t(link)];
        if (int64_t(entry.Destination()) == target && entry.Encounter(0).IsSet()) entry.SetU32(84, value);
    }
}

// The new area goes at the end of the list, its own links go behind those of the last area, and
// each extra link is put into a group of an existing area. All refusals come before the first
// change, so a false result leaves the map untouched.
bool CTravelMap::AddArea(int map, const SArea& entry, std::span<const SLink> links, std::span<const SLink> extraLinks,
                         int extraCount) {
    if (map < 0 || size_t(map) >= m_maps.size()) return false;
    SMap& m = m_maps[size_t(map)];
    for (const SArea& area : m.m_areas)
        if (area.X() == entry.X() && area.Y() == entry.Y()) return false;
    // The index the new area will have once it is appended.
    const uint32_t k = uint32_t(m.m_areas.size());
    // A map without areas has no area k - 1: the links start at its first.
    uint32_t start = 0;
    // Group B comes last in the stored order A, D, C, B, so its end is the end of the last area's
    // links: a start of 10 and a count of 2 give 12.
    if (k > 0) start = m.m_areas[k - 1].GroupStart(kGroupB) + m.m_areas[k - 1].GroupCount(kGroupB);
    // Keeps the insertion point within the list, as an iterator past its end would be invalid.
    start = std::min<uint32_t>(start, uint32_t(m.m_links.size()));
    // Added in 64 bits, so large counts cannot wrap round to the number of links given.
    uint64_t total = 0;
    for (int group = 0; group < kGroupCount; ++group) total += entry.GroupCount(group);
    // The area's own links must all be given and lead to areas of the map (itself included).
    bool linksFit = total == links.size();
    for (const SLink& link : links) linksFit = linksFit && link.Destination() <= k;
    if (!linksFit) {
        EngineLog("world map %s: the added area %s is left out: its links do not fit its groups or the map",
                  m_resName.GetText().c_str(), entry.GetName().GetText().c_str());
        return false;
    }
    SArea area = entry;
    uint64_t given = 0;
    // Shares the block out in stored order. With start 12 and counts A 2, D 1, C 0, B 3, the
    // groups start at 12, 14, 15 and 15, and the block ends at 18.
    for (const int group : {kGroupA, kGroupD, kGroupC, kGroupB}) {
        area.SetGroup(group, uint32_t(start + given), entry.GroupCount(group));
        given += entry.GroupCount(group);
    }
    // Existing groups are not moved, which relies on no area having links behind the last area's
    // group B.
    m.m_links.insert(m.m_links.begin() + std::ptrdiff_t(start), links.begin(), links.end());
    m.m_areas.push_back(area);

    // A negative count means no extra links, and a count above the number supplied is cut to it.
    const size_t extras = std::min<size_t>(size_t(std::max(extraCount, 0)), extraLinks.size());
    for (size_t i = 0; i < extras; ++i) {
        SLink link = extraLinks[i];
        const uint8_t digit = link.m_bytes[SLink::kEncounterOffset + 32];
        // Until it is placed, an extra link carries in its destination field the area it shall
        // leave from. The real destination, the new area, is filled in below.
        const uint32_t owner = link.Destination();
        // The owner must be an area that stood on the map before; the new one at index k is
        // refused.
        if (digit < '0' || digit > '3' || owner >= k) {
            EngineLog("world map %s: extra link %zu of the added area is left out (group digit %u, area %u)",
                      m_resName.GetText().c_str(), i, unsigned(digit), unsigned(owner));
            continue;
        }
        // Digits "0" to "3" name groups A, D, C and B, the order of an added area's links.
        static constexpr EGroup kByDigit[] = {kGroupA, kGroupD, kGroupC, kGroupB};
        SArea& to = m.m_areas[owner];
        // Read before the groups are shifted. The link is placed at the front of its group.
        const uint32_t at = to.GroupStart(kByDigit[digit - '0']);
        bool after = false;
        // The chosen group grows by one, and the groups stored behind it start one later. With
        // digit "2" group C gains a link and B moves, while A and D stay.
        for (const EGroup group : kByDigit) {
            if (group == kByDigit[digit - '0']) {
                to.SetGroup(group, to.GroupStart(group), to.GroupCount(group) + 1);
                after = true;
            } else if (after) {
                to.SetGroup(group, to.GroupStart(group) + 1, to.GroupCount(group));
            }
        }
        // Every area behind the owner, the new one included, has its links further on in the list,
        // so all its groups move by one. This depends on links being stored in the order of their
        // areas.
        for (size_t later = owner + 1; later < m.m_areas.size(); ++later)
            for (int group = 0; group < kGroupCount; ++group)
                m.m_areas[later].SetGroup(group, m.m_areas[later].GroupStart(group) + 1,
                                          m.m_areas[later].GroupCount(group));
        // The digit was only an instruction; left in place it would be read as the link's fifth
        // encounter name.
        link.m_bytes[SLink::kEncounterOffset + 32] = 0;
        link.SetDestination(k);
        m.m_links.insert(m.m_links.begin() + std::ptrdiff_t(std::min<size_t>(at, m.m_links.size())), link);
    }
    // Brings the entry's own fields in line with the lists. The link table lies one area record
    // further on, hence the added 240 bytes.
    m.m_entry.SetU32(kMapAreaCount, uint32_t(m.m_areas.size()));
    m.m_entry.SetU32(kMapLinkOffset, m.m_entry.U32(kMapLinkOffset) + uint32_t(kAreaEntrySize));
    m.m_entry.SetU32(kMapLinkCount, uint32_t(m.m_links.size()));
    return true;
}
