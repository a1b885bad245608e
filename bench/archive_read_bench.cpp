// Reads every entry of a generated archive set of about 500 MB through the catalog (mapped lazily,
// one entry at a time, released after use) and compares the throughput with cat of the same
// archives, both over a warm cache, in one run. Also prints the peak memory the catalog's pass
// added, against the largest entry. Run it from an optimised build:
//   cmake --build build/bench --target bench_archive_read && build/bench/bench/bench_archive_read [MB]
#include <SDL_log.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "core/settings/script_state.h"
#include "resources/catalog/archive_index.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"

namespace {

// Shared by Generate, which splits the requested megabytes by it, and by main, which passes it to
// CatalogSeconds as the number of archives to walk.
constexpr int kArchives = 5;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process's peak resident memory so far, in bytes.
size_t PeakResident() {
    // The kernel reports the line as a label, blanks and a count in kB. The offset of 6 skips
    // "VmHWM:", strtoull skips the blanks, and the factor 1024 turns the count into bytes.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return size_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    // Without the file or the line the answer is 0, so a caller sees no memory rather than an
    // error.
    return 0;
}

size_t Resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
}

// Archives written entry by entry (the writer's layout: header, tables, then the data), so that
// generating them never holds more than one entry in memory.
struct SGenerated {
    // Counts entry data alone; headers and tables are left out, just as CatalogSeconds counts what
    // it reads.
    uint64_t totalBytes = 0;
    uint64_t largestEntry = 0;
    int entries = 0;
};

// Draws an archive's sizes first, because the table stands before the data and needs each entry's
// offset. The data then follows in the same order, and the key file comes last, once both of the
// index's lists are complete.
SGenerated Generate(const std::string& root, uint64_t megabytes) {
    SGenerated g;
    CArchiveIndex index;
    // With 500 MB and five archives this is 104,857,600 bytes for each.
    const uint64_t perArchive = megabytes * 1024 * 1024 / kArchives;
    // A fixed seed makes repeated runs draw the same sizes.
    EngineSeed(3);
    // One block of 1 MB serves as the content of all entries, so memory stays flat however large
    // an entry is.
    std::vector<uint8_t> chunk(1 << 20);
    for (uint8_t& b : chunk) b = uint8_t(EngineRand());
    for (int a = 0; a < kArchives; ++a) {
        // Entry sizes from 4 KB to 8 MB, as the game's resources range.
        std::vector<uint32_t> sizes;
        uint64_t sum = 0;
        // The entry that reaches the share is kept whole, so an archive can overshoot it. The cap
        // on the count can end an archive early when a large total is asked for.
        while (sum < perArchive && sizes.size() < 16000) {
            const int r = EngineRand() % 100;
            // Of 100 draws, 60 give 4,096 to 64,095 bytes, the next 35 start at 64 KB and grow in
            // steps of 16, and the last 5 start at 1 MB and grow in steps of 220.
            uint32_t size = r < 60 ? 4096u + uint32_t(EngineRand() % 60000)
                                   : r < 95 ? 65536u + uint32_t(EngineRand()) * 16u : 1048576u + uint32_t(EngineRand()) * 220u;
            sizes.push_back(size);
            sum += size;
        }
        const std::string name = "data/set" + std::to_string(a) + ".bif";
        // Pushed in loop order, so the archive's position in this list equals the number a that
        // its locators carry below.
        index.m_archives.push_back({0, name, 1});
        std::filesystem::create_directories(root + "/data");
        std::ofstream out(root + "/" + name, std::ios::binary);
        CByteWriter head;
        // The signature and three 32-bit fields make 8 + 12 = 20 bytes. The third field sends the
        // reader to kHeaderSize for the table, so that constant has to agree with what is written
        // here.
        head.Bytes("BIFFV1  ", 8);
        head.U32(uint32_t(sizes.size()));
        head.U32(0);
        head.U32(CArchiveTables::kHeaderSize);
        // The data begins right behind the table. Each row below is 4 + 4 + 4 + 2 + 2 = 16 bytes,
        // which kFileEntrySize must match or the offsets miss their entries.
        uint64_t offset = CArchiveTables::kHeaderSize + sizes.size() * CArchiveTables::kFileEntrySize;
        for (size_t i = 0; i < sizes.size(); ++i) {
            head.U32(MakeLocator(0, 0, uint32_t(i)));
            head.U32(uint32_t(offset));
            head.U32(sizes[i]);
            head.U16(1012);
            head.U16(0);
            offset += sizes[i];
            char text[32];
            // Entry 42 of archive 3 becomes S3E00042. CatalogSeconds rebuilds the same text from
            // its two counters, so both formats must change together.
            std::snprintf(text, sizeof text, "S%dE%05zu", a, i);
            // The key's locator carries the archive number, while the one in the archive's own
            // table has zero there; the entry index is the same in both.
            index.m_resources.push_back({CResourceName(text), 1012, MakeLocator(uint32_t(a), 0, uint32_t(i))});
            g.largestEntry = std::max<uint64_t>(g.largestEntry, sizes[i]);
        }
        out.write(reinterpret_cast<const char*>(head.Data().data()), std::streamsize(head.Size()));
        for (uint32_t size : sizes) {
            // An entry of 2.5 MB goes out as 1 MB, 1 MB and 0.5 MB, each piece taken from the
            // start of the block.
            for (uint32_t done = 0; done < size;) {
                const uint32_t n = std::min<uint32_t>(size - done, uint32_t(chunk.size()));
                out.write(reinterpret_cast<const char*>(chunk.data()), n);
                done += n;
            }
        }
        g.totalBytes += sum;
        g.entries += int(sizes.size());
    }
    CByteWriter key;
    index.Write(key);
    // The temporary stream is closed at the end of the statement, so the key is complete on disk
    // before main loads it.
    std::ofstream(root + "/hollin.key", std::ios::binary)
        .write(reinterpret_cast<const char*>(key.Data().data()), std::streamsize(key.Size()));
    return g;
}

