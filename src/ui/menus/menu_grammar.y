// The menu-file language. Terminals are declared in the order of their codes, so that the
// tokenizer's codes are the parser's; NEVER holds the code no token carries.
%name UIParseMenuToken
%token_prefix UITOK_
%token_type {UIMenuToken*}
%extra_argument {UIMenuParseArg* pArg}
%stack_size 100
%start_symbol file

%include {
#include <cassert>
#include "ui/menus/menu_parse.h"
}

%syntax_error { UIReportMenuError(yypParser, yymajor, yyminor, pArg); }
%stack_overflow { UIMenuStackOverflow(pArg); }

%token MENU LBRACE RBRACE NAME STRING PANEL STATE MODAL OPACITY GREYSCALE ONOPEN ONCLOSE OFFSET ALIGN
  ENABLED IGNOREESC EXCLUSIVEFOCUS SIZE IGNOREFOCUS IGNORENAV POPUPSOUND INTERACTABLE LABEL TEXT BUTTON
  LIST EDIT MOVIE SLIDER HANDLE SLOT MAP TEMPLATE AREA PAD RECTANGLE LUA LEFT TOP RIGHT BOTTOM CENTER
  POINT USEFONTZOOM FONT COLOR UPPER LOWER SHADOW HIGHLIGHT FOCUS BAM FRAME SEQUENCE USEALPHA NAVLEFT
  NAVRIGHT NAVUP NAVDOWN NAVA TOOLTIP FORCE POSITION CONSTRAINTO TARGET GLOW PULSE ACTION ACTIONDBL
  ACTIONALT ACTIONDRAG ACTIONENTER ACTIONEXIT ACTIONUPDATE ACTIONSIMPLEDRAG ACTIONSIMPLEDROP ACTIONHOLD
  ACTIONSCROLL IGNOREEVENTS SUBTITLE BACKGROUND MOSAIC RESPECTCLIPPING SELECTED ROWHEIGHT ROWWIDTH
  DYNAMIC ROWBACKGROUND TABLE SCROLLBAR FUNC HIDE SPEED VAR MAXLINES MAXCHARS TOGGLE SOUND ON CLICKABLE
  NEVER LOOP SETTINGS HIGHLIGHTGROUP HIDEHIGHLIGHT ICON COUNT USAGES TINT STYLE SLOTINFO SPELLINFO
  MEMORIZEDSPELLINFO PORTRAIT HEALTHBAR PAPERDOLL PROGRESSBAR FULL BITMAP RES ENCUMBRANCE AREAMAP
  WORLDMAP PALETTE COLORDISPLAY FRAMETIMES ACTIONBAR FILL PLACEHOLDER SEPERATOR USEOVERLAYTINT
  OVERLAYTINT INDENT NOBORDER COMMA BOUNDINGPOINTS COLUMN WIDTH NUMBER MINUS.

%type number {UIMenuToken*}
%type value {UIParsedValue}
%type colour {UIParsedValue}
%type alignment {int32_t}
%type item {CUIMenuItem*}
%type items {UIParsedItems}
%type column {UIColumn*}
%type columns {UIParsedColumns}
%type widths {UIParsedValue}
%type kind {int32_t}

file ::= menus.
menus ::= menus menu.
menus ::= menu.

menu ::= MENU(M) LBRACE menuprops items(I) RBRACE(R). { UIMenuFinished(pArg, M, I.m_pFirst, R); }
menuprops ::= menuprops menuprop.
menuprops ::= menuprop.

number(A) ::= NUMBER(N). { A = UIMenuNumber(N); }
number(A) ::= MINUS number(N). { A = N; A->m_nValue = int32_t(0u - uint32_t(A->m_nValue)); }

value(A) ::= number(N). { A = UIParsedValue{UIValue::kInteger, N->m_nValue, N}; }
value(A) ::= STRING(S). { A = UIParsedValue{UIValue::kText, 0, S}; }
value(A) ::= LUA STRING(S). { A = UIMenuLuaValue(pArg, S); }

colour(A) ::= value(V). { A = UIMenuColour(V); }
colour(A) ::= number(R) number(G) number(B) number(X). { A = UIParsedValue{UIValue::kInteger, UIPackMenuColour(R, G, B, X), R}; }

