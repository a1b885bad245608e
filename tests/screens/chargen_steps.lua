-- A new game from the sample's start menu through every step of character generation to the
-- world, as a player presses the sample menus' buttons: one table of presses, shared by every
-- harness script that makes a character, and the runner that presses them one a frame.
--
-- Each press names the menu it waits for and the item it clicks there; `step` is the character
-- generation step the screen must be at when it is pressed; `text` is typed into the edit field
-- the press before it began editing, and Return ends the edit; an `optional` press (the
-- welcome page, shown once per user folder) is passed over when the next one's menu is up.
local presses = {
    { 'START', 'startNewGame' },
    { 'WELCOME_MENU', 'welcomeGoOn', optional = true },
    { 'CHARGEN', 'chargenMenuButton', step = 0 },
    { 'CHARGEN_GENDER', 'chargenGenderChoice2', step = 0 },
    { 'CHARGEN_GENDER', 'chargenGenderDone', step = 0 },
    { 'CHARGEN_PORTRAIT', 'chargenPortraitNext', step = 1 },
    { 'CHARGEN_PORTRAIT', 'chargenPortraitPrevious', step = 1 },
    { 'CHARGEN_PORTRAIT', 'chargenPortraitDone', step = 1 },
    { 'CHARGEN', 'chargenMenuButton', step = 3 },
    { 'CHARGEN_RACE', 'chargenRaceChoice2', step = 3 },
    { 'CHARGEN_RACE', 'chargenRaceDone', step = 3 },
    { 'CHARGEN', 'chargenMenuButton', step = 4 },
    { 'CHARGEN_CLASS', 'chargenClassChoice2', step = 4 },
    { 'CHARGEN_CLASS', 'chargenClassDone', step = 4 },
    { 'CHARGEN_KIT', 'chargenKitChoice1', step = 6 },
    { 'CHARGEN_KIT', 'chargenKitDone', step = 6 },
    { 'CHARGEN', 'chargenMenuButton', step = 7 },
    { 'CHARGEN_ALIGNMENT', 'chargenAlignmentChoice34', step = 7 },
    { 'CHARGEN_ALIGNMENT', 'chargenAlignmentDone', step = 7 },
    { 'CHARGEN', 'chargenMenuButton', step = 8 },
    { 'CHARGEN_ABILITIES', 'chargenAbilityReroll', step = 8 },
    { 'CHARGEN_ABILITIES', 'chargenAbilitiesDone', step = 8 },
    { 'CHARGEN', 'chargenMenuButton', step = 9 },
    { 'CHARGEN_PROFICIENCIES', 'chargenProficienciesDone', step = 14 },
    { 'CHARGEN', 'chargenMenuButton', step = 15 },
    { 'CHARACTER_COLOR', 'chargenColorDone', step = 15 },
    { 'CHARGEN_CUSTOMSOUNDS', 'chargenSoundsDefault', step = 16 },
    { 'CHARGEN_CUSTOMSOUNDS', 'chargenSoundsDone', step = 16 },
    { 'CHARGEN', 'chargenMenuButton', step = 17 },
    -- The name page gives its field the keyboard: the name is typed at once, and its Return
    -- confirms it as Done does.
    { 'CHARGEN_NAME', text = 'Merel', step = 17 },
    { 'CHARGEN', 'chargenAcceptButton', step = 18 },
    { 'CHARGEN_DIFFICULTY', 'chargenDifficulty3', step = 18 },
}

-- The same road for a cleric: the calling offers it one kit, so no kit menu, and past the skills
-- the priest memorisation menu, where the mending goes in twice and the quickened step once.
local clericPresses = {}
for _, press in ipairs(presses) do
    if press[1] ~= 'CHARGEN_KIT' then
        local copy = {}
        for key, value in pairs(press) do copy[key] = value end
        if copy[2] == 'chargenClassChoice2' then copy[2] = 'chargenClassChoice3' end
        clericPresses[#clericPresses + 1] = copy
        if copy[2] == 'chargenProficienciesDone' then
            for _, item in ipairs({ 'Plus2', 'Plus2', 'Plus3', 'Done' }) do
                clericPresses[#clericPresses + 1] = { 'CHARGEN_MEMORIZE_PRIEST', 'chargenMemorizePriest' .. item, step = 13 }
            end
        end
    end
end

-- A press whose menu or item does not come within this many frames ends the run.
local patience = 600

-- A runner over the presses (or the list given): call run() once a frame. It answers nil while
-- pressing, 'done' once the last press is made, or a text saying where it stopped.
-- before(press, index), when given, is called just before each press is made.
local function newRunner(before, list)
    local presses = list or presses
    local index, pause, waited = 1, 0, 0
    local runner = { presses = presses }
    local function ready(press)
        if Velmora_IsMenuOnStack(press[1]) == nil then return false end
        return press.text ~= nil or Velmora_FindUIItemByName(press[2]) ~= nil
    end
    function runner.index() return index end
    function runner.run()
        local press = presses[index]
        if press == nil then return 'done' end
        -- Two frames after each press for it to arrive.
        if pause > 0 then
            pause = pause - 1
            return nil
        end
        if press.optional and not ready(press) and presses[index + 1] and ready(presses[index + 1]) then
            index = index + 1
            return runner.run()
        end
        if not ready(press) then
            waited = waited + 1
            if waited > patience then
                return string.format('no %s in %s before press %d', tostring(press[2] or press.text), press[1], index)
            end
            return nil
        end
        if press.step ~= nil and createCharScreen:GetCurrentStep() ~= press.step then
            return string.format('at step %d before press %d', createCharScreen:GetCurrentStep(), index)
        end
        if before ~= nil then before(press, index) end
        if press.text ~= nil then
            cucumber_type_text(press.text, true)
        else
            Velmora_ClickItem(Velmora_FindUIItemByName(press[2]))
        end
        index, pause, waited = index + 1, 2, 0
        return presses[index] == nil and 'done' or nil
    end
    return runner
end

return { presses = presses, clericPresses = clericPresses, newRunner = newRunner }
