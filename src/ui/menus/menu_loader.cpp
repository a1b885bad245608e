/*
 * Loads the menu text into the menu table and, in debug mode, writes the items' current areas back
 * into that text. UILoadMenus must run first: it remembers the resource and the parsed text in
 * State(), and the reload and the write-back do nothing without them. Items and menus point into a
 * text held by Store() and record their place in it as offset and length. The write-back splices
 * new numbers in at those places, then moves the records over to the new text so that a later
 * write-back can start from it.
 */
#include "ui/menus/menu_loader.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/options_store.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/objects/resource_types.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// What a reload or a write-back needs from the last load; both pointers stay null until a load
// gets as far as parsing.
struct LoaderState {
    CResource* m_pResource = nullptr;
    // The text the menus were read from, kept by the store.
    const std::string* m_pText = nullptr;
    int32_t m_nTextLength = 0;
    std::string m_error;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

// Texts, token records and columns live as long as the program: reloaded menus leave the old
// items alive, and their chunk names must stay unique.
UIMenuTextStore& Store() {
    static UIMenuTextStore store;
    return store;
}

// Case counts, and a null prefix is treated as empty, which matches every text.
bool StartsWith(const CTextString& text, const char* prefix) {
    return std::strncmp(text.c_str(), prefix != nullptr ? prefix : "", std::strlen(prefix != nullptr ? prefix : "")) == 0;
}

}  // namespace

bool UILoadMenus(CResource* resource) {
    UISortMenuKeywords();
    g_bUiDebugMode = GetOptionInt("Program Options", "Debug Mode", 0);
    std::string& error = State().m_error;
    error.clear();
    auto* menuText = dynamic_cast<CResourceText*>(resource);
    // A resource of another type fails with an empty error and leaves the remembered resource and
    // text unchanged.
    if (menuText == nullptr) return false;
    const bool readable = menuText->Demand() != nullptr;
    if (!readable) {
        const char* why = dimmGetLoadError();
        error = std::string("cannot be read") + (why[0] != '\0' ? std::string(": ") + why : std::string());
    }
    // An unreadable resource still goes through the parse and the table building, but the result
    // stays false and the read error is kept.
    const CTextString& text = menuText->GetText();
    int32_t errors = 0;
    std::string firstError;
    const std::string& kept =
        UIParseMenuText(text.c_str(), size_t(text.GetLength()), Store(), true, &errors, nullptr, &firstError);
    State().m_pResource = resource;
    State().m_pText = &kept;
    State().m_nTextLength = int32_t(kept.size());
    UIBuildNameTable();
    UIComputeMenuSizes();
    // Three errors give the first one followed by "(and 2 more)".
    if (readable && errors > 0)
        error = firstError + (errors > 1 ? " (and " + std::to_string(errors - 1) + " more)" : "");
    return readable && errors == 0;
}

const std::string& UIMenuLoadError() { return State().m_error; }

void UILoadMenusAgain() {
    CResource* resource = State().m_pResource;
    if (resource == nullptr) return;
    // The loaded data is dropped before the rescan, so that the load below fetches the text anew.
    dimmReleaseData(resource);
    dimmScanFolders("*", "*");
    UILoadMenus(resource);
}

