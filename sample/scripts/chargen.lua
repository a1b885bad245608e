-- Character generation's UI scripts: the table the screen fills, the stock portraits, the steps the
-- main page lists with what was chosen in each, and the colour picker.

-- The table the screen fills (with the six ability elements it writes the rolls into), the stock
-- portraits by gender (1 man, 2 woman), and the automatic pick of mage spells the spell step runs,
-- which picks nothing so the player chooses.
chargen = chargen or {}
chargen.ability = chargen.ability or { {}, {}, {}, {}, {}, {} }
chargen.name = chargen.name or ""
chargen.extraAbilityPoints = chargen.extraAbilityPoints or 0
portraits = portraits or {
	{ 'SMPLDWN', 1 }, { 'SMPLEMB', 1 }, { 'SMPLFRN', 1 },
	{ 'SMPLDWN', 2 }, { 'SMPLEMB', 2 }, { 'SMPLFRN', 2 },
}
function autopickMageSpells()
end
currentChargenAlignment = false
charNameEdit = ""

-- What the step menus' buttons picked, by kind ('gender', 'race', 'class', 'kit', 'alignment'):
-- the screen keeps the choices in the character; the menus mark the button pressed last, and each
-- step menu forgets its pick when it opens, as the screen clears that choice.
chargenPicks = {}
function chargenPick(kind, id)
	chargenPicks[kind] = id
end
-- A choice button's frame: the cells' frames 4 to 7 are frames 0 to 3 marked as chosen.
function chargenChoiceFrame(kind, id)
	return chargenPicks[kind] == id and 4 or 0
end

-- The entry of a list the screen filled ({id, name, desc}) whose id is given; nil when none.
local function entryOf(list, id)
	for _, entry in pairs(list or {}) do
		if type(entry) == 'table' and entry.id == id then return entry end
	end
	return nil
end
local function fetch(reference)
	if type(reference) ~= 'number' then return '' end
	return Velmora_FetchString(reference)
end
-- The name of the picked entry of a list, '' when nothing was picked.
local function pickedName(list, kind)
	local entry = entryOf(list, chargenPicks[kind])
	return entry ~= nil and (fetch(entry.name):gsub('^%l', string.upper)) or ''
end
-- Whether the screen's list offers the id (the races, callings and outlooks the character may
-- take); a choice it does not offer is greyed.
function chargenOffered(listName, id)
	return entryOf(chargen[listName], id) ~= nil
end
-- The description of the picked entry, shown under a step menu's choices.
function chargenPickedDescription(listName, kind)
	local entry = entryOf(chargen[listName], chargenPicks[kind])
	return entry ~= nil and fetch(entry.desc) or ''
end
-- The name of entry n of a list the screen filled, for a choice button's text; the kits' names are
-- their lower-case titles, shown with a capital.
function chargenEntryName(listName, n)
	local list = chargen[listName]
	local entry = list ~= nil and list[n] or nil
	return entry ~= nil and (fetch(entry.name):gsub('^%l', string.upper)) or ''
end

local genderNames = { 'Man', 'Woman' }
-- The biography (step 21) opens over any step: the page behind it keeps showing that step.
chargenBiographyFrom = nil
function chargenOpenBiography()
	chargenBiographyFrom = createCharScreen:GetCurrentStep()
	createCharScreen:OnBiographyButtonClick()
end
local function stepAt()
	local s = createCharScreen:GetCurrentStep()
	return (s == 21 and chargenBiographyFrom) or s
end
-- The main page's Accept (and its Choose button's rest) as at the step behind the biography.
function chargenComplete()
	return stepAt() > 17
