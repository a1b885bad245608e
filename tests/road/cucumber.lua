-- The first road through the engine, one step a frame: the start menu, a new game through every
-- step of character generation, the first frame in the sample's start area, a walk to a clicked
-- point, game time with Space pausing and resuming it, and the quit menu. Each stage prints a
-- "ROAD:" line that the test reads; the stages that show something new ask for the engine's own
-- screenshot of their frame.
local frames, stage, wait, index = 0, 'start', 0, 1
local startX, startY, startFrame, startTicks, pausedTicks
-- The script clock counts 2 x 30 a game tick.
local function ticks() return math.floor(Velmora_GetGameTicks() / 60) end
local walkX, walkY = 480, 560

-- Character generation, as the sample menus' buttons call it: each names the step it expects.
local chargen = {
    { 0, "createCharScreen:OnMenuButtonClick()" },
    { 0, "createCharScreen:OnGenderSelectButtonClick(2)" },
    { 0, "Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()" },
    { 1, "Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()" },
    { 3, "createCharScreen:OnMenuButtonClick()" },
    { 3, "createCharScreen:OnRaceSelectButtonClick(2)" },
    { 3, "createCharScreen:OnDoneButtonClick()" },
    { 4, "createCharScreen:OnMenuButtonClick()" },
    { 4, "createCharScreen:OnClassSelectButtonClick(2)" },
    { 4, "createCharScreen:OnDoneButtonClick()" },
    { 6, "createCharScreen:OnKitSelectButtonClick(0)" },
    { 6, "createCharScreen:OnDoneButtonClick()" },
    { 7, "createCharScreen:OnMenuButtonClick()" },
    { 7, "createCharScreen:OnAlignmentSelectButtonClick(34) currentChargenAlignment = true" },
    { 7, "createCharScreen:OnDoneButtonClick()" },
    { 8, "createCharScreen:OnMenuButtonClick()" },
    { 8, "createCharScreen:OnAbilityReRollButtonClick()" },
    { 8, "createCharScreen:OnDoneButtonClick()" },
    { 9, "createCharScreen:OnMenuButtonClick()" },
    { 14, "createCharScreen:OnDoneButtonClick()" },
    { 15, "createCharScreen:OnMenuButtonClick()" },
    { 15, "createCharScreen:OnDoneButtonClick()" },
    { 16, "createCharScreen:OnDoneButtonClick()" },
    { 17, "createCharScreen:OnMenuButtonClick()" },
    { 17, "charNameEdit = 'Merel' createCharScreen:OnDoneButtonClick()" },
    { 18, "createCharScreen:AcceptCharacter(-1)" },
    { 18, "Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)" },
}

local function active(screen) return e:GetActiveEngine() == screen end
local function finish(text)
    print('ROAD: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end

local stages = {}

function stages.start()
    if active(startEngine) and frames > 3 then
        print('ROAD: start menu ' .. Velmora_GetCurrentScreenName())
        cucumber_screenshot()
        return 'newgame'
    end
end

function stages.newgame()
    startEngine:OnNewGameButtonClick()
    -- The first new game shows the welcome page; its button goes on, as a player's press would.
    if Velmora_IsMenuOnStack('WELCOME_MENU') then
        Velmora_PopMenu('WELCOME_MENU')
        startEngine:OnNewGameButtonClick()
    end
    if not active(createCharScreen) then return finish('gave up: no character generation') end
    return 'chargen'
end

function stages.chargen()
    if index == 1 then
        print('ROAD: character generation at step ' .. createCharScreen:GetCurrentStep())
        cucumber_screenshot()
    end
    local button = chargen[index]
    if not button then return 'world' end
    if createCharScreen:GetCurrentStep() ~= button[1] then
        return finish('gave up: at step ' .. createCharScreen:GetCurrentStep() .. ' before button ' .. index)
    end
    load(button[2], 'button', 't')()
    index = index + 1
end

function stages.world()
    if not active(worldScreen) or cucumber_area() == nil then return end
    -- A few frames for the area's first frames to settle.
    wait = wait + 1
    if wait < 30 then return end
    local x, y, sequence, area, viewer = cucumber_member(0)
    if x == nil then return finish('gave up: no party member in the area') end
    startX, startY = x, y
    print(string.format('ROAD: area %s member at %d,%d in %s, %s', cucumber_area(), x, y, tostring(area),
                        viewer and 'a viewer' or 'not a viewer'))
    cucumber_screenshot()
    wait = 0
    startFrame, startTicks = frames, ticks()
    return 'click'
end

function stages.click()
    -- The pointer first rests over the point, as a player's would.
    if cucumber_click_world(walkX, walkY) == nil then return finish('gave up: the walk target is outside the view') end
    return 'walk'
end

function stages.walk()
    wait = wait + 1
    local x, y, sequence = cucumber_member(0)
    local moved = x ~= startX or y ~= startY
    -- Sequence 10 is the walk; the walk is over once the member has moved and stands.
    if moved and sequence ~= 10 then
        print(string.format('ROAD: walked from %d,%d to %d,%d clicking %d,%d', startX, startY, x, y, walkX, walkY))
        print(string.format('ROAD: time %d frames %d', ticks() - startTicks, frames - startFrame))
        cucumber_screenshot()
        wait = 0
        return 'pause'
    end
    if wait > 900 then return finish(string.format('gave up: the walk stands at %d,%d', x, y)) end
end

-- Space pauses: over twenty frames no game time passes; Space again and it goes on.
function stages.pause()
    wait = wait + 1
    if wait == 1 then Velmora_PressKeyboardButton('space') end
    if wait == 5 then pausedTicks = ticks() end
    if wait == 25 then
        print(string.format('ROAD: paused %d', ticks() - pausedTicks))
        Velmora_PressKeyboardButton('space')
    end
    if wait == 30 then pausedTicks = ticks() end
    if wait == 50 then
        print(string.format('ROAD: resumed %d', ticks() - pausedTicks))
        wait = 0
        return 'quit'
    end
end

-- The action bar's quit button opens the quit menu; its Yes ends the engine.
function stages.quit()
    wait = wait + 1
    if wait == 1 then
        local quit = Velmora_GetMenuItemByName('actionbarQuit')
        if quit == nil then return finish('gave up: no quit button on the action bar') end
        Velmora_ClickItem(quit)
    end
    -- The menu is the overlay: a click on its Yes where it is not shown would land in the world.
    if wait == 5 then
        local yes = Velmora_FindUIItemByName('quitYes')
        if yes == nil then return finish('gave up: no quit menu') end
        print('ROAD: quit menu')
        Velmora_ClickItem(yes)
    end
    if wait > 60 then return finish('gave up: the engine did not quit') end
end

function tick_cucumber()
    frames = frames + 1
    if frames > 3000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
