-- The road of a party, as a person plays it with a real pointer and keyboard: the start menu's
-- Create Party button, the campaign's four preset characters on the party screen, one of them
-- deleted, a character of the player's own made in the empty slot through character generation's
-- buttons (its portrait one of the player's own pictures), a character file imported into the
-- next, the party started and every member found in the start area. This script only watches:
-- it says what the player does next ("PLAYER: do N click X Y what") and what came of it.
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active = player.ask, player.done, player.finish, player.active
local stages = player.stages
local wait = 0

-- The slots as the party screen's table shows them, '-' for an empty one.
local function shownNames()
    local names = {}
    for i = 1, 6 do
        local entry = partyImport and partyImport.character and partyImport.character[i] or {}
        local name = entry.name or ''
        names[i] = name ~= '' and name or '-'
    end
    return table.concat(names, ',')
end

-- A click on a menu item that waits until the item is there.
local function clickItem(name)
    local x, y = player.itemPoint(name)
    if x == nil then return false end
    ask('click %d %d %s', x, y, name)
    return true
end

local sharedStart = stages.start
function stages.start()
    if sharedStart() ~= nil then return 'createParty' end
end

function stages.createParty()
    if not done() then return end
    if not clickItem('startCreateParty') then return finish('gave up: no create party button') end
    return 'partyShown'
end

function stages.partyShown()
    if not done() then return end
    if not active(createPartyScreen) or Velmora_IsMenuOnStack('IMPORTPARTY') == nil then
        wait = wait + 1
        if wait > 600 then return finish('gave up: no party screen') end
        return
    end
    wait = 0
    print('PLAYER: the party screen shows ' .. shownNames())
    print(string.format('PLAYER: slot buttons %s / %s, set out clickable %s', partyImport.character[1].createdelete,
        partyImport.character[5].createdelete, tostring(partyImport.playbuttonclickable)))
    ask('shot party')
    return 'deletePreset'
end

-- The second preset deleted with its slot's button: the others close up.
function stages.deletePreset()
    if not done() then return end
    if not clickItem('partyCreateDelete2') then return finish('gave up: no delete button') end
    return 'deleted'
end

function stages.deleted()
    if not done() then return end
    print('PLAYER: after the delete the party screen shows ' .. shownNames())
    if not clickItem('partyCreateDelete4') then return finish('gave up: no create button') end
    return 'created'
end

-- Character generation for the empty slot: the shared presses without the start menu's and the
-- difficulty's (a party slot's character is accepted without one).
local function waitFor(menu, item, what)
    if Velmora_IsMenuOnStack(menu) ~= nil and Velmora_FindUIItemByName(item) ~= nil then
        wait = 0
        return true
    end
    wait = wait + 1
    if wait > 600 then finish('gave up: no ' .. what) end
    return false
end

