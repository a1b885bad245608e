// The identifier lists of the sample installation, read straight from its source folder: the fuzz
// build has no resource catalog, so this stands in for the catalog-backed loader.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "script/id_table.h"

ETableLoad CIdTable::Load(const char* name, bool buildIndex) {
    static std::map<std::string, std::string> cache;
    std::string key = name ? std::string(name).substr(0, 8) : std::string();
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto found = cache.find(key);
    if (found == cache.end()) {
        std::string text;
        // Only names that can be resource names reach the folder.
        bool plain = !key.empty();
        for (char c : key) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (FILE* f = plain ? std::fopen((std::string(SAMPLE_LISTS_DIR) + "/" + key + ".IDS").c_str(), "rb") : nullptr) {
            for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
            std::fclose(f);
        }
        found = cache.emplace(key, text).first;
    }
    ParseText(found->second, buildIndex);
    return found->second.empty() ? ETableLoad::Missing : ETableLoad::Read;
}
