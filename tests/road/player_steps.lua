-- What every road a person plays shares: the requests to the test ("PLAYER: do N click X Y what"),
-- answered by the test's ack.lua (`return N`) beside the script; the start menu and character
-- generation through its buttons, made by the player; the frame loop over a table of stages.
-- Loaded by a road's script: `local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()`.
local player = {}
local frames, stage, wait = 0, 'start', 0
local chargen = assert(loadfile(contentPath .. 'chargen_steps.lua', 't'))()
local asked = 0

-- The last answered request's number and the button and key releases made up to it.
local function answered()
    local f = loadfile(contentPath .. 'ack.lua', 't')
    if f == nil then return 0, 0 end
    local n, releases = f()
    return n or 0, releases or 0
end

-- Frames to let the answered input take effect once its releases have arrived.
local settle = 3
local pending = nil
function player.ask(fmt, ...)
    asked = asked + 1
    print(string.format('PLAYER: do %d ' .. fmt, asked, ...))
    pending = { number = asked, after = nil }
end
local ask = player.ask
-- True once the test has answered the last request and the frames to settle have passed.
function player.done()
    if pending == nil then return true end
    if pending.after == nil then
        local n, releases = answered()
        if n >= pending.number and cucumber_input_releases() >= releases then pending.after = frames end
        return false
    end
    if frames - pending.after < settle then return false end
    pending = nil
    return true
end
local done = player.done

function player.finish(text)
    print('PLAYER: ' .. text)
    Velmora_ShutdownGame()
    stage = 'over'
end
local finish = player.finish
function player.active(screen) return e:GetActiveEngine() == screen end
local active = player.active
function player.frames() return frames end

-- The centre of a menu item, in window pixels.
local function itemPoint(name)
    local x, y, w, h = Velmora_GetAreaScreen(name)
    if x == nil then return nil end
    return cucumber_window_point(x + math.floor(w / 2), y + math.floor(h / 2))
end
player.itemPoint = itemPoint

-- Where a player points at a creature: the middle of its figure as drawn, in window pixels; nil
-- when it is gone or outside the view.
function player.figurePoint(name)
    local x, y = cucumber_figure(name)
    if x == nil then return nil end
    return cucumber_screen_point(x, y)
end

-- The road's stages begin with these two; the road's own stages follow from 'world'.
local stages = {}
player.stages = stages

-- The start-up movies, each skipped with Escape as a player skips it.
local skipped = {}
function stages.start()
    if active(projector) then
        local movie = Velmora_GetCurrentMovie()
        if movie ~= nil and not skipped[movie] and done() then
            skipped[movie] = true
            print('PLAYER: movie skipped ' .. movie)
            ask('key Escape')
        end
        return
    end
    if not active(startEngine) or frames < 10 or Velmora_IsMenuOnStack('START') == nil then return end
    ask('shot start')
    return 'chargen'
end

-- Character generation through its buttons: the presses every harness shares, made by the player.
local index, shots = 1, {}
-- A press's item: its name, or a function naming it once its menu is up (a row found by what it
-- shows, as a player reads the list).
local function itemOf(press)
    if type(press[2]) == 'function' then return press[2]() end
    return press[2]
end
local function ready(press)
    if press == nil or Velmora_IsMenuOnStack(press[1]) == nil then return false end
    local item = itemOf(press)
    return press.text ~= nil or (item ~= nil and Velmora_FindUIItemByName(item) ~= nil)
