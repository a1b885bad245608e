#include "ui/menu_system.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct SMenuSystem {
    std::vector<std::string> m_loaded;  // names of the loaded menus
    std::vector<std::string> m_stack;   // bottom first
    bool m_bInterfaceHidden = false;
};

SMenuSystem& Menus() {
    static SMenuSystem menus;
    return menus;
}

}  // namespace

bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen) {
    // Only a menu on the stack can take an event.
    return false;
}

void UITick() {}

bool UIIsMenuOnStack(const char* name) {
    if (name == nullptr) return false;
    const std::vector<std::string>& stack = Menus().m_stack;
    return std::find(stack.begin(), stack.end(), name) != stack.end();
}

bool UIIsMenuLoaded(const char* name) {
    const std::vector<std::string>& loaded = Menus().m_loaded;
    return name != nullptr && std::find(loaded.begin(), loaded.end(), name) != loaded.end();
}

bool UIPushMenu(const char* name) {
    SMenuSystem& m = Menus();
    if (name == nullptr || std::find(m.m_loaded.begin(), m.m_loaded.end(), name) == m.m_loaded.end()) return false;
    if (!UIIsMenuOnStack(name)) m.m_stack.emplace_back(name);
    return true;
}

void UIPopMenu(const char* name) {
    if (name == nullptr) return;
    std::vector<std::string>& stack = Menus().m_stack;
    stack.erase(std::remove(stack.begin(), stack.end(), name), stack.end());
}

void UISetInterfaceHidden(int hidden) { Menus().m_bInterfaceHidden = hidden != 0; }
bool UIIsInterfaceHidden() { return Menus().m_bInterfaceHidden; }

bool UIIsTopMenuModal() { return false; }

const char* UIGetTopMenuName() {
    const std::vector<std::string>& stack = Menus().m_stack;
    return stack.empty() ? nullptr : stack.back().c_str();
}

int UIGetMenuStackDepth() { return int(Menus().m_stack.size()); }
