#include "ui/bitmap_holders.h"

#include <unordered_map>

namespace {

// Holders registered more than once stay live until each registration is taken back.
std::unordered_map<const void*, int>& Holders() {
    static std::unordered_map<const void*, int> holders;
    return holders;
}

}  // namespace

void UIRegisterBitmapHolder(const void* holder) {
    if (holder != nullptr) ++Holders()[holder];
}

void UIForgetBitmapHolder(const void* holder) {
    auto it = Holders().find(holder);
    if (it != Holders().end() && --it->second <= 0) Holders().erase(it);
}

bool UIIsLiveBitmapHolder(const void* holder) { return holder != nullptr && Holders().count(holder) != 0; }