bool UIWriteBackMenuAreas() {
    LoaderState& state = State();
    if (!g_bUiDebugMode || state.m_pResource == nullptr || state.m_pText == nullptr) return false;
    auto* resource = dynamic_cast<CResourceText*>(state.m_pResource);
    if (resource == nullptr) return false;
    dimmReleaseData(resource);
    dimmScanFolders("*", "*");
    const CTextString& onDisk = resource->GetText();
    const std::string& loaded = *state.m_pText;
    // Comparing the lengths first also keeps memcmp within both buffers.
    if (size_t(onDisk.GetLength()) != loaded.size() || std::memcmp(onDisk.c_str(), loaded.data(), loaded.size()) != 0) {
        SDL_Log("The menu file changed since it was loaded: moved areas are not written back");
        return false;
    }
    // Every loaded item with a recorded span, in the order of the text.
    std::vector<CUIMenuItem*> items;
    for (int32_t i = 0; i < g_nUiMenuCount; ++i)
        UIForEachItem(g_uiMenus[i].m_pItems, [&](CUIMenuItem& item) {
            // Items with an instance id or a template name are left out. Comparing the text's
            // address picks the items that were read from this very text.
            if (item.m_nInstanceId == 0 && item.m_szTemplateName.IsEmpty() && item.m_pSourceText == loaded.data())
                items.push_back(&item);
        });
    // The splice below runs from front to back, so the offsets must rise.
    std::sort(items.begin(), items.end(),
              [](const CUIMenuItem* a, const CUIMenuItem* b) { return a->m_nSourceOffset < b->m_nSourceOffset; });
    std::string text;
    // Where each old offset lands in the new text, for the menus' spans.
    std::vector<std::pair<int32_t, int32_t>> shifts;
    size_t copied = 0;
    for (CUIMenuItem* item : items) {
        const size_t offset = size_t(item->m_nSourceOffset);
        const size_t length = size_t(item->m_nSourceLength);
        // A span that begins inside one already replaced, or runs past the end, is passed over and
        // its text is copied as it stands.
        if (offset < copied || offset + length > loaded.size()) continue;
        text.append(loaded, copied, offset - copied);
        // Four numbers of at most 11 characters and three spaces make 47, so 64 is enough.
        char area[64];
        const int written = SDL_snprintf(area, sizeof area, "%d %d %d %d", item->m_nX, item->m_nY, item->m_nWidth,
                                         item->m_nHeight);
        item->m_nSourceOffset = int32_t(text.size());
        item->m_nSourceLength = written;
        text.append(area, size_t(written));
        copied = offset + length;
        // Replacing "10 20 30 40" at offset 100 by "5 20 30 40" records 111 with a shift of -1.
        // Each shift is the total so far, not this item's change alone.
        shifts.emplace_back(int32_t(copied), int32_t(text.size()) - int32_t(copied));
    }
    text.append(loaded, copied, std::string::npos);
    // The ends rise, so the last one not beyond the offset wins. With the single shift of -1 at
    // 111, offset 100 stays and 120 becomes 119.
    const auto moved = [&](int32_t oldOffset) {
        int32_t delta = 0;
        for (const auto& [end, shift] : shifts)
            if (end <= oldOffset) delta = shift;
        return oldOffset + delta;
    };
    UIMenuTextStore& store = Store();
    // loaded refers to a text in the same store and is read again below, so m_texts must not move
    // its elements when it grows.
    store.m_texts.push_back(std::move(text));
    const std::string& kept = store.m_texts.back();
    for (CUIMenuItem* item : items) item->m_pSourceText = kept.data();
    for (int32_t i = 0; i < g_nUiMenuCount; ++i) {
        CUIMenu& menu = g_uiMenus[i];
        if (menu.m_pSourceText != loaded.data()) continue;
        // Start and end are mapped separately, so a menu's span grows or shrinks with the areas
        // inside it.
        const int32_t start = moved(menu.m_nSourceOffset);
        const int32_t end = moved(menu.m_nSourceOffset + menu.m_nSourceLength);
        menu.m_pSourceText = kept.data();
        menu.m_nSourceOffset = start;
        menu.m_nSourceLength = end - start;
    }
    state.m_pText = &kept;
    state.m_nTextLength = int32_t(kept.size());
    // The resource is given the stored copy, the same buffer the items and menus now point into.
    dimmSetResourceData(resource, const_cast<char*>(kept.data()), int(kept.size()), true, false);
    const char* folder = nullptr;
    if (!dimmGetSearchPath(resource->m_nFolder, &folder, nullptr) || folder == nullptr || *folder == '\0')
        folder = "install:/override";
    return resource->WriteBufferToFolder(folder, kept.data(), int(kept.size()));
}

// The new table is assigned by running a line of script. Until the next draw UIListRowSpan finds
// no row in it and UIIsFocusable turns the List down.
void UIClearListRowTables(const char* menuPrefix, const char* varPrefix) {
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) {
        if (!StartsWith(menu->m_szName, menuPrefix)) continue;
        UIForEachItem(menu->m_pItems, [&](CUIMenuItem& item) {
            if (item.m_nKind == kUIItemList && StartsWith(item.m_szVar, varPrefix))
                UIRunScriptText((UIListRowTableName(item) + " = {}").c_str());
        });
    }
}