alignment(A) ::= LEFT. { A = 0; }
alignment(A) ::= TOP. { A = 0; }
alignment(A) ::= RIGHT. { A = 1; }
alignment(A) ::= BOTTOM. { A = 1; }
alignment(A) ::= CENTER. { A = 2; }

// Menu properties go into the staging menu.
menuprop ::= NAME STRING(S). { g_uiStagingMenu.m_szName = UIMenuText(S); }
menuprop ::= PANEL number(N). { g_uiStagingMenu.m_nPanel = N->m_nValue; }
menuprop ::= STATE number(N). { g_uiStagingMenu.m_nState = N->m_nValue; }
menuprop ::= MODAL. { g_uiStagingMenu.m_pModal = UIValue{UIValue::kInteger, 1, {}}; }
menuprop ::= MODAL value(V). { g_uiStagingMenu.m_pModal = UIMenuValue(V); }
menuprop ::= OPACITY value(V). { g_uiStagingMenu.m_pOpacity = UIMenuValue(V); }
menuprop ::= GREYSCALE value(V). { g_uiStagingMenu.m_pGreyscale = UIMenuValue(V); }
menuprop ::= INTERACTABLE value(V). { g_uiStagingMenu.m_pInteractable = UIMenuValue(V); }
menuprop ::= ONOPEN STRING(S). { g_uiStagingMenu.m_nOnOpen = UIMenuStatement(pArg, "onopen", S); }
menuprop ::= ONCLOSE STRING(S). { g_uiStagingMenu.m_nOnClose = UIMenuStatement(pArg, "onclose", S); }
menuprop ::= OFFSET number(X) number(Y). { g_uiStagingMenu.m_nOffsetX = X->m_nValue; g_uiStagingMenu.m_nOffsetY = Y->m_nValue; }
menuprop ::= ALIGN alignment(H) alignment(V). { g_uiStagingMenu.m_nHAlign = H; g_uiStagingMenu.m_nVAlign = V; }
menuprop ::= SIZE number(W) number(H). { g_uiStagingMenu.m_nWidth = W->m_nValue; g_uiStagingMenu.m_nHeight = H->m_nValue; }
menuprop ::= ENABLED STRING(S). { g_uiStagingMenu.m_nEnabled = UIMenuExpression(pArg, "enabled", S); }
menuprop ::= IGNOREESC. { g_uiStagingMenu.m_bIgnoreEsc = 1; }
menuprop ::= EXCLUSIVEFOCUS. { g_uiStagingMenu.m_bExclusiveFocus = 1; }
menuprop ::= IGNOREFOCUS value(V). { g_uiStagingMenu.m_pIgnoreFocus = UIMenuValue(V); }
menuprop ::= IGNORENAV value(V). { g_uiStagingMenu.m_pIgnoreNav = UIMenuValue(V); }
menuprop ::= POPUPSOUND value(V). { g_uiStagingMenu.m_pPopupSound = UIMenuValue(V); }

// Items. A finished item takes everything collected in the staging item, so an item nested among
// another item's properties also takes the outer properties given before it.
items(A) ::= items(B) item(I). { A = B; B.m_pLast->m_pNext = I; A.m_pLast = I; }
items(A) ::= item(I). { A = UIParsedItems{I, I}; }

kind(A) ::= LABEL. { A = kUIItemLabel; }
kind(A) ::= TEXT. { A = kUIItemText; }
kind(A) ::= BUTTON. { A = kUIItemButton; }
kind(A) ::= EDIT. { A = kUIItemEdit; }
kind(A) ::= MOVIE. { A = kUIItemMovie; }
kind(A) ::= SLIDER. { A = kUIItemSlider; }
kind(A) ::= HANDLE. { A = kUIItemHandle; }
kind(A) ::= SLOT. { A = kUIItemSlot; }
kind(A) ::= MAP. { A = kUIItemMap; }
kind(A) ::= TEMPLATE. { A = kUIItemTemplate; }

item(A) ::= kind(K) LBRACE itemprops RBRACE. { A = UIMenuItemFinished(K, nullptr); }
item(A) ::= LIST LBRACE columns(C) itemprops RBRACE. { A = UIMenuItemFinished(kUIItemList, C.m_pFirst); }

