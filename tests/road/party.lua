-- The road of a party, as a person plays it with a real pointer and keyboard: the start menu's
-- Create Party button, the campaign's four preset characters on the party screen, one of them
-- deleted, a character of the player's own made in the empty slot through character generation's
-- buttons, the party started and every member found in the start area. This script only watches:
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
local presses = {}
for _, press in ipairs(player.presses) do
    if press[1] ~= 'START' and press[1] ~= 'WELCOME_MENU' and press[1] ~= 'CHARGEN_DIFFICULTY' then
        presses[#presses + 1] = press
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
    player.chargenWith(presses, 'backInParty')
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
    print('PLAYER: set out clickable ' .. tostring(partyImport.playbuttonclickable))
    return 'import'
end

-- The import of a character file into the next empty slot joins the road here; it goes on to
-- 'setOut' when it is done.
function stages.import()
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
    ask('shot world')
    return 'over'
end

function stages.over()
    if not done() then return end
    finish('done')
end

player.run(12000)
