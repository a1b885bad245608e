#pragma once

#include <cstdint>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "ui/menus/ui_value.h"

class CResourceMovie;
struct CUIMenu;
struct CUIMenuItem;

// A screen rectangle as the menus measure it: position and size.
struct UIRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One column of a List: its width (a percentage of the List's width) and its cell items, chained
// through their next field.
struct UIColumn {
    UIValueSlot m_pWidth;
    CUIMenuItem* m_pItems = nullptr;
    UIColumn* m_pNext = nullptr;
};

// One point of a bounding polygon as the menu file gives it; the loader turns the list into the
// item's polygon and drops it.
struct UIPoint {
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    UIPoint* m_pNext = nullptr;
};

// Item kinds.
enum : int32_t {
    kUIItemLabel = 0,
    kUIItemText = 1,
    kUIItemButton = 2,
    kUIItemList = 3,
    kUIItemEdit = 4,
    kUIItemMovie = 5,
    kUIItemSlider = 6,
    kUIItemHandle = 7,
    kUIItemDraggable = 8,
    kUIItemSlot = 9,
    kUIItemMap = 10,
    kUIItemTemplate = 11,
};

// The name printed for an item kind: "Label" .. "Template", "Unnamed" for any other value.
const char* UIItemKindName(int32_t kind);

// One item of a menu. Script references are registry references of compiled chunks, 0 for none;
// flags are 1 when their keyword was given. Items are made by UIFinishItem and never shared: an
// item's values are its own, while its nested item and columns belong to the item it was copied
// from when it is an instance.
struct CUIMenuItem {
    int32_t m_nKind = kUIItemLabel;
    CUIMenu* m_pMenu = nullptr;
    CTextString m_szName;
    int32_t m_nInstanceId = 0;
    CTextString m_szTemplateName;
    // Where the area numbers stand in the menu text, for writing moved areas back.
    const char* m_pSourceText = nullptr;
    int32_t m_nSourceOffset = 0;
    int32_t m_nSourceLength = 0;
    int32_t m_nSourceLine = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nPadLeft = 0;
    int32_t m_nPadTop = 0;
    int32_t m_nPadRight = 0;
    int32_t m_nPadBottom = 0;
    int32_t m_nEnabled = 0;
    int32_t m_bIgnoreEvents = 0;
    int32_t m_nHighlightSelected = 0;
    int32_t m_nHAlign = 0;
    int32_t m_nVAlign = 0;
    UIValueSlot m_pOpacity;
    UIValueSlot m_pFill;
    int32_t m_nUseOverlayTint = 0;
    int32_t m_nOverlayTintR = 0;
    int32_t m_nOverlayTintG = 0;
    int32_t m_nOverlayTintB = 0;
    // The text as written, kept for translating again; m_pText is what is shown.
    CTextString m_szText;
    UIValueSlot m_pText;
    CTextString m_szFont;
    int32_t m_nPoint = 0;
    int32_t m_nUseFontZoom = 0;
    UIValueSlot m_pTextColor;
    int32_t m_bUpper = 0;
    int32_t m_bLower = 0;
    UIValueSlot m_pShadow;
    UIValueSlot m_pTextHighlight;
    UIValueSlot m_pIndent;
    // The nested item; a Template's prototype.
    CUIMenuItem* m_pChild = nullptr;
    UIValueSlot m_pBam;
    UIValueSlot m_pSequence;
    UIValueSlot m_pFrame;
    UIValueSlot m_pGreyscale;
    UIValueSlot m_pUseAlpha;
    int32_t m_nBitmapRes = 0;
    UIValueSlot m_pBitmap;
    int32_t m_nBitmapX = 0;
    int32_t m_nBitmapY = 0;
    int32_t m_nBitmapWidth = 0;
    int32_t m_nBitmapHeight = 0;
    int32_t m_nTable = 0;
    int32_t m_nRowHeight = 0;
    int32_t m_nRowWidth = 0;
    UIValueSlot m_pRowBackground;
    int32_t m_bDynamicRowHeight = 0;
    UIColumn* m_pColumns = nullptr;
    int32_t m_bHighlight = 1;
    int32_t m_nSeparator = 0;
    int32_t m_bNoBorder = 0;
    // 1-based, 0 none.
    int32_t m_nSelectedRow = 0;
    UIValueSlot m_pHighlightColor;
    int32_t m_nRowIndex = 0;
    UIValueSlot m_pFocusColor;
    int32_t m_bDrawingRow = 0;
    int32_t m_nFocusRow = 0;
    int32_t m_nFocusColumn = 0;
    CTextString m_szScrollbar;
    CTextString m_szScrollFunc;
    UIValueSlot m_pScrollbarHide;
    UIValueSlot m_pScrollbarForce;
    UIValueSlot m_pScrollSpeed;
    int32_t m_nScrollOffset = 0;
    int32_t m_nScrollDirection = 0;
    int32_t m_bScrollDragging = 0;
    int32_t m_nContentHeight = 0;
    CTextString m_szPosition;
    UIValueSlot m_pSettings;
    int32_t m_nPalette = 0;
    CTextString m_szVar;
    int32_t m_nMaxLines = 0;
    int32_t m_nMaxChars = 0;
    UIValueSlot m_pPlaceholder;
    // -1 while the item is not being edited.
    int32_t m_nCaret = -1;
    int32_t m_nSelectionStart = 0;
    int32_t m_nSelectionEnd = 0;
    UIValueSlot m_pMosaic;
    int32_t m_bRespectClipping = 0;
    CResourceMovie* m_pMovie = nullptr;
    int32_t m_nSubtitleX = 0;
    int32_t m_nSubtitleY = 0;
    int32_t m_nSubtitleWidth = 0;
    int32_t m_nSubtitleHeight = 0;
    int32_t m_nSubtitleBackground = 0;
    int32_t m_bLoop = 0;
    UIValueSlot m_pPortrait;
    UIValueSlot m_pHealthBar;
    UIValueSlot m_pPaperdoll;
    int32_t m_bEncumbrance = 0;
    int32_t m_nColorDisplay = 0;
    int32_t m_bFrameTimes = 0;
    CTextString m_szToggle;
    CTextString m_szHotkey;
    CTextString m_szHighlightGroup;
    UIValueSlot m_pClickable;
    UIValueSlot m_pActionBar;
    CTextString m_szSound;
    // 1 area map, 2 world map.
    int32_t m_nMapKind = 0;
    UIValueSlot m_pProgressBar;
    UIValueSlot m_pProgressColor;
    UIValueSlot m_pProgressFull;
    UIValueSlot m_pIcon;
    UIValueSlot m_pCount;
    UIValueSlot m_pUsages;
    UIValueSlot m_pHighlight;
    UIValueSlot m_pTint;
    // The rectangle style plus 1; 0 none.
    int32_t m_nRectangle = 0;
    UIValueSlot m_pRectangleOpacity;
    int32_t m_nAction = 0;
    int32_t m_nActionDbl = 0;
    int32_t m_nActionAlt = 0;
    int32_t m_nActionDrag = 0;
    int32_t m_nActionEnter = 0;
    int32_t m_nActionExit = 0;
    int32_t m_nActionUpdate = 0;
    int32_t m_nActionSimpleDrag = 0;
    int32_t m_nActionSimpleDrop = 0;
    int32_t m_nActionHold = 0;
    int32_t m_nActionScroll = 0;
    int32_t m_nHoldFrames = 0;
    // The tooltip as written, kept for translating again; m_pTooltip is what is shown.
    CTextString m_szTooltip;
    UIValueSlot m_pTooltip;
    UIValueSlot m_pTooltipForce;
    UIValueSlot m_pTooltipConstrain;
    UIValueSlot m_pTooltipTarget;
    int32_t m_nTooltipPosition = 0;
    int32_t m_bTooltipForceTop = 0;
    CTextString m_szNavLeft;
    CTextString m_szNavRight;
    CTextString m_szNavUp;
    CTextString m_szNavDown;
    CTextString m_szNavA;
    UIValueSlot m_pGlow;
    UIValueSlot m_pPulse;
    UIValueSlot m_pIgnoreFocus;
    // The hit polygon relative to the menu, m_nPolygonCount points of it.
    std::vector<CPosition> m_pPolygon;
    int32_t m_nPolygonCount = 0;
    CUIMenuItem* m_pNext = nullptr;
};

// A menu: a named panel of items, held by value in the menu table.
struct CUIMenu {
    // The menu text it was read from, and where in it the menu stands.
    const char* m_pSourceText = nullptr;
    int32_t m_nSourceOffset = 0;
    int32_t m_nSourceLength = 0;
    int32_t m_nSourceLine = 0;
    CTextString m_szName;
    int32_t m_nPanel = 0;
    int32_t m_nState = 0;
    // The first item; the rest follow through their next field, instances at the end.
    CUIMenuItem* m_pItems = nullptr;
    // A modal menu takes the input from everything below it.
    UIValueSlot m_pModal;
    UIValueSlot m_pOpacity;
    UIValueSlot m_pGreyscale;
    UIValueSlot m_pInteractable;
    int32_t m_nOnOpen = 0;
    int32_t m_nOnClose = 0;
    int32_t m_nOffsetX = 0;
    int32_t m_nOffsetY = 0;
    // 0 left or top, 1 right or bottom, 2 centre.
    int32_t m_nHAlign = 0;
    int32_t m_nVAlign = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nEnabled = 0;
    int32_t m_bIgnoreEsc = 0;
    int32_t m_bExclusiveFocus = 0;
    UIValueSlot m_pIgnoreFocus;
    UIValueSlot m_pIgnoreNav;
    UIValueSlot m_pPopupSound;
};

// The menu's rectangle on the screen before its offset is added: its size placed by its
// alignment inside the reference rectangle (the screen's safe zone).
void UIComputeMenuRect(const CUIMenu& menu, UIRect& rect, const CRectangle& reference);