columns(A) ::= columns(B) column(C). { A = B; B.m_pLast->m_pNext = C; A.m_pLast = C; }
columns(A) ::= column(C). { A = UIParsedColumns{C, C}; }
column(A) ::= COLUMN LBRACE widths(W) items(I) RBRACE. { A = UIMenuColumn(pArg, W, I.m_pFirst); }
widths(A) ::= widths WIDTH value(V). { A = V; }
widths(A) ::= WIDTH value(V). { A = V; }

itemprops ::= itemprops itemprop.
itemprops ::= itemprop.

itemprop ::= item(I). { g_uiStagingItem.m_pChild = I; }
itemprop ::= AREA number(X) number(Y) number(W) number(H). { UIMenuArea(pArg, X, Y, W, H); }
itemprop ::= PAD number(L) number(T) number(R) number(B). {
  g_uiStagingItem.m_nPadLeft = L->m_nValue; g_uiStagingItem.m_nPadTop = T->m_nValue;
  g_uiStagingItem.m_nPadRight = R->m_nValue; g_uiStagingItem.m_nPadBottom = B->m_nValue; }
itemprop ::= RECTANGLE number(N). { g_uiStagingItem.m_nRectangle = int32_t(uint32_t(N->m_nValue) + 1u); }
itemprop ::= RECTANGLE OPACITY value(V). { g_uiStagingItem.m_pRectangleOpacity = UIMenuValue(V); }
itemprop ::= TEXT STRING(S). { UIMenuItemText(S); }
itemprop ::= TEXT number(N). { g_uiStagingItem.m_pText = UIValue{UIValue::kInteger, N->m_nValue, {}}; }
itemprop ::= TEXT LUA STRING(S). { g_uiStagingItem.m_pText = UIMenuValue(UIMenuLuaValue(pArg, S)); }
itemprop ::= TEXT ALIGN alignment(H) alignment(V). { g_uiStagingItem.m_nHAlign = H; g_uiStagingItem.m_nVAlign = V; }
itemprop ::= ALIGN alignment(H) alignment(V). { g_uiStagingItem.m_nHAlign = H; g_uiStagingItem.m_nVAlign = V; }
itemprop ::= TEXT POINT number(N). { g_uiStagingItem.m_nPoint = N->m_nValue; }
itemprop ::= TEXT USEFONTZOOM number(N). { g_uiStagingItem.m_nUseFontZoom = N->m_nValue; }
itemprop ::= TEXT FONT STRING(S). { g_uiStagingItem.m_szFont = UIMenuText(S); }
itemprop ::= TEXT COLOR colour(C). { g_uiStagingItem.m_pTextColor = UIMenuValue(C); }
itemprop ::= TEXT UPPER. { g_uiStagingItem.m_bUpper = 1; }
itemprop ::= TEXT LOWER. { g_uiStagingItem.m_bLower = 1; }
itemprop ::= TEXT SHADOW value(V). { g_uiStagingItem.m_pShadow = UIMenuValue(V); }
itemprop ::= TEXT HIGHLIGHT value(V). { g_uiStagingItem.m_pTextHighlight = UIMenuValue(V); }
itemprop ::= TEXT STYLE STRING(S). { UIMenuTextStyle(S); }
itemprop ::= OPACITY value(V). { g_uiStagingItem.m_pOpacity = UIMenuValue(V); }
itemprop ::= HIGHLIGHT COLOR colour(C). { g_uiStagingItem.m_pHighlightColor = UIMenuValue(C); }
itemprop ::= FOCUS COLOR colour(C). { g_uiStagingItem.m_pFocusColor = UIMenuValue(C); }
itemprop ::= HIGHLIGHT SELECTED number(N). { g_uiStagingItem.m_nHighlightSelected = N->m_nValue; }
itemprop ::= HIGHLIGHT value(V). { g_uiStagingItem.m_pHighlight = UIMenuValue(V); }
itemprop ::= BAM value(V). { g_uiStagingItem.m_pBam = UIMenuValue(V); }
itemprop ::= NAME STRING(S). { g_uiStagingItem.m_szName = UIMenuText(S); }
itemprop ::= FRAME value(V). { g_uiStagingItem.m_pFrame = UIMenuValue(V); }
itemprop ::= SEQUENCE value(V). { g_uiStagingItem.m_pSequence = UIMenuValue(V); }
itemprop ::= GREYSCALE value(V). { g_uiStagingItem.m_pGreyscale = UIMenuValue(V); }
itemprop ::= USEALPHA value(V). { g_uiStagingItem.m_pUseAlpha = UIMenuValue(V); }
itemprop ::= NAVLEFT STRING(S). { g_uiStagingItem.m_szNavLeft = UIMenuText(S); }
itemprop ::= NAVRIGHT STRING(S). { g_uiStagingItem.m_szNavRight = UIMenuText(S); }
itemprop ::= NAVUP STRING(S). { g_uiStagingItem.m_szNavUp = UIMenuText(S); }
itemprop ::= NAVDOWN STRING(S). { g_uiStagingItem.m_szNavDown = UIMenuText(S); }
itemprop ::= NAVA STRING(S). { g_uiStagingItem.m_szNavA = UIMenuText(S); }
itemprop ::= TOOLTIP STRING(S). { UIMenuItemTooltip(S); }
itemprop ::= TOOLTIP LUA STRING(S). { g_uiStagingItem.m_pTooltip = UIMenuValue(UIMenuLuaValue(pArg, S)); }
itemprop ::= TOOLTIP FORCE value(V). { g_uiStagingItem.m_pTooltipForce = UIMenuValue(V); }
itemprop ::= TOOLTIP FORCE TOP. { g_uiStagingItem.m_bTooltipForceTop = 1; }
itemprop ::= TOOLTIP POSITION number(N). { g_uiStagingItem.m_nTooltipPosition = N->m_nValue; }
itemprop ::= TOOLTIP CONSTRAINTO value(V). { g_uiStagingItem.m_pTooltipConstrain = UIMenuValue(V); }
itemprop ::= TOOLTIP TARGET value(V). { g_uiStagingItem.m_pTooltipTarget = UIMenuValue(V); }
itemprop ::= GLOW value(V). { g_uiStagingItem.m_pGlow = UIMenuValue(V); }
itemprop ::= PULSE value(V). { g_uiStagingItem.m_pPulse = UIMenuValue(V); }
itemprop ::= ACTION STRING(S). { g_uiStagingItem.m_nAction = UIMenuStatement(pArg, "action", S); }
itemprop ::= ACTIONDBL STRING(S). { g_uiStagingItem.m_nActionDbl = UIMenuStatement(pArg, "actiondbl", S); }
itemprop ::= ACTIONALT STRING(S). { g_uiStagingItem.m_nActionAlt = UIMenuStatement(pArg, "actionalt", S); }
itemprop ::= ACTIONDRAG STRING(S). { g_uiStagingItem.m_nActionDrag = UIMenuExpression(pArg, "actiondrag", S); }
itemprop ::= ACTIONENTER STRING(S). { g_uiStagingItem.m_nActionEnter = UIMenuStatement(pArg, "actionenter", S); }
itemprop ::= ACTIONEXIT STRING(S). { g_uiStagingItem.m_nActionExit = UIMenuStatement(pArg, "actionexit", S); }
itemprop ::= ACTIONUPDATE STRING(S). { g_uiStagingItem.m_nActionUpdate = UIMenuStatement(pArg, "actionupdate", S); }
itemprop ::= ACTIONSIMPLEDRAG STRING(S). { g_uiStagingItem.m_nActionSimpleDrag = UIMenuStatement(pArg, "actionsimpledrag", S); }
itemprop ::= ACTIONSIMPLEDROP STRING(S). { g_uiStagingItem.m_nActionSimpleDrop = UIMenuStatement(pArg, "actionsimpledrop", S); }
itemprop ::= ACTIONHOLD STRING(S). { g_uiStagingItem.m_nActionHold = UIMenuStatement(pArg, "actionhold", S); }
itemprop ::= ACTIONSCROLL STRING(S). { g_uiStagingItem.m_nActionScroll = UIMenuStatement(pArg, "actionscroll", S); }
itemprop ::= ENABLED STRING(S). { g_uiStagingItem.m_nEnabled = UIMenuExpression(pArg, "enabled", S); }
itemprop ::= IGNOREEVENTS. { g_uiStagingItem.m_bIgnoreEvents = 1; }
itemprop ::= SUBTITLE BACKGROUND number(R) number(G) number(B) number(X). { g_uiStagingItem.m_nSubtitleBackground = UIPackMenuColour(R, G, B, X); }
itemprop ::= SUBTITLE AREA number(X) number(Y) number(W) number(H). {
  g_uiStagingItem.m_nSubtitleX = X->m_nValue; g_uiStagingItem.m_nSubtitleY = Y->m_nValue;
  g_uiStagingItem.m_nSubtitleWidth = W->m_nValue; g_uiStagingItem.m_nSubtitleHeight = H->m_nValue; }