end
-- The main page's steps in order: a step is done once the screen has passed it (the skills step
-- is 9 and 14, and the spell steps 10 to 13 come after it); done steps show their choice.
local steps = {
	{ 'Gender', function(s) return s > 0 end, function() return genderNames[chargenPicks.gender] or '' end },
	{ 'Portrait', function(s) return s > 1 end, function() return 'Chosen' end },
	{ 'People', function(s) return s > 3 end, function() return pickedName(chargen.races, 'race') end },
	{ 'Calling', function(s) return s > 4 end, function() return pickedName(chargen.class, 'class') end },
	{ 'Kit', function(s) return s > 6 end, function()
		local name = pickedName(chargen.kit, 'kit')
		return name ~= '' and name or 'None'
	end },
	{ 'Outlook', function(s) return s > 7 end, function() return pickedName(chargen.alignment, 'alignment') end },
	{ 'Abilities', function(s) return s > 8 end, function() return 'Total ' .. tostring(chargen.totalRoll or '') end },
	{ 'Skills', function(s) return s >= 15 or (s >= 10 and s <= 13) end, function() return 'Chosen' end },
	{ 'Colours', function(s) return s > 15 end, function() return 'Chosen' end },
	{ 'Voice', function(s) return s > 16 end, function() return 'Default' end },
	{ 'Name', function(s) return s > 17 end, function() return (tostring(charNameEdit or ''):gsub('^%s+', ''):gsub('%s+$', '')) end },
}
-- The rows of the main page's step list, made again each time the list draws: the step, what was
-- chosen (nothing yet for a step to come), and whether it is the one the Choose button opens next.
chargenSteps = {}
function chargenStepRows()
	local s = stepAt()
	local rows, current = {}, nil
	for i, step in ipairs(steps) do
		local done = step[2](s)
		if not done and current == nil then current = i end
		rows[i] = { label = step[1], value = done and step[3]() or '', current = current == i }
	end
	chargenSteps = rows
	return rows
end
function chargenStepLabel(row)
	local entry = chargenSteps[row]
	if entry == nil then return '' end
	return (entry.current and '> ' or '') .. entry.label
end
function chargenStepValue(row)
	local entry = chargenSteps[row]
	return entry ~= nil and entry.value or ''
end
-- The current step's row in ember, the others in ink.
function chargenStepColour(row)
	local entry = chargenSteps[row]
	return tonumber(fontcolors[entry ~= nil and entry.current and 'ember' or 'ink'], 16)
end
-- The main page's Choose button names the step it opens.
function chargenMenuLabel()
	chargenStepRows()
	for _, row in ipairs(chargenSteps) do
		if row.current then return 'Choose ' .. row.label end
	end
	return 'All chosen'
end

-- The skills menu: a proficiency's points as pluses, and for a character with thief-skill points
-- to spend its skills with their values. The screen names no skill yet, so they are named here in
-- the order of the sample's engine mode (3).
function chargenProficiencyName(row)
	local entry = (chargen.proficiency or {})[row]
	return entry ~= nil and fetch(entry.name) or ''
end
function chargenProficiencyPoints(row)
	local entry = (chargen.proficiency or {})[row]
	if entry == nil then return '' end
	local value = entry.value or 0
	return value > 0 and string.rep('+', value) or 'none'
end
local skillNames = { [0] = 'Move silently', 'Find traps', 'Pick pockets', 'Open locks', 'Stealth' }
-- Whether the skills are shown: when the menu opened with points to spend.
chargenSkillsShown = false
function chargenOpenSkills()
	chargenSkillsShown = (chargen.extraSkillPoints or 0) > 0
end
function chargenSkillShown(row)
	return chargenSkillsShown and (chargen.thief_skill or {})[row] ~= nil
end
function chargenSkillText(row)
	local entry = (chargen.thief_skill or {})[row]
	if entry == nil then return '' end
	local name = (entry.name or -1) ~= -1 and fetch(entry.name) or skillNames[entry.id] or ''
	return name .. ' ' .. tostring(entry.value or 0) .. '%'
end
function chargenSkillPlusMinus(row, plus)
	local entry = (chargen.thief_skill or {})[row]
	if entry ~= nil then createCharScreen:OnThiefSkillPlusMinusButtonClick(entry.id, plus) end
end

-- The colour picker: each kind's strip shows its list of colours side by side; a press picks the
-- entry under it, at eventXCoord across the strip (the lists hold 32 hair, 52 skin and 126 clothing
-- colours).
local colourKinds = {
	[6] = { count = 32, set = function(i) Velmora_SetHairColor(i) end },
	[3] = { count = 52, set = function(i) Velmora_SetSkinColor(i) end },
	[2] = { count = 126, set = function(i) Velmora_SetMajorColor(i) end },
	[1] = { count = 126, set = function(i) Velmora_SetMinorColor(i) end },
}
function chargenPickColour(kind, itemName)
	local colours = colourKinds[kind]
	local _, _, width = Velmora_GetArea(itemName)
	if colours == nil or type(eventXCoord) ~= 'number' or width == nil or width <= 0 then return end
	local index = math.floor(eventXCoord * colours.count / width)
	colours.set(math.max(0, math.min(colours.count - 1, index)))