double CatSeconds(const std::string& root) {
    // The quotes end before the wildcard, so the shell still expands it. The measured time
    // includes starting the shell and cat.
    const std::string command = "cat '" + root + "'/data/*.bif > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Every entry demanded, every byte read, then released.
double CatalogSeconds(int archives, uint64_t& bytes) {
    bytes = 0;
    uint64_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int a = 0; a < archives; ++a) {
        for (int i = 0;; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "S%dE%05d", a, i);
            CResource* r = dimmFindResource(CResourceName(text), 1012, false);
            if (!r) break;
            const uint8_t* data = dimmLoadRaw(r);
            if (!data) {
                std::fprintf(stderr, "%s did not load\n", text);
                // An entry that fails to load is left out of the byte count, and the walk goes on
                // with the next number.
                continue;
            }
            // The sum takes whole 8-byte words: of 4,100 bytes it adds 512 words, and the last 4
            // bytes count towards the size alone.
            const size_t words = size_t(r->m_nSize) / 8;
            uint64_t sum = 0;
            for (size_t w = 0; w < words; ++w) {
                uint64_t v;
                // Copying the word keeps the read valid at any address, since entry sizes, and so
                // offsets, need not be multiples of 8.
                std::memcpy(&v, data + w * 8, 8);
                sum += v;
            }
            checksum += sum;
            bytes += uint64_t(r->m_nSize);
            // Released before the next entry is asked for; the peak memory figure in main rests on
            // this.
            dimmReleaseData(r);
        }
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    // Makes the sum matter to the program's output, so the compiler cannot drop the reading loop.
    if (checksum == 42) std::printf(" ");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
    SDL_LogSetOutputFunction(NoLog, nullptr);
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/archive-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("HOME", root.c_str(), 1);
    std::printf("generating %llu MB of archives in %s\n", (unsigned long long)megabytes, root.c_str());
    const SGenerated g = Generate(root, megabytes);
    if (chdir(root.c_str()) != 0) return 1;
    CreateScriptState();
    dimmInitRoots();
    dimmLoadKeyFile("install:/hollin.key");
    std::printf("%d entries, %.1f MB, largest entry %.1f MB\n", g.entries, double(g.totalBytes) / 1048576.0,
                double(g.largestEntry) / 1048576.0);

    CatSeconds(root);  // warms the cache
    // Start values far above any real pass, so the first measurement replaces them.
    double cat = 1e9, catalog = 1e9;
    uint64_t bytes = 0;
    // Taken after the key is loaded, so the catalog's index belongs to the baseline and not to the
    // added memory.
    const size_t residentBefore = Resident();
    const size_t peakBefore = PeakResident();
    // The two take turns, so a slow spell of the machine touches both, and the best of three
    // counts.
    for (int run = 0; run < 3; ++run) {
        cat = std::min(cat, CatSeconds(root));
        catalog = std::min(catalog, CatalogSeconds(kArchives, bytes));
    }
    const size_t peakAfter = PeakResident();
    const double mb = double(bytes) / 1048576.0;
    std::printf("cat:     %7.1f MB/s\n", mb / cat);
    // Both rates share the same byte count, so the times alone give the ratio: 0.4 s for cat and
    // 0.5 s for the catalog print 0.80.
    std::printf("catalog: %7.1f MB/s  (%.2f of cat's throughput; aim: at least 0.5)\n", mb / catalog, cat / catalog);
    // The generation's own peak may hide the pass's: then the pass added at most that much.
    const double added = double(peakAfter > residentBefore ? peakAfter - residentBefore : 0);
    std::printf("peak memory over the passes: %.1f MB above the %.1f MB resident before (largest entry %.1f MB)%s\n",
                added / 1048576.0, double(residentBefore) / 1048576.0, double(g.largestEntry) / 1048576.0,
                peakAfter == peakBefore ? " -- below the earlier peak" : "");
    dimmShutdown();
    // Leaves the temporary directory before it is deleted.
    if (chdir("/") != 0) return 1;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