end
function stages.chargen()
    if not done() then return end
    local presses = player.chargenPresses or chargen.presses
    local press = presses[index]
    if press == nil then return player.afterChargen or 'world' end
    if press.optional and not ready(press) and ready(presses[index + 1]) then
        index = index + 1
        return
    end
    if not ready(press) then
        wait = wait + 1
        if wait > 900 then return finish(string.format('gave up: no %s in %s', tostring(itemOf(press) or press.text), press[1])) end
        return
    end
    wait = 0
    if press.step ~= nil and createCharScreen:GetCurrentStep() ~= press.step then
        return finish(string.format('gave up: at step %d before press %d', createCharScreen:GetCurrentStep(), index))
    end
    -- The first step's screen, and the one before Accept, as the player sees them.
    local shot = (press[2] == 'chargenMenuButton' and press.step == 0 and 'chargen')
        or (press[2] == 'chargenAcceptButton' and 'accept') or nil
    if shot ~= nil and shots[shot] == nil then
        shots[shot] = true
        ask('shot %s', shot)
        return
    end
    if press.text ~= nil then
        ask('type %s', press.text)
    else
        local item = itemOf(press)
        local x, y = itemPoint(item)
        if x == nil then return finish('gave up: no place for ' .. item) end
        ask('click %d %d %s', x, y, item)
    end
    index = index + 1
end

-- A mage's spells at generation, past its skills: three first-level spells chosen by their
-- rows (never the tinder dart, which a road's primer or book teaches later), then one copy of
-- each memorised.
local function chooseRow(key)
    return function()
        -- The sample's own generation table, not this file's presses of the same name.
        local sample = _G.chargen
        for row, entry in ipairs(sample and sample.choose_spell or {}) do
            if entry.key == key then return 'chargenChooseSpell' .. row end
        end
    end
end
function player.withMageSpells(presses)
    local out = {}
    for _, press in ipairs(presses) do
        out[#out + 1] = press
        if press[2] == 'chargenProficienciesDone' then
            for _, key in ipairs({ 'SPWI102', 'SPWI103', 'SPWI104' }) do
                out[#out + 1] = { 'CHARGEN_CHOOSE_SPELLS', chooseRow(key), step = 11 }
            end
            out[#out + 1] = { 'CHARGEN_CHOOSE_SPELLS', 'chargenChooseDone', step = 11 }
            for _, item in ipairs({ 'Plus1', 'Plus2', 'Plus3', 'Done' }) do
                out[#out + 1] = { 'CHARGEN_MEMORIZE_MAGE', 'chargenMemorizeMage' .. item, step = 12 }
            end
        end
    end
    -- In place: the roads change the one shared table.
    for i, press in ipairs(out) do presses[i] = press end
end

-- A creature that calls the party to talk on its own, on a real-time timer and so at any stage of
-- a loaded run: a road that meets one names its dialogue here and answers it as a player does,
-- Return on the continue button and the digit 1 on the first reply, then goes on where it was.
player.answersTalks = {}
-- How many such calls the road has answered: a walk the call broke off is walked again.
player.callsAnswered = 0
local talkKeys, inCall = 0, false
local function answeringTalk()
    local shown, dialogue = cucumber_conversation()
    if not shown or not player.answersTalks[dialogue] then
        inCall = false
        return false
    end
    if not inCall then player.callsAnswered, inCall = player.callsAnswered + 1, true end
    if not done() then return true end
    talkKeys = talkKeys + 1
    if talkKeys > 40 then
        finish('gave up: the conversation ' .. dialogue .. ' kept going')
        return true
    end
    if talkKeys == 1 then print('PLAYER: answering the call of ' .. dialogue) end
    ask(getDialogButtonClickable() and 'key Return' or 'key 1')
    return true
end

-- The frame loop: each frame the current stage's step, whose answer names the next stage; past
-- the limit of frames the road gives up.
function player.run(limit)
    function tick_cucumber()
        frames = frames + 1
        if frames > limit then return finish('gave up in stage ' .. stage) end
        if stage ~= 'over' and answeringTalk() then return end
        local step = stages[stage]
        if step == nil then return end
        local nextStage = step()
        if nextStage ~= nil then stage = nextStage end
    end
end

-- The shared presses, for a road that makes its character otherwise (its copy of the table).
player.presses = chargen.presses

-- A road that opens character generation itself: its own presses from the start, the stage that
-- follows the last one.
function player.chargenWith(presses, after)
    player.chargenPresses, player.afterChargen, index = presses, after, 1
end

return player