itemprop ::= MOSAIC value(V). { g_uiStagingItem.m_pMosaic = UIMenuValue(V); }
itemprop ::= RESPECTCLIPPING. { g_uiStagingItem.m_bRespectClipping = 1; }
itemprop ::= ROWHEIGHT number(N). { g_uiStagingItem.m_nRowHeight = N->m_nValue; }
itemprop ::= ROWHEIGHT DYNAMIC. { g_uiStagingItem.m_bDynamicRowHeight = 1; }
itemprop ::= ROWWIDTH number(N). { g_uiStagingItem.m_nRowWidth = N->m_nValue; }
itemprop ::= ROWBACKGROUND value(V). { g_uiStagingItem.m_pRowBackground = UIMenuValue(V); }
itemprop ::= TABLE STRING(S). { g_uiStagingItem.m_nTable = UIMenuExpression(pArg, "table", S); }
itemprop ::= SCROLLBAR STRING(S). { g_uiStagingItem.m_szScrollbar = UIMenuText(S); }
itemprop ::= SCROLLBAR FUNC STRING(S). { g_uiStagingItem.m_szScrollFunc = UIMenuText(S); }
itemprop ::= SCROLLBAR HIDE value(V). { g_uiStagingItem.m_pScrollbarHide = UIMenuValue(V); }
itemprop ::= SCROLLBAR FORCE value(V). { g_uiStagingItem.m_pScrollbarForce = UIMenuValue(V); }
itemprop ::= SCROLLBAR SPEED value(V). { g_uiStagingItem.m_pScrollSpeed = UIMenuValue(V); }
itemprop ::= VAR STRING(S). { g_uiStagingItem.m_szVar = UIMenuText(S); }
itemprop ::= MAXLINES number(N). { g_uiStagingItem.m_nMaxLines = N->m_nValue; }
itemprop ::= MAXCHARS number(N). { g_uiStagingItem.m_nMaxChars = N->m_nValue; }
itemprop ::= TOGGLE STRING(S). { g_uiStagingItem.m_szToggle = UIMenuText(S); }
itemprop ::= SOUND STRING(S). { g_uiStagingItem.m_szSound = UIMenuText(S); }
itemprop ::= ON STRING(S). { g_uiStagingItem.m_szHotkey = UIMenuText(S); }
itemprop ::= CLICKABLE value(V). { g_uiStagingItem.m_pClickable = UIMenuValue(V); }
itemprop ::= LOOP. { g_uiStagingItem.m_bLoop = 1; }
itemprop ::= POSITION STRING(S). { g_uiStagingItem.m_szPosition = UIMenuText(S); }
itemprop ::= SETTINGS value(V). { g_uiStagingItem.m_pSettings = UIMenuValue(V); }
itemprop ::= HIGHLIGHTGROUP STRING(S). { g_uiStagingItem.m_szHighlightGroup = UIMenuText(S); }
itemprop ::= HIDEHIGHLIGHT. { g_uiStagingItem.m_bHighlight = 0; }
itemprop ::= ICON value(V). { g_uiStagingItem.m_pIcon = UIMenuValue(V); }
itemprop ::= COUNT value(V). { g_uiStagingItem.m_pCount = UIMenuValue(V); }
itemprop ::= USAGES value(V). { g_uiStagingItem.m_pUsages = UIMenuValue(V); }
itemprop ::= TINT value(V). { g_uiStagingItem.m_pTint = UIMenuValue(V); }
itemprop ::= SLOTINFO STRING(S). { UIMenuExpansion(pArg, kUIExpandSlot, S); }
itemprop ::= SPELLINFO STRING(S). { UIMenuExpansion(pArg, kUIExpandSpell, S); }
itemprop ::= MEMORIZEDSPELLINFO STRING(S). { UIMenuExpansion(pArg, kUIExpandMemorizedSpell, S); }
itemprop ::= PORTRAIT value(V). { g_uiStagingItem.m_pPortrait = UIMenuValue(V); }
itemprop ::= HEALTHBAR value(V). { g_uiStagingItem.m_pHealthBar = UIMenuValue(V); }
itemprop ::= PAPERDOLL value(V). { g_uiStagingItem.m_pPaperdoll = UIMenuValue(V); }
itemprop ::= PROGRESSBAR value(V). { g_uiStagingItem.m_pProgressBar = UIMenuValue(V); }
itemprop ::= PROGRESSBAR COLOR colour(C). { g_uiStagingItem.m_pProgressColor = UIMenuValue(C); }
itemprop ::= PROGRESSBAR FULL colour(C). { g_uiStagingItem.m_pProgressFull = UIMenuValue(C); }
itemprop ::= BITMAP value(V). { g_uiStagingItem.m_pBitmap = UIMenuValue(V); }
itemprop ::= BITMAP RES STRING(S). { g_uiStagingItem.m_nBitmapRes = UIMenuExpression(pArg, "resname", S); }
itemprop ::= BITMAP AREA number(X) number(Y) number(W) number(H). {
  g_uiStagingItem.m_nBitmapX = X->m_nValue; g_uiStagingItem.m_nBitmapY = Y->m_nValue;
  g_uiStagingItem.m_nBitmapWidth = W->m_nValue; g_uiStagingItem.m_nBitmapHeight = H->m_nValue; }
