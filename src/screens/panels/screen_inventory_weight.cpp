// The inventory's weight box: the carried weight against the member's limit.
#include <cstdio>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "screens/panels/screen_inventory.h"
#include "ui/menus/item_layers.h"

namespace {

constexpr int kInset = 2;
// Follows the ten digit frames, 0 to 9, in the number images.
constexpr int kUnitFrame = 10;
constexpr uint32_t kStretchToRect = 0x8000;

// The digits of the value then the unit mark, left to right from x; false when a frame has no
// size.
bool LayoutNumber(const char* cell, int32_t value, int x, int y, bool alignRight,
                  CScreenInventory::FrameSizeOf sizeOf, std::vector<CScreenInventory::SWeightCell>& out) {
    // Cells gather in a local run, so a frame without a size returns false and leaves out
    // untouched instead of adding half a number.
    char digits[16];
    snprintf(digits, sizeof digits, "%d", value < 0 ? 0 : value);
    std::vector<CScreenInventory::SWeightCell> run;
    int width = 0;
    // The loop also visits the closing zero, which stands for the unit mark: 57 gives frames 5, 7
    // and 10.
    for (const char* d = digits;; ++d) {
        const int frame = *d != '\0' ? *d - '0' : kUnitFrame;
        int w = 0, h = 0;
        if (!sizeOf(CTextString(cell), frame, w, h)) return false;
        CScreenInventory::SWeightCell c;
        c.m_name = cell;
        c.m_nFrame = frame;
        c.m_rect = CRectangle{x + width, alignRight ? y - h : y, x + width + w, alignRight ? y : y + h};
        run.push_back(c);
        width += w;
        if (*d == '\0') break;
    }
    for (CScreenInventory::SWeightCell& c : run) {
        if (alignRight) {
            // The total width is known just after the loop. With x 100 and widths 8, 8 and 10, the
            // cells first span 100 to 126 and then move to 74 to 100.
            c.m_rect.left -= width;
            c.m_rect.right -= width;
        }
        out.push_back(c);
    }
    return true;
}

bool CellFrameSize(const CTextString& name, int frame, int& width, int& height) {
    CCellImage cell{CResourceName(name.c_str())};
    cell.SetFrame(frame);
    return cell.GetAnimation() != nullptr && cell.GetFrameSize(width, height);
}

}  // namespace

// Works out positions without drawing; sizes come through sizeOf. The backdrop goes first so the
// numbers land on top of it.
std::vector<CScreenInventory::SWeightCell> CScreenInventory::LayoutEncumbrance(const CRectangle& rect, int32_t weight,
                                                                               int32_t maximum, bool backpackFull,
                                                                               FrameSizeOf sizeOf) {
    std::vector<SWeightCell> cells;
    const bool mode3 = g_nEngineMode == 3;
    SWeightCell back;
    back.m_name = "CONTBACK";
    back.m_nFrame = !mode3 && backpackFull ? 1 : 0;
    int w = 0, h = 0;
    if (sizeOf(back.m_name, back.m_nFrame, w, h)) {
        if (mode3) {
            // Mode 3 shows the backdrop at a quarter of its size, so it needs the stretch flag
            // that DrawWeightBox looks for.
            w /= 4;
            h /= 4;
            back.m_nFlags = kStretchToRect;
        }
        const int left = rect.left + (rect.right - rect.left - w) / 2;
        const int top = rect.top + (rect.bottom - rect.top - h) / 2;
        back.m_rect = CRectangle{left, top, left + w, top + h};
        cells.push_back(back);
    }
    // Changes image above four fifths of the limit, and again above the limit. For a maximum of
    // 100, 80 keeps NUMBER, 81 takes NUMBER2 and 101 takes NUMBER3. The 64-bit products cannot
    // overflow.
    const char* digits = weight > maximum ? "NUMBER3" : maximum > 0 && int64_t(weight) * 5 > int64_t(maximum) * 4 ? "NUMBER2" : "NUMBER";
    LayoutNumber(digits, weight, rect.left + kInset, rect.top + kInset, false, sizeOf, cells);
    LayoutNumber("NUMBER", maximum, rect.right - kInset, rect.bottom - kInset, true, sizeOf, cells);
    return cells;
}

void CScreenInventory::DrawEncumbrance(const CRectangle& rect) {
    const CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return;
    int used = 0, total = 0;
    member->CountUsedInventorySlots(used, total);
    // A member with no slots counted is not treated as having a full backpack.
    DrawWeightBox(rect, member->GetCarriedWeight(), member->GetMaxEncumbrance(), total > 0 && used >= total);
}

void CScreenInventory::DrawWeightBox(const CRectangle& rect, int32_t weight, int32_t maximum, bool backpackFull) {
    // CRectangle holds edges, while UIRect takes a width and height.
    const UIRect clip{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    for (const SWeightCell& c : LayoutEncumbrance(rect, weight, maximum, backpackFull, CellFrameSize)) {
        CCellImage cell{CResourceName(c.m_name.c_str())};
        cell.SetFrame(c.m_nFrame);
        if (c.m_nFlags & kStretchToRect) {
            int cx = 0, cy = 0;
            cell.GetFrameCenter(cx, cy);
            // The frame's centre offset is divided by 4 to match the reduced backdrop.
            cell.RenderWithFlags(c.m_rect.left + cx / 4, c.m_rect.top + cy / 4, c.m_rect, rect, nullptr, 0,
                                 c.m_nFlags | kDrawTransparentKey, 255);
        } else {
            UIDrawCell(cell, c.m_rect.left, c.m_rect.top, clip, 0, 255);
        }
    }
}