end

-- The priest memorisation menu: a row of `chargen.choose_spell` names its spell (from the priest
-- spell book of the level on show) and the copies memorised so far.
function chargenMemorizeLeft()
	return 'Memorisations left ' .. tostring(chargen.extraSpells or 0)
end
function chargenMemorizeShown(row)
	return (chargen.choose_spell or {})[row] ~= nil
end
function chargenMemorizeText(row, book)
	local entry = (chargen.choose_spell or {})[row]
	if entry == nil then return '' end
	local level = (book or priestSpells or {})[chargen.currentSpellLevelChoice or 1] or {}
	local book = level[entry.key]
	local name = book ~= nil and fetch(book.name) or ''
	if name == '' then name = tostring(entry.key) end
	return name .. '   x ' .. tostring(entry.count or 0)
end

-- The spell choice menu: a row of `chargen.choose_spell` is a spell of `spellBook` at the level on
-- show, chosen when its `enabled` is set; a spell the character knows already stays chosen and
-- cannot be pressed. The screen writes the title as a key the scripts translate.
local function chooseEntry(row)
	local entry = (chargen.choose_spell or {})[row]
	if entry == nil then return nil, nil end
	local level = (spellBook or {})[chargen.currentSpellLevelChoice or 1] or {}
	return entry, level[entry.key]
end
function chargenSpellTitle()
	local title = chargen.title or ''
	if title == 'MAGE_BOOK_LABEL' then
		return fetch(4427) .. ': Level ' .. tostring(chargen.currentSpellLevelChoice or 1)
	end
	return title
end
function chargenChooseLeft()
	return 'Spells left to choose ' .. tostring(chargen.extraSpells or 0)
end
function chargenChooseShown(row)
	return (chargen.choose_spell or {})[row] ~= nil
end
function chargenChooseText(row)
	local entry, book = chooseEntry(row)
	if entry == nil then return '' end
	local name = book ~= nil and fetch(book.name) or ''
	return name ~= '' and name or tostring(entry.key)
end
function chargenChooseFrame(row)
	local entry = chooseEntry(row)
	return entry ~= nil and (entry.enabled or entry.known) and 4 or 0
end
function chargenChooseClickable(row)
	local entry = chooseEntry(row)
	return entry ~= nil and not entry.known
end
-- The description of the spell under the pointer's last press, shown beside the list.
chargenChooseLast = nil
function chargenChoosePress(row)
	chargenChooseLast = row
	createCharScreen:OnLearnMageSpellButtonClick(row)
end
function chargenChooseDescription()
	local _, book = chooseEntry(chargenChooseLast or 0)
	return book ~= nil and fetch(book.desc) or (chargen.helpText or '')
end

-- The dual-class page: what the step asks next, and the label of its button that opens the class
-- list (step 24) or the skills (step 25).
function chargenDualClassStep()
	local s = createCharScreen:GetCurrentStep()
	if s == 24 then return 'Choose the class to take up. The old class keeps its levels; the new one starts at level 1.' end
	if s == 25 then return 'Choose the skills of the new class.' end
	if s == 27 then
		local name = pickedName(chargen.class, 'class')
		return 'The new class, ' .. (name ~= '' and name or 'chosen') .. ', is ready: Done takes it up.'
	end
	return ''
end
function chargenDualClassButton()
	return createCharScreen:GetCurrentStep() == 25 and 'Choose Skills' or 'Choose Class'
end
function chargenDualClassChoosable()
	local s = createCharScreen:GetCurrentStep()
	return s == 24 or s == 25
end
-- The class list serves the dual class too (step 24), where the screen leaves closing it to the list.
function chargenClassDone()
	if createCharScreen:GetCurrentStep() == 24 then Velmora_PopMenu('CHARGEN_CLASS') end
	createCharScreen:OnDoneButtonClick()
end
function chargenClassCancel()
	if createCharScreen:GetCurrentStep() == 24 then
		Velmora_PopMenu('CHARGEN_CLASS')
	else
		createCharScreen:OnCancelButtonClick()
	end
end