itemprop ::= ENCUMBRANCE. { g_uiStagingItem.m_bEncumbrance = 1; }
itemprop ::= AREAMAP. { g_uiStagingItem.m_nMapKind = 1; }
itemprop ::= WORLDMAP. { g_uiStagingItem.m_nMapKind = 2; }
itemprop ::= PALETTE number(N). { g_uiStagingItem.m_nPalette = N->m_nValue; }
itemprop ::= COLORDISPLAY number(N). { g_uiStagingItem.m_nColorDisplay = N->m_nValue; }
itemprop ::= FRAMETIMES. { g_uiStagingItem.m_bFrameTimes = 1; }
itemprop ::= ACTIONBAR value(V). { g_uiStagingItem.m_pActionBar = UIMenuValue(V); }
itemprop ::= FILL colour(C). { g_uiStagingItem.m_pFill = UIMenuValue(C); }
itemprop ::= PLACEHOLDER STRING(S). { g_uiStagingItem.m_pPlaceholder = UIMenuTranslated(S); }
itemprop ::= PLACEHOLDER LUA STRING(S). { g_uiStagingItem.m_pPlaceholder = UIMenuValue(UIMenuLuaValue(pArg, S)); }
itemprop ::= SEPERATOR STRING(S). { g_uiStagingItem.m_nSeparator = UIMenuExpression(pArg, "seperator", S); }
itemprop ::= USEOVERLAYTINT STRING(S). { g_uiStagingItem.m_nUseOverlayTint = UIMenuExpression(pArg, "useOverlayTint", S); }
itemprop ::= OVERLAYTINT number(R) number(G) number(B). {
  g_uiStagingItem.m_nOverlayTintR = R->m_nValue; g_uiStagingItem.m_nOverlayTintG = G->m_nValue;
  g_uiStagingItem.m_nOverlayTintB = B->m_nValue; }
itemprop ::= INDENT value(V). { g_uiStagingItem.m_pIndent = UIMenuValue(V); }
itemprop ::= NOBORDER. { g_uiStagingItem.m_bNoBorder = 1; }
itemprop ::= IGNOREFOCUS value(V). { g_uiStagingItem.m_pIgnoreFocus = UIMenuValue(V); }
itemprop ::= polygon points. { UIMenuPolygonFinished(); }
polygon ::= BOUNDINGPOINTS. { UIMenuPolygonBegin(); }

points ::= points point.
points ::= point.
point ::= number(X) COMMA number(Y). { UIMenuPolygonPoint(X->m_nValue, Y->m_nValue); }