-- The portrait step's Done gives way to its Own Picture button: the presses up to it, then the
-- own-picture menu's, then the rest from its Done on.
local presses, afterPortrait = {}, {}
for _, press in ipairs(player.presses) do
    if press[1] ~= 'START' and press[1] ~= 'WELCOME_MENU' and press[1] ~= 'CHARGEN_DIFFICULTY' then
        if press[2] == 'chargenPortraitDone' then
            presses[#presses + 1] = { 'CHARGEN_PORTRAIT', 'chargenPortraitCustom', step = 1 }
            afterPortrait[1] = { 'CHARGEN_CUSTOMPORTRAIT', 'chargenCustomPortraitDone', step = 2 }
        elseif #afterPortrait > 0 then
            afterPortrait[#afterPortrait + 1] = press
        else
            presses[#presses + 1] = press
        end
    end
end

function stages.created()
    if not done() then return end
    if not active(createCharScreen) then
        wait = wait + 1
        if wait > 600 then return finish('gave up: no character generation') end
        return
    end
    wait = 0
    print(string.format('PLAYER: character generation in state %d at step %d', createCharScreen:GetEngineState(),
        createCharScreen:GetCurrentStep()))
    player.chargenWith(presses, 'ownPortrait')
    return 'chargen'
end

-- The own-picture menu lists the pictures of the player's portraits folder; a click on the first
-- row shows it and lets Done give it to the character.
function stages.ownPortrait()
    if not done() or not waitFor('CHARGEN_CUSTOMPORTRAIT', 'chargenCustomPortraitList', 'own portraits') then return end
    print('PLAYER: the own portraits offer ' .. table.concat(chargenCustomPortraits or {}, ','))
    local x, y, w = Velmora_GetAreaScreen('chargenCustomPortraitList')
    local px, py = cucumber_window_point(x + math.floor(w / 2), y + 16)
    ask('click %d %d chargenCustomPortraitRow1', px, py)
    return 'ownPortraitPicked'
end

function stages.ownPortraitPicked()
    if not done() then return end
    print(string.format('PLAYER: own portrait chosen %s, done clickable %s', chargenCustomPortraitShown(),
        tostring(createCharScreen:IsDoneButtonClickable())))
    ask('shot ownPortrait')
    return 'ownPortraitDone'
end

function stages.ownPortraitDone()
    if not done() then return end
    player.chargenWith(afterPortrait, 'backInParty')
    return 'chargen'
end

function stages.backInParty()
    if not done() then return end
    if not active(createPartyScreen) or Velmora_IsMenuOnStack('IMPORTPARTY') == nil then
        wait = wait + 1
        if wait > 600 then return finish('gave up: not back on the party screen') end
        return
    end
    wait = 0
    print('PLAYER: back on the party screen with ' .. shownNames())
    print("PLAYER: the made character's portrait " .. tostring((partyImport.character[4] or {}).portrait))
    print('PLAYER: set out clickable ' .. tostring(partyImport.playbuttonclickable))
    return 'import'
end

-- A character file imported into the next empty slot: its Create opens character generation,
-- whose Import button asks where from; "Character File" lists the files of the installation's
-- characters folder, a click picks the second (a file of the current version) and Done brings it
-- in at the colour step; from there generation goes on through its buttons to Accept.
function stages.import()
    if not done() then return end
    if not clickItem('partyCreateDelete5') then return finish('gave up: no create button for the import') end
    return 'importChargen'
end

function stages.importChargen()
    if not done() or not active(createCharScreen) then return end
    if not waitFor('CHARGEN', 'chargenImportButton', 'import button') then return end
    clickItem('chargenImportButton')
    return 'importFrom'
end

function stages.importFrom()
    if not done() or not waitFor('POPUP_2BUTTON', 'popup2Accept', 'import choice') then return end
    clickItem('popup2Accept')
    return 'importList'
end

function stages.importList()
    if not done() or not waitFor('CHARACTER_SELECT', 'characterSelectList', 'character list') then return end
    local x, y, w = Velmora_GetAreaScreen('characterSelectList')
    local px, py = cucumber_window_point(x + math.floor(w / 2), y + 32 + 16)
    ask('click %d %d characterSelectRow2', px, py)
    return 'importPicked'
end

function stages.importPicked()
    if not done() then return end
    local entries = {}
    for i, entry in ipairs(character_select or {}) do entries[i] = entry.name end
    print('PLAYER: the character files offer ' .. table.concat(entries, ' | '))
    ask('shot importList')
    return 'importDone'
end

function stages.importDone()
    if not done() then return end
    clickItem('characterSelectDone')
    return 'imported'
end

local importPresses = {
    { 'CHARGEN', 'chargenMenuButton', step = 15 },
    { 'CHARACTER_COLOR', 'chargenColorDone', step = 15 },
    { 'CHARGEN_CUSTOMSOUNDS', 'chargenSoundsPlay', step = 16 },
    { 'CHARGEN_CUSTOMSOUNDS', 'chargenSoundsDefault', step = 16 },
    { 'CHARGEN_CUSTOMSOUNDS', 'chargenSoundsDone', step = 16 },
    { 'CHARGEN', 'chargenMenuButton', step = 17 },
    { 'CHARGEN_NAME', 'chargenNameDone', step = 17 },
    { 'CHARGEN', 'chargenAcceptButton', step = 18 },
}

function stages.imported()
    if not done() then return end
    if Velmora_IsMenuOnStack('CHARACTER_SELECT') ~= nil or createCharScreen:GetCurrentStep() ~= 15 then
        wait = wait + 1
        if wait > 600 then return finish('gave up: the import stayed at step ' .. createCharScreen:GetCurrentStep()) end
        return
    end
    wait = 0
    print(string.format('PLAYER: imported at step %d', createCharScreen:GetCurrentStep()))
    player.chargenWith(importPresses, 'importBack')
    return 'chargen'
end

function stages.importBack()
    if not done() then return end
    if not active(createPartyScreen) or Velmora_IsMenuOnStack('IMPORTPARTY') == nil then
        wait = wait + 1
        if wait > 600 then return finish('gave up: not back on the party screen after the import') end
        return
    end
    wait = 0
    print('PLAYER: after the import the party screen shows ' .. shownNames())
    print('PLAYER: the imported character\'s portrait ' .. tostring(partyImport.character[5].portrait))
    return 'setOut'
end

function stages.setOut()
    if not done() then return end
    ask('shot partyMade')
    return 'setOutClick'
end

function stages.setOutClick()
    if not done() then return end
    if not clickItem('partyDone') then return finish('gave up: no set out button') end
    return 'difficulty'
end

function stages.difficulty()
    if not done() then return end
    if Velmora_FindUIItemByName('chargenDifficulty3') == nil or Velmora_IsMenuOnStack('CHARGEN_DIFFICULTY') == nil then
        wait = wait + 1
        if wait > 600 then return finish('gave up: no difficulty menu') end
        return
    end
    wait = 0
    clickItem('chargenDifficulty3')
    return 'started'
end

function stages.started()
    if not done() then return end
    if not active(worldScreen) or cucumber_area() == nil then
        wait = wait + 1
        if wait > 900 then return finish('gave up: no world') end
        return
    end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    for slot = 0, 5 do
        local x, y, _, area = cucumber_member(slot)
        if x ~= nil then print(string.format('PLAYER: member %d at %d,%d in %s', slot, x, y, tostring(area))) end
    end
    print(string.format('PLAYER: after set out selected %d slot %d', cucumber_selection()))
    ask('shot world')
    return 'over'
end

function stages.over()
    if not done() then return end
    finish('done')
end

player.run(12000)
