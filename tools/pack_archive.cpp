// pack_archive FOLDER INSTALLATION ARCHIVE: packs every resource file under FOLDER (NAME.ext, a
// known extension, a name of at most eight characters) into the archive INSTALLATION/ARCHIVE and
// writes the archive index INSTALLATION/hollin.key that lists them. Files that cannot be resources
// stop the tool, so that a misnamed file never goes missing from an installation unnoticed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/types/byte_writer.h"
#include "resources/catalog/archive_index.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"

namespace fs = std::filesystem;

namespace {

// Writes under a temporary name and renames at the end, so a reader finds the old file or the
// complete new one. False means that the target was not replaced.
bool WriteWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ignored;
    // The result is not looked at here: if the folder is really missing, the open below fails and
    // the stream test catches it. A successful rename clears the code again.
    fs::create_directories(path.parent_path(), ignored);
    const fs::path temp = path.string() + ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing comes before the test because the last buffered bytes are written here, and a
    // failure at this point sets the stream's error state.
    out.close();
    if (!out) return false;
    fs::rename(temp, path, ignored);
    return !ignored;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack_archive FOLDER INSTALLATION ARCHIVE (for example data/base.bif)\n");
        return 2;
    }
    const fs::path folder = argv[1], installation = argv[2];
    const std::string archiveName = argv[3];
    if (!IsSafeRelativePath(archiveName)) {
        std::fprintf(stderr, "pack_archive: %s is not a relative archive name\n", archiveName.c_str());
        return 2;
    }
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code forms don't throw: a failed open or step sets error, which ends the loop and
    // is reported after it.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "pack_archive: can't read %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // Directory iteration has no defined order; sorting makes the same folder give the same
    // archive and index order each time.
    std::sort(files.begin(), files.end());
    CArchiveWriter archive;
    CArchiveIndex index;
    index.m_archives.push_back({0, archiveName, 1});
    for (const fs::path& file : files) {
        const std::string title = file.stem().string();
        // The extension comes with its dot, so ".wav" becomes "wav". An empty one must start at 0,
        // because substr(1) on an empty string throws.
        const std::string extension = file.extension().string().substr(file.extension().empty() ? 0 : 1);
        const int type = dimmExtensionToType(extension.c_str());
        if (type == 0 || title.empty() || title.size() > size_t(CResourceName::kLength) || !IsSafeFileName(title)) {
            // Nothing has been written yet, so a misnamed file leaves the installation as it was.
            std::fprintf(stderr, "pack_archive: %s is not a resource file (NAME.ext, at most eight characters)\n",
                         file.c_str());
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The locator that AddFile returns is what ties the index entry to these bytes.
        const uint32_t locator = archive.AddFile(bytes, uint16_t(type));
        index.m_resources.push_back({CResourceName(title.c_str()), uint16_t(type), locator});
    }
    const std::vector<uint8_t> archiveBytes = archive.Write();
    // The length is known only once the archive is laid out, so this must come before index.Write.
    index.m_archives[0].m_nFileLength = uint32_t(archiveBytes.size());
    CByteWriter key;
    index.Write(key);
    // The index is written only after the archive is in place; if the archive fails, an earlier
    // index stays untouched.
    if (!WriteWhole(installation / archiveName, archiveBytes) || !WriteWhole(installation / "hollin.key", key.Data())) {
        std::fprintf(stderr, "pack_archive: can't write into %s\n", installation.c_str());
        return 1;
    }
    std::printf("pack_archive: %zu resources into %s\n", index.m_resources.size(), (installation / archiveName).c_str());
    return 0;
}
