// compile_sample_scripts INSTALLATION SOURCES [EXTENSION]: compiles every script source
// SOURCES/NAME.baf with the engine's own compiler, over the catalog of INSTALLATION (so the
// identifier lists are the ones the engine reads there), and writes each as the compiled script
// INSTALLATION/override/NAME.bcs, or NAME.EXTENSION ("bs" for the party's AI scripts).
// Any compile message stops the tool with the messages shown, so a broken script never ships.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "writers/compiled_script_writer.h"

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWhole(const fs::path& path, const std::string& bytes) {
    const fs::path temp = path.string() + ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) return false;
    std::error_code failed;
    fs::rename(temp, path, failed);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s INSTALLATION SOURCES [EXTENSION]\n", argv[0]);
        return 2;
    }
    const std::string extension = argc == 4 ? argv[3] : "bcs";
    if (extension != "bcs" && extension != "bs") {
        std::fprintf(stderr, "%s: %s: the compiled scripts are .bcs or .bs\n", argv[0], extension.c_str());
        return 2;
    }
    const fs::path installation = fs::absolute(argv[1]);
    const fs::path sources = fs::absolute(argv[2]);
    std::vector<fs::path> files;
    std::error_code listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources, listing))
        if (entry.is_regular_file() && entry.path().extension() == ".baf") files.push_back(entry.path());
    if (listing) {
        std::fprintf(stderr, "%s: cannot list %s\n", argv[0], sources.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    // The catalog makes the user folder under the home folder: a throw-away one, so that building
    // never touches the builder's own documents.
    char home[] = "/tmp/velmora-scripts-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("HOME", home, 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    if (chdir(installation.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s\n", argv[0], installation.c_str());
        return 1;
    }
    lua_State* L = CreateScriptState();
    dimmInitRoots();
    dimmInit();

    int status = 0;
    for (const fs::path& file : files) {
        const std::string title = file.stem().string();
        std::string source, compiled;
        if (title.empty() || title.size() > 8 || !ReadWhole(file, source)) {
            std::fprintf(stderr, "%s: %s: not a readable script source with a name of 1 to 8 characters\n", argv[0],
                         file.c_str());
            status = 1;
            continue;
        }
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        if (!compiler.m_errors.IsEmpty()) {
            std::fprintf(stderr, "%s: %s:\n%s", argv[0], file.c_str(), compiler.m_errors.c_str());
            status = 1;
            continue;
        }
        compiler.m_script->m_resourceName = CResourceName(title.c_str());
        const fs::path output = installation / "override" / (title + "." + extension);
        if (!WriteCompiledScript(*compiler.m_script, compiled) || !WriteWhole(output, compiled)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output.c_str());
            status = 1;
        }
    }
    dimmShutdown();
    lua_close(L);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
