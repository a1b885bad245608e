-- UI scripts of the sample installation, run once the resource catalog has started.

-- Writes the settings table back as one SetPrivateProfileString call per key, in a stable order,
-- so that the file rebuilds the table when run after the engine's bootstrap definitions.
function printIni(file)
	local sections = {}
	for name, entries in pairs(options) do
		if type(name) == "string" and type(entries) == "table" then
			sections[#sections + 1] = name
		end
	end
	table.sort(sections)
	for _, section in ipairs(sections) do
		local keys = {}
		for key, value in pairs(options[section]) do
			if type(key) == "string" and (type(value) == "string" or type(value) == "number") then
				keys[#keys + 1] = key
			end
		end
		table.sort(keys)
		for _, key in ipairs(keys) do
			Velmora_WriteINILine(file, string.format("SetPrivateProfileString(%q, %q, %q)\n",
				section, key, tostring(options[section][key])))
		end
	end
end

-- The game's reset calls these once per new or loaded game: the journal's quest list and the
-- bestiary start empty and ordered.
quests = quests or {}
bestiary = bestiary or {}
function initQuests()
	quests = {}
	journalQuests = {}
end
function sortBestiary()
	table.sort(bestiary, function(a, b) return tostring(a) < tostring(b) end)
end
-- The engine calls this when the protagonist changes: quest texts carry its tokens, so the list is
-- made again (the sample has no quests of its own yet, and keeps the ones scripts added).
function buildQuestsTable()
	questsBuilt = (questsBuilt or 0) + 1
	local rebuilt = {}
	for i, quest in ipairs(quests) do rebuilt[i] = quest end
	quests = rebuilt
end

-- The menus' colour names (hexadecimal colour words: alpha, blue, green, red) and text styles,
-- which the menu file names.
fontcolors = fontcolors or {}
fontcolors['parchment'] = 'FFA0C8D8'
fontcolors['ember'] = 'FF14288C'
fontcolors['gold'] = 'FF60D0F0'
fontcolors['ink'] = 'FF201810'
fontcolors['1'] = 'FFFFFFFF'
styles = styles or {}
styles['normal'] = { font = 'STONESML', point = 12, color = 'parchment', halign = 'left', valign = 'center' }
styles['title'] = { font = 'STONEBIG', point = 18, color = 'ember', halign = 'center', valign = 'top', upper = 1, pad = { 4, 2, 4, 2 } }
styles['banner'] = { font = 'STONEBIG', point = 40, color = 'gold', halign = 'center', valign = 'center' }
styles['button'] = { font = 'STONESML', point = 14, color = 'ink', halign = 'center', valign = 'center' }
styles['caption'] = { font = 'STONESML', point = 12, color = 'parchment', halign = 'center', valign = 'center' }
styles['page'] = { font = 'STONESML', point = 12, color = 'ink', halign = 'center', valign = 'center' }
styles['label'] = { font = 'STONESML', point = 14, color = 'ink', halign = 'left', valign = 'center' }
styles['reply'] = { font = 'STONESML', point = 14, color = 'ink', halign = 'left', valign = 'center', pad = { 12, 0, 12, 0 } }
styles['playtime'] = { font = 'STONESML', point = 12, color = 'parchment', halign = 'right', valign = 'center' }
styles['summary'] = { font = 'STONESML', point = 12, color = 'ink', halign = 'left', valign = 'top' }
-- The store screen's three fonts (BOOKMANI three times in engine mode 3, the sample's mode): its
-- titles, its texts and lists, and its buttons.
styles['storeTitle'] = { font = 'BOOKMANI', point = 18, color = 'ember', halign = 'center', valign = 'top', pad = { 4, 2, 4, 2 } }
styles['storeText'] = { font = 'BOOKMANI', point = 13, color = 'parchment', halign = 'left', valign = 'center' }
styles['storeButton'] = { font = 'BOOKMANI', point = 14, color = 'ink', halign = 'center', valign = 'center' }

-- Row positions of the named lists, kept by the menus as they draw them.
listMetaInfo = listMetaInfo or {}

-- What the menus with popupSound play when they open and close.
popupSoundOpen = 'SMPOPEN'
popupSoundClose = 'SMPCLOSE'

-- The menus' texts go through t: a label of the table uiLabels is replaced by its text, any other
-- text stays as it is. The table comes from the UI script L_en_US, which every language folder may
-- give its own copy of; a change of language runs it again.
uiLabels = uiLabels or {}
function t(text)
	local label = uiLabels[text]
	if type(label) == 'string' then return label end
	return text
end
Velmora_DoFile('L_en_US')

-- After a change of language: the tokens that name the installation follow the new labels.
function updateTokens()
	Velmora_SetToken('SAMPLENAME', t('SAMPLE_NAME'))
end
updateTokens()

-- ---- what the screens call by name ----

-- The load and save lists: gameSaves.files in the order the menu shows them, newest first.
function sortSaves()
	sortedSaves = {}
	for i, save in ipairs((gameSaves or {}).files or {}) do sortedSaves[i] = save end
	table.sort(sortedSaves, function(a, b)
		if (a.fileTime or 0) ~= (b.fileTime or 0) then return (a.fileTime or 0) > (b.fileTime or 0) end
		return tostring(a.fileName) < tostring(b.fileName)
	end)
end

-- An engine text in the information popup, by its string reference.
function popupInfo(reference)
	TEXT_popup_info = reference
	Velmora_PushMenu('POPUP_INFO')
end

-- The popup's text: TEXT_popup_info holds either the text or its string reference.
function popupInfoText()
	if type(TEXT_popup_info) == 'number' then return Velmora_FetchString(TEXT_popup_info) end
	return tostring(TEXT_popup_info or '')
end

-- The engine calls this once start-up is over, when the bound objects exist; the sample's
-- scripts set everything up as they load and have nothing left to do then.
function onInitComplete() end

-- The sample's world screen has no side bars.
function popSidebars() end

-- The world screen asks every frame: the area title shows from the world's first frame after it
-- opened and closes once it has been up there for a few seconds of the clock.
areaTitleSeconds = 3
function checkAreaTitlePop()
	if Velmora_IsMenuOnStack('AREA_TITLE') == nil then return end
	if areaTitleOpenedAt == nil then areaTitleOpenedAt = Velmora_GetClockTicks() end
	if Velmora_GetClockTicks() - areaTitleOpenedAt >= areaTitleSeconds * 1000 then
		Velmora_PopMenu('AREA_TITLE')
	end
end

-- The world's short notices (a refused rest, for one) over the action bar for a few seconds of
-- the clock.
bottomMessageSeconds = 4
function showBottomMessage(text)
	bottomMessage, bottomMessageAt = tostring(text or ''), Velmora_GetClockTicks()
	if Velmora_IsMenuOnStack('BOTTOM_MESSAGE') == nil then Velmora_PushMenu('BOTTOM_MESSAGE') end
end
function bottomMessageShown()
	return bottomMessage ~= nil and bottomMessage ~= '' and
		Velmora_GetClockTicks() - (bottomMessageAt or 0) < bottomMessageSeconds * 1000
end

-- The combat log and the message box keep their lines for the world's menus.
combatLogLines = combatLogLines or {}
dialogMessages = dialogMessages or {}
-- In this engine mode a conversation's lines come as message lines: the conversation panel takes
-- the speaker's words that follow each new state (clearDialogResponses) and each reply's line,
-- which carries the reply's marker, into worldPlayerDialogChoices.
worldPlayerDialogChoices = worldPlayerDialogChoices or {}
worldNPCDialogText = worldNPCDialogText or ''
dialogSpeakerWords = false
function clearDialogResponses()
	worldPlayerDialogChoices = {}
	worldNPCDialogText = ''
	dialogSpeakerWords = true
end
function addDialogMessage(line, reference, dialog)
	dialogMessages[#dialogMessages + 1] = { text = line, reference = reference, dialog = dialog }
	if reference ~= nil then
		worldPlayerDialogChoices[#worldPlayerDialogChoices + 1] = { marker = reference, text = line }
		dialogSpeakerWords = false
	elseif dialog and dialogSpeakerWords then
		worldNPCDialogText = worldNPCDialogText ~= '' and worldNPCDialogText .. '\n' .. line or line
	end
end
-- A line without its colour codes, for the panel's own text colours.
function dialogPlainText(line)
	return ((line or ''):gsub('%^0x%x%x%x%x%x%x%x%x', ''):gsub('%^%-', ''):gsub('^%s+', ''))
end
-- The four reply buttons show a page of the replies and the more button turns the page; the
-- engine makes a new table for each set of replies, which starts at its first page.
dialogReplyFirst = 0
local dialogReplyChoices = nil
local function dialogReplyChoice(place)
	if worldPlayerDialogChoices ~= dialogReplyChoices then
		dialogReplyChoices = worldPlayerDialogChoices
		dialogReplyFirst = 0
	end
	return (worldPlayerDialogChoices or {})[place + dialogReplyFirst]
end
function dialogReplyText(place)
	local choice = dialogReplyChoice(place)
	return choice ~= nil and dialogPlainText(choice.text) or ''
end
function dialogReplyMarker(place)
	local choice = dialogReplyChoice(place)
	return choice ~= nil and choice.marker or -1
end
function dialogMoreRepliesShown()
	return #(worldPlayerDialogChoices or {}) > 4
end
function dialogMoreReplies()
	dialogReplyChoice(1)
	dialogReplyFirst = dialogReplyFirst + 4
	if dialogReplyFirst >= #(worldPlayerDialogChoices or {}) then dialogReplyFirst = 0 end
end
-- The button that goes on shows while the speaker's words stand alone and the player leads the
-- conversation.
function dialogContinueShown()
	return #worldPlayerDialogChoices == 0 and (dialogButtonText or '') ~= '' and worldScreen ~= nil and
		worldScreen:GetInControlOfDialog()
end
-- This interface has no log panel of its own: the message box shows the log's lines too, so a
-- speaker's line is read under its name.
function addCombatLogLine(line)
	combatLogLines[#combatLogLines + 1] = line
	addDialogMessage(line)
end
-- The message box has one fixed size here; it shows the newest lines.
function resizeDialog() end
function messageBoxText(count)
	local first = math.max(1, #dialogMessages - count + 1)
	local lines = {}
	for i = first, #dialogMessages do lines[#lines + 1] = dialogMessages[i].text end
	return table.concat(lines, '\n')
end
-- The game variables of the sample's scripts that the message box reports, by the label of
-- the line it shows once the variable is set. A script that sets a variable again on every pass
-- is reported once, when the value changes.
globalReports = { GLADE_STIRS = 'GLADE_STIRS', HALL_REACHED = 'HALL_REACHED' }
reportedGlobals = reportedGlobals or {}
-- While the journal opens (initializedSpeedy) the variables make its quests instead.
questGlobals = { HALL_REACHED = 3213 }
function onSetGlobal(name, value)
	if initializedSpeedy then
		if questGlobals[name] ~= nil and value ~= 0 then journalQuests[#journalQuests + 1] = Velmora_FetchString(questGlobals[name]) end
		return
	end
	local label = globalReports[name]
	if label == nil or reportedGlobals[name] == value then return end
	reportedGlobals[name] = value
	if value ~= 0 then addDialogMessage(t(label)) end
end

-- A session's character and player slots as the lobby lists them (1 to 6).
characterSlots = characterSlots or {}
playerSlots = playerSlots or {}
function clearCharacterSlot(slot, hosting)
	characterSlots[slot] = nil
end
function clearPlayerSlot(slot, hosting)
	playerSlots[slot] = nil
end

-- The container and quick-loot panels: an item's shown name (its own, else its resource name),
-- '' for an empty place.
function lootItemName(list, index)
	local item = list and list[index]
	if item == nil then return '' end
	if item.name ~= nil and item.name ~= '' then return item.name end
	return item.res or ''
end

-- The icon of the item at a place of a list, '' for an empty place; its stack size when above 1.
function lootItemIcon(list, index)
	local item = list and list[index]
	return item ~= nil and item.icon or ''
end
function lootItemCount(list, index)
	local item = list and list[index]
	if item == nil or item.count == nil or item.count < 2 then return 0 end
	return item.count
end

-- The ground items near the first selected creature as item tables, from 0.
function groundLootItems()
	local items = {}
	for i, entry in pairs(loot and loot.groundItems or {}) do items[i] = entry.item end
	return items
end

function quickLootTake(index)
	local entry = loot and loot.groundItems and loot.groundItems[index]
	if entry ~= nil then worldScreen:OnGroundButtonClick(entry.slotId, entry.containerId, entry.item.res) end
end

-- Character generation's own scripts.
Velmora_DoFile('chargen')

-- The inventory menu over the characters table of the shown member (the global id); the slot
-- clicked last is the one the Use and Identify buttons act on.
inventorySlot = nil
function inventoryEntry(slot)
	local member = characters and id and characters[id]
	return member and member.equipment and member.equipment[slot]
end
function inventoryIcon(slot)
	local entry = inventoryEntry(slot)
	return entry and entry.item and entry.item.icon or ''
end
function inventoryCount(slot)
	local entry = inventoryEntry(slot)
	local count = entry and entry.item and entry.item.count
	if count == nil or count < 2 then return 0 end
	return count
end
-- A press on a slot: 1 keeps the picked-up item with the pointer, 2 ends the drag, 0 refuses.
function inventorySwap(slot)
	inventorySlot = slot
	return Velmora_SwapSlot(slot)
end
-- Every slot on the same frame; the highlight outline tells what a held item may go to.
function getInventoryBam(entry) return 'SMPLSLOT' end
function showItemDescriptionInventory(slotName) end
-- A slot's tooltip: the name of its item.
function inventoryTooltip(slot)
	local entry = inventoryEntry(slot)
	return entry and entry.item and entry.item.name or ''
end
-- A party member's button: its name where the portrait tooltip gives one, else its place.
function inventoryMemberName(portrait)
	local text = Velmora_GetPortraitTooltip ~= nil and Velmora_GetPortraitTooltip(portrait) or nil
	if text == nil or text == '' then return tostring(portrait + 1) end
	return (string.match(text, '^[^\n]*'))
end
-- A double click opens a bag where it lies.
function slotDoubleClick(slotName)
	local entry = inventorySlot and inventoryEntry(inventorySlot)
	if entry ~= nil and entry.useMode == 3 and entry.item ~= nil then Velmora_OpenInventoryContainer(entry.item.res) end
end
-- Use: a bag opens as the container it is, anything else is used by the screen.
function inventoryUse()
	local entry = inventorySlot and inventoryEntry(inventorySlot)
	if entry == nil then return end
	if entry.useMode == 3 and entry.item ~= nil then
		Velmora_OpenInventoryContainer(entry.item.res)
	else
		Velmora_OnUseButtonClick(inventorySlot, inventoryUseKind())
	end
end
function inventoryUseKind()
	local entry = inventorySlot and inventoryEntry(inventorySlot)
	return entry and entry.useMode or -1
end
function inventoryTitle()
	local member = characters and id and characters[id]
	return member and member.name or ''
end
-- After every move of an item: the sample's menus read the characters table afresh each frame, so
-- there is no cached statistics display to reset.
function resetStatsDisplay() end

-- The store's menus: the chooser's buttons are named by their panels' tooltips, and one panel
-- menu shows beside the chooser at a time.
storePanelMenu = nil
function storePanelLabel(button)
	local tip = storeScreen:GetPanelButtonToolTip(button)
	if tip == -1 then return '' end
	return Velmora_FetchString(tip)
end
function storeClosePanel()
	if storePanelMenu then Velmora_PopMenu(storePanelMenu) end
	storePanelMenu = nil
end
function storeOpenPanelId(panel)
	local menu = storeScreen:GetMenuName(panel or -1)
	if menu == nil then return end
	storeClosePanel()
	storePanelMenu = menu
	storeCurMenuId = panel
	Velmora_PushMenu(menu)
end
function storeOpenPanel(button) storeOpenPanelId(storeScreen:GetPanelButtonPanelId(button)) end
local function storeMark(entry) return entry.highlight == 1 and '> ' or '   ' end
function storeWareText(row)
	local entry = store and store.storeItems and store.storeItems[row]
	if entry == nil or entry.label == nil then return '' end
	local count = entry.amountSelected and entry.amountSelected > 1 and (' x' .. entry.amountSelected) or ''
	return storeMark(entry) .. entry.label .. count .. '   ' .. entry.value .. ' ' .. Velmora_FetchString(1065)
end
-- A marked row in gold; a ware the customer cannot use in the ember colour.
function storeWareColour(row)
	local entry = store and store.storeItems and store.storeItems[row]
	local name = entry and entry.item and entry.item.tint and entry.item.tint ~= '' and 'ember' or 'parchment'
	if entry ~= nil and entry.highlight == 1 then name = 'gold' end
	return tonumber(fontcolors[name], 16)
end
function storeGoodColour(row)
	local entry = store and store.groupItems and store.groupItems[row]
	return tonumber(fontcolors[entry ~= nil and entry.highlight == 1 and 'gold' or 'parchment'], 16)
end
-- The party's gold, beside the chooser whichever panel shows.
function storeGoldText() return Velmora_FetchString(1250) .. ': ' .. game:GetPartyGold() end
-- A row of the goods, identify or cure list: its mark, its name and its price.
function storeServiceText(list, row)
	local entry = list and list[row]
	if entry == nil or entry.label == nil then return '' end
	return storeMark(entry) .. entry.label .. '   ' .. entry.value .. ' ' .. Velmora_FetchString(1065)
end
function storeGoodText(row) return storeServiceText(store and store.groupItems, row) end
function storeDrinkText(row)
	local entry = store and store.drinks and store.drinks[row]
	if entry == nil then return '' end
	return (storeDrinkChosen == row and '> ' or '   ') .. entry.name .. '   ' .. entry.value .. ' ' .. Velmora_FetchString(1065)
end
function storeDrinkColour(row)
	return tonumber(fontcolors[storeDrinkChosen == row and 'gold' or 'parchment'], 16)
end
-- A click chooses a drink; the Buy button orders it, once a press.
storeDrinkChosen = storeDrinkChosen or 0
function storeOrderDrink()
	if store and store.drinks and store.drinks[storeDrinkChosen] then storeScreen:OnBuyDrinkButtonClick(storeDrinkChosen - 1) end
end

-- The action bar: the tooltips the bar writes for its buttons, the labels over the left-hand
-- panel's buttons (the bar's state 120), whether its buttons show and the state the sample's bar
-- buttons ask for; the context bar stands open while the bar lists spells.
actionBarTooltip = actionBarTooltip or {}
local actionBarPanels = false
local actionBarPanelLabels = {1226, 1227, 1228, 1229, 1230, 1231, 1232, 1233}
function actionBarLabel(button)
	local label = actionBarPanels and actionBarPanelLabels[button + 1]
	return label and Velmora_FetchString(label) or ''
end
-- The twelve buttons show once the player has asked for them with the bar's button, while the bar
-- has any: a state the engine sets by itself never lays them over the bottom of the world.
local actionBarState = 0
function actionBarShown()
	return actionBarState ~= 0 and buttonArray ~= nil and buttonArray:GetNumberOccupiedSlots() > 0
end
-- The context bar heads the spells while the bar shows them, and with the bar's buttons it goes.
function actionBarShowsSpells() return actionBarState == 116 and actionBarShown() end
-- The bar's one button shows the weapons, the skills, the spells, the quick items and the
-- left-hand panel in turn; an empty bar starts again with the weapons. Its label names the row it
-- shows, its tooltip the row a click brings.
local actionBarCycle = {[115] = 116, [116] = 117, [117] = 120, [118] = 116, [120] = 115}
local actionBarLabels = {[115] = 1234, [116] = 1235, [117] = 3987, [118] = 4396, [120] = 1236}
local actionBarNextTooltips = {[115] = 1224, [116] = 1223, [117] = 3988, [118] = 1209, [120] = 1225}
local function actionBarNext()
	if not actionBarShown() then return 115 end
	-- After the weapons come the selected member's skills, for a member the rules give any.
	if actionBarState == 115 and g_QRM ~= nil and g_QRM:SpecialAbilitiesContextClickable() then return 118 end
	return actionBarCycle[actionBarState] or 115
end
function actionBarModeLabel()
	return Velmora_FetchString(actionBarLabels[actionBarShown() and actionBarState or actionBarNext()] or 1234)
end
function actionBarNextTooltip() return Velmora_FetchString(actionBarNextTooltips[actionBarNext()]) end
function actionBarShowNext() actionBarShow(actionBarNext()) end
-- A new or loaded game starts with the bar's rows hidden until the player asks, and without the
-- spells' heading the old game left over the world.
function actionBarReset()
	actionBarState = 0
	actionBarPanels = false
	if Velmora_IsMenuOnStack('WORLD_CONTEXT_BAR') then Velmora_PopMenu('WORLD_CONTEXT_BAR') end
end
function actionBarShow(state)
	actionBarState = state
	actionBarPanels = state == 120
	if state ~= 116 and Velmora_IsMenuOnStack('WORLD_CONTEXT_BAR') then Velmora_PopMenu('WORLD_CONTEXT_BAR') end
	if buttonArray ~= nil then
		-- Twice: the row becomes its own previous state, so that the bar's return after a spell or
		-- weapon is chosen, or after a click in the world, comes back to the row the player chose.
		buttonArray:SetState(state)
		buttonArray:SetState(state)
	end
end


-- The store's question before resting in a room answers here.
function storeRest() storeScreen:RestParty() end

-- The journal's side of the UI: what the player has read, the entries as the journal reports them,
-- and the chapter the journal screen shows (the engine reads "chapter" when a note is edited).
chapter = chapter or 0
journalRead = journalRead or {}
journalEntries = journalEntries or {}
journalFlash = journalFlash or nil
journalHighlighted = journalHighlighted or nil
-- 0 makes the engine show a notice: the entry is new to the player.
function checkEntryComplete(reference, kind)
	return journalRead[reference] and 1 or 0
end
function updateJournalEntry(reference, time, kind, chapterOf, timeText)
	local entry = journalEntries[reference] or {}
	entry.kind, entry.chapter, entry.timeText = kind, chapterOf, timeText
	if time ~= -1 then entry.time = time end
	journalEntries[reference] = entry
end
function removeJournalEntry(reference)
	journalEntries[reference] = nil
	journalRead[reference] = nil
end
function removeUserEntry(reference)
	removeJournalEntry(reference)
end
function showTextFlash(header, reference, duration)
	journalFlash = {header = header, reference = reference, duration = duration}
end
function highlightJournalButton(reference)
	journalHighlighted = reference
	journalRead[reference] = true
end

-- The spell books (the menu SPELLS serves both): which book drew last, its pages and lists, and
-- the contingency and sequencer panel of the mage book.
spellBookKind = spellBookKind or 'mage'
function refreshMageBook() spellBookKind = 'mage' end
function refreshPriestBook() spellBookKind = 'priest' end
function refreshMageContingency() end
function pushSidebars() end
function unmemorizingMageSpell(name) end
function unmemorizingPriestSpell(name) end
function destroyMemorizationSparkle(i) return false end
function spellBookScreen() return spellBookKind == 'priest' and priestScreen or mageScreen end
function spellBookEnabled()
	if spellBookKind == 'priest' then return priestBookEnabled == true end
	return mageBookEnabled == true
end
function spellBookLevelShown(level)
	if spellBookKind == 'priest' then return level <= 6 end
	return level <= (maxMagePage or 9)
end
function spellBookTitle()
	return Velmora_FetchString(2222) .. '   ' .. Velmora_FetchString(2212) .. ' ' .. (spellBookScreen():GetSpellLevel() + 1)
end
function spellBookKnown()
	local record = id and characters and characters[id]
	local book = record and record[spellBookKind == 'priest' and 'priestSpells' or 'mageSpells']
	return book and book[spellBookScreen():GetSpellLevel() + 1] or {}
end
function spellBookMemorised()
	local out = {}
	for _, entry in ipairs(spellBookKnown()) do
		if entry.memorizedCount > 0 then out[#out + 1] = entry end
	end
	return out
end
local function spellName(entry) return entry and Velmora_FetchString(entry.name) or '' end
function spellKnownText(row) return spellName(spellBookKnown()[row]) end
function spellMemorisedText(row)
	local entry = spellBookMemorised()[row]
	if entry == nil then return '' end
	return spellName(entry) .. '   ' .. entry.castableCount .. '/' .. entry.memorizedCount .. ' ' .. Velmora_FetchString(2221)
end
function spellBookSetLevel(level) spellBookScreen():SetSpellLevel(level - 1) end
function spellBookMemorize(row)
	local entry = spellBookKnown()[row]
	if entry ~= nil and bookMode ~= 1 then spellBookScreen():MemorizeSpell(entry.level, entry.index) end
end
-- A memorised row gives a copy up, or while a contingency or sequencer is open stores one.
function spellBookGiveUp(row)
	local entry = spellBookMemorised()[row]
	if entry == nil then return end
	if bookMode == 1 then
		local column = showContingency and 0 or 1
		if entry.castableCount > 0 and #(sequencerSpells or {}) < (contingencyMaxSpells or 0)
			and mageScreen:SpellAllowedForContingency(column, entry.resref) then
			mageScreen:SequenceSpell(entry.resref)
		end
		return
	end
	spellBookScreen():UnmemorizeSpell(entry.level, entry.memorizedIndex)
end
function spellPickText(row)
	local entry = sequencerSpells and sequencerSpells[row]
	return spellName(entry)
end
function spellBookUnpick(row)
	local entry = sequencerSpells and sequencerSpells[row]
	if entry == nil then return end
	mageScreen:UnSequenceSpell(entry.resref)
	table.remove(sequencerSpells, row)
end
local function choiceText(list, row, current)
	local entry = list and list[row]
	if entry == nil then return '' end
	return (row == current and '> ' or '   ') .. Velmora_FetchString(entry.strref)
end
function contingencyConditionText(row) return choiceText(contingencyConditions, row, currentContingencyCondition) end
function contingencyTargetText(row) return choiceText(contingencyTargets, row, currentContingencyTarget) end
function spellBookConfirmable()
	return #(sequencerSpells or {}) > 0 and (not showContingency or (currentContingencyCondition ~= nil and currentContingencyTarget ~= nil))
end
function spellBookConfirm()
	mageScreen:DoneSequencingSpells()
	currentContingencyCondition, currentContingencyTarget = nil, nil
	mageScreen:SelectEngine(worldScreen)
end
function spellBookCancel()
	mageScreen:CancelSequencingSpells()
	sequencerSpells = nil
	mageScreen:SelectEngine(worldScreen)
end
function spellBookClose()
	if bookMode == 1 and sequencerSpells ~= nil then return spellBookCancel() end
	spellBookScreen():SelectEngine(worldScreen)
end
function spellBookContingencies()
	local record = id and characters and characters[id]
	return record and record.contingencySpells or {}
end
function spellContingencyText(row)
	local entry = spellBookContingencies()[row]
	if entry == nil then return '' end
	local names = {}
	for _, spell in ipairs(entry.spells or {}) do names[#names + 1] = spellName(spell) end
	return Velmora_FetchString(entry.condition) .. ': ' .. table.concat(names, ', ')
end

-- ---- The world screen's keys ----
-- Our key for each key id (the id is the binding's slot + 1): the side screens, the action bar's
-- buttons and modes, the quick weapons and items, the party, the zoom and scroll keys, the
-- panels, and two spell keys that findKeyNameById names. A key code holds one id only.
local keypad8, keypad6, keypad2, keypad4 = 0x40000060, 0x4000005E, 0x4000005A, 0x4000005C
local function f(n) return 0x40000039 + n end
keyBindings = {
	{'i', 1}, {'c', 2}, {'w', 3}, {'j', 4}, {'m', 5}, {'b', 6}, {'p', 7}, {'o', 8}, {'u', 9},
	{'g', 10}, {'t', 11}, {'a', 12}, {'s', 13}, {'e', 14}, {'/', 15}, {'f', 16}, {'k', 17},
	{'n', 18}, {',', 19}, {'.', 20}, {';', 21}, {'9', 22}, {'0', 23},
	{'l', 24}, {'h', 25}, {']', 26}, {0x40000049, 27}, {0x4000004A, 28}, {'q', 29}, {'y', 30},
	{'[', 31}, {'z', 32},
	{'1', 37}, {'2', 38}, {'3', 39}, {'4', 40}, {'5', 41}, {'6', 42}, {'7', 43}, {'8', 44},
	{f(12), 45},
	{f(1), 176}, {f(2), 177}, {f(3), 178}, {f(4), 179}, {f(5), 180}, {f(6), 181},
	{f(7), 182}, {f(8), 183}, {f(9), 184}, {f(10), 185}, {f(11), 186},
	{'`', 187}, {'-', 188}, {'=', 189},
	{keypad8, 190}, {keypad6, 191}, {keypad2, 192}, {keypad4, 193},
	{'r', 194}, {'\\', 195}, {0x4000004E, 196}, {0x4000004B, 197}, {"'", 198}, {127, 199},
	{0x4000004D, 200},
	{'x', 51}, {'v', 52},
}
function loadBindings()
	for _, binding in ipairs(keyBindings) do
		local key = binding[1]
		if type(key) == 'string' then key = string.byte(key) end
		Velmora_SetKey(key, binding[2])
	end
end
-- The spell keys' names: the dart of the mage's book and the priest's vigil.
keyNames = { [51] = 1654, [52] = 1655 }
function findKeyNameById(id) return keyNames[id] or 0 end

-- The conversation panel's continue button and its replies, as the world screen's keys ask.
function getDialogButtonClickable() return dialogContinueShown() end
function getResponsePickable() return false end
function onDialogButtonClick() worldScreen:StepDialog() end

-- The action bar's context menus (115 to 118): the context bar shows with the bar's state.
function actionbarResetState() Velmora_PopMenu('WORLD_CONTEXT_BAR') end
function showContextMenu(n)
	lastShownContextMenu = n
	if n == 115 then actionBarShow(115) end
	Velmora_PushMenu('WORLD_CONTEXT_BAR')
end
sidebarShown = sidebarShown or { LEFT = true, RIGHT = true }
function toggleSidebar(side) sidebarShown[side] = not sidebarShown[side] end
formationsMenuShown = formationsMenuShown or false
function toggleFormationsMenu() formationsMenuShown = not formationsMenuShown end

-- The combat log's lines, newest last, as the WORLD_COMBATLOG panel shows them.
combatLogToggle = combatLogToggle or 0
function combatLogText()
	local first = math.max(1, #combatLogLines - 11)
	local lines = {}
	for i = first, #combatLogLines do lines[#lines + 1] = combatLogLines[i] end
	return table.concat(lines, '\n')
end

-- The journal's page: the quests initQuests and onSetGlobal make, then the entries the journal
-- reports (updateJournalEntry), in the order of their game time.
journalQuests = journalQuests or {}
journalVariables = journalVariables or {}
function journalText()
	local lines = {}
	for _, quest in ipairs(journalQuests) do lines[#lines + 1] = quest end
	local entries = {}
	for reference, entry in pairs(journalEntries) do entries[#entries + 1] = {reference = reference, time = entry.time or 0} end
	table.sort(entries, function(a, b) if a.time ~= b.time then return a.time < b.time end return a.reference < b.reference end)
	for _, entry in ipairs(entries) do lines[#lines + 1] = Velmora_FetchString(entry.reference) end
	if #lines == 0 then return Velmora_FetchString(3209) end
	return table.concat(lines, '\n\n')
end

-- The two-button question: its text, and the function its Yes calls.
popup2Reference, popup2Name, popup2Accept, popup2CancelName, popup2Cancel = nil, nil, nil, nil, nil
function popup2Button(reference, name, accept, cancelName, cancel)
	popup2Reference, popup2Name, popup2Accept, popup2CancelName, popup2Cancel = reference, name, accept, cancelName, cancel
	Velmora_PushMenu('POPUP_2BUTTON')
end
function popup2Yes()
	Velmora_PopMenu('POPUP_2BUTTON')
	if type(popup2Accept) == 'function' then popup2Accept(popup2Name) end
end
function popup2No()
	Velmora_PopMenu('POPUP_2BUTTON')
	if type(popup2Cancel) == 'function' then popup2Cancel() end
end

-- The journal's own notes: the field's text added at the end of the current chapter; the newest
-- note (kind 0) edited to the field's text, in the chapter it was written in (an empty text
-- deletes it), or deleted.
journalNoteEdit = journalNoteEdit or ''
function journalNewestNote()
	local newest, newestTime = nil, nil
	for reference, entry in pairs(journalEntries) do
		local time = entry.time or 0
		-- Notes of one moment: the later reference was written later.
		if entry.kind == 0 and (newestTime == nil or time > newestTime or (time == newestTime and reference > newest)) then
			newest, newestTime = reference, time
		end
	end
	return newest
end
function journalAddNote()
	if journalNoteEdit == nil or journalNoteEdit == '' then return end
	Velmora_OnAddUserEntry(journalNoteEdit)
	journalNoteEdit = ''
end
function journalEditNote()
	local reference = journalNewestNote()
	if reference == nil then return end
	chapter = journalEntries[reference].chapter or chapter
	Velmora_OnEditUserEntry(reference, journalNoteEdit or '')
	journalNoteEdit = ''
end
function journalDeleteNote()
	local reference = journalNewestNote()
	if reference ~= nil then Velmora_OnRemoveUserEntry(reference) end
end

-- ---- the save and load screens' lists ----

-- The container panel's heading over the container's column: the chests carry the chest's icon,
-- the other containers of the sample are piles on the ground.
function containerHeading()
	return t(loot ~= nil and loot.containerIcon == 'SMCHSTI' and 'CONTAINER_CHEST' or 'CONTAINER_GROUND')
end

-- The key hook of a field that is its page's purpose: Return (or the keypad's Enter) confirms
-- the page when its Done may be pressed, and keeps the field's keyboard when it may not; every
-- other key edits the text.
function confirmOnReturn(clickable, confirm)
	if key_pressed ~= 13 and key_pressed ~= 1073741912 then return 1 end
	if clickable() then confirm() end
	return -1
end

-- The load screen's chosen save and what it shows of it.
function loadChosenSave() return (sortedSaves or {})[selectedSave or 0] end
-- The arrow keys move the choice a row, the first key choosing the first or the last save; the
-- list scrolls the chosen row into its 17 rows.
function loadStep(step)
	local count = #(sortedSaves or {})
	if count == 0 then return end
	local row = (selectedSave or 0) + step
	if (selectedSave or 0) == 0 then row = step > 0 and 1 or count end
	selectedSave = math.max(1, math.min(count, row))
	Velmora_SetScrollTop('loadList', math.max(0, (selectedSave - 17) * 28))
end
function loadChosenDetail(field)
	local save = loadChosenSave()
	return save ~= nil and tostring(save[field] or '') or ''
end
function loadChosenPortrait(place)
	local save = loadChosenSave()
	return save ~= nil and save['hasPortrait' .. place] == 1
end

-- The save screen's rows: the saves as sortSaves orders them, then the empty slot, whose index
-- is the screen's last.
function saveSlots()
	local rows = {}
	for i, save in ipairs(sortedSaves or {}) do rows[i] = save end
	rows[#rows + 1] = { slotIndex = #((gameSaves or {}).files or {}), slotName = Velmora_FetchString(3405), time = '' }
	return rows
end
function saveChosenSlot() return saveSlots()[saveChosen or 0] end
function saveSlotText(row, field)
	local slot = saveSlots()[row]
	return slot ~= nil and tostring(slot[field] or '') or ''
end
-- A saved slot offers its name for the new save; the empty slot the screen's default name.
function saveChooseSlot(row)
	saveChosen = row
	local slot = saveSlots()[row]
	if slot == nil then return end
	if slot.fileName ~= nil then
		saveNameEdit = slot.slotName
	else
		saveScreen:SetDefaultSaveName()
		saveNameEdit = defaultSaveName or ''
	end
end

-- The options a save keeps (read back as saveOptions when it is loaded): the tooltip delay and
-- the music and effects volumes of the options panel's sliders.
function getSaveOptionsAsString()
	return string.format('saveOptions = { tooltips = %d, music = %d, effects = %d }', Velmora_GetOption(1, 8),
	                     Velmora_GetOption(4, 7), Velmora_GetOption(2, 7))
end

-- The chapter screen's background number (the chapter, 62 a picture, 63 an epilogue, else the
-- table's number + 50), and the epilogue's next picture every few seconds.
chapterBackgroundNumber = 0
epilogueImageIndex = 0
function setChapterBackground(number)
	chapterBackgroundNumber = number
end
function incrementEpilogueImages()
	epilogueImageIndex = epilogueImageIndex + 1
end
-- The movies' subtitles: movie, first and last frame, string reference, horizontal and vertical
-- alignment (2 centre, 1 bottom).
movies = {
	{'OPENING', 1, 30, 3473, 2, 1},
}

-- The texts of the buttons the engine's popups name, else the popup's own default.
popupButtonTexts = { CHARACTER_FILE_BUTTON = 3791, SAVED_GAME_BUTTON = 3792, CANCEL_BUTTON = 3793 }
function popupButtonText(name, default)
	return Velmora_FetchString(popupButtonTexts[name or ''] or default)
end

-- The three-button question: its text, and one name and function per button.
popup3Reference, popup3Names, popup3Actions = nil, {}, {}
function popup3Button(reference, name1, action1, name2, action2, name3, action3)
	popup3Reference, popup3Names, popup3Actions = reference, {name1, name2, name3}, {action1, action2, action3}
	Velmora_PushMenu('POPUP_THREEBUTTON')
end
function popup3Press(index)
	Velmora_PopMenu('POPUP_THREEBUTTON')
	if type(popup3Actions[index]) == 'function' then popup3Actions[index]() end
end

-- The chosen character file's portrait and description in the import list.
function characterSelectDetail(field)
	local entry = character_select and characterSelectChosen and character_select[characterSelectChosen]
	return entry and entry[field] or ''
end
-- Leaving the list after a character was imported starts the character over.
function characterSelectCancel()
	Velmora_PopMenu('CHARACTER_SELECT')
	if characterSelectChosen ~= nil then createCharScreen:OnMainCancelButtonClick() end
	characterSelectChosen = nil
end

-- The buy/sell panel's bag button: the resource of the first marked bag among the goods.
function storeBagToOpen()
	for _, entry in ipairs(store and store.groupItems or {}) do
		if entry.highlight == 1 and entry.item ~= nil and entry.item.isBag == 1 then return entry.item.res end
	end
end
-- The character record over the characters table of currentID; updateAttrTable is what the
-- record runs after it built the table afresh (the menu reads it each frame, so nothing is kept).
function recordMember() return characters and currentID and characters[currentID] end
function updateAttrTable() end
function recordTitle()
	local member = recordMember()
	if member == nil then return '' end
	return (member.name or '') .. '   ' .. (member.class or '')
end
function recordAbilities()
	local member = recordMember()
	if member == nil then return '' end
	local lines = {}
	local attributes = member.attr or {}
	for _, key in ipairs({'str', 'dex', 'con', 'int', 'wis', 'cha'}) do
		local entry = attributes[key]
		if entry ~= nil then lines[#lines + 1] = Velmora_FetchString(entry.strRef or -1) .. ': ' .. tostring(entry.current) end
	end
	if member.HP ~= nil then
		lines[#lines + 1] = ''
		lines[#lines + 1] = Velmora_FetchString(3691) .. ': ' .. tostring(member.HP.current) .. ' / ' .. tostring(member.HP.max)
	end
	if member.AC ~= nil then lines[#lines + 1] = Velmora_FetchString(3692) .. ': ' .. tostring(member.AC.current) end
	return table.concat(lines, '\n')
end
function recordDetails()
	local member = recordMember()
	if member == nil then return '' end
	local lines = {}
	local levels = member.classlevel
	if levels ~= nil and levels.level ~= nil then
		lines[#lines + 1] = Velmora_FetchString(3707) .. ': ' .. tostring(levels.level.current)
		lines[#lines + 1] = Velmora_FetchString(3708) .. ': ' .. tostring(levels.level.xp)
		lines[#lines + 1] = Velmora_FetchString(3709) .. ': ' .. tostring(levels.level.nextLvlXp)
	end
	for _, key in ipairs({'first', 'second', 'third'}) do
		local class = levels and levels[key]
		if class ~= nil and (class.details or '') ~= '' then lines[#lines + 1] = '' lines[#lines + 1] = class.details end
	end
	if (member.details or '') ~= '' then lines[#lines + 1] = '' lines[#lines + 1] = member.details end
	return table.concat(lines, '\n')
end
-- The customise panel's party-AI options, each shown with its state.
function recordAiOptionText(index)
	local mark = characterScreen:GetTempSmartScriptLocal(index) and '[x] ' or '[ ] '
	return mark .. t('CHARACTER_AI_OPTION_' .. index)
end
-- The colour panel opened from the record's customising: its Done only closes it (the customise
-- panel's Cancel puts the colours back).
function recordColoring() return Velmora_IsMenuOnStack('CHARACTER_CUSTOMIZE') ~= nil end

-- Character generation's own-portrait step. Its pictures are the carousel's entries that the
-- portraits table does not hold: the player's own, each once by its large picture. The engine
-- reads the step's chosen large and small files at the head of list_GUICG_18_2 and
-- list_GUICG_18_4 (no call moves its selection), so a pick puts the chosen picture there.
local function chargenCustomPortraitNames()
	local stock, names = {}, {}
	for _, entry in ipairs(portraits or {}) do stock[entry[1]] = true end
	local first = createCharScreen:GetCurrentPortrait()
	local name, steps = first, 0
	-- Once round the carousel, then back by as many steps: the shown portrait stays the shown one
	-- even when two entries give one picture.
	for _ = 1, 256 do
		if name ~= '' and not stock[name] and not stock[string.sub(name, 1, -2)] then names[#names + 1] = name end
		createCharScreen:IncCurrentPortrait()
		steps = steps + 1
		name = createCharScreen:GetCurrentPortrait()
		if name == first then break end
	end
	for _ = 1, steps do createCharScreen:DecCurrentPortrait() end
	return names
end
function chargenCustomPortraitsOffered()
	return #chargenCustomPortraitNames() > 0
end
function chargenCustomPortraitsOpen()
	chargenCustomPortraits, chargenCustomPortraitChosen = chargenCustomPortraitNames(), nil
	list_GUICG_18_2, list_GUICG_18_4 = {}, {}
end
function chargenCustomPortraitPick(row)
	local name = chargenCustomPortraits and chargenCustomPortraits[row]
	if name == nil then return end
	list_GUICG_18_2, list_GUICG_18_4 = { name }, { name }
end
function chargenCustomPortraitShown()
	return list_GUICG_18_2 and list_GUICG_18_2[1] or ''
end
