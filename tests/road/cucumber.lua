-- The first road through the engine, one step a frame: the start menu, a new game through every
-- step of character generation, the first frame in the sample's start area, the area script's
-- line in the message box and its text over the hall, a walk to a clicked point that the area
-- script notices, a click that opens the hall's door, the keeper beyond it greeting the member it
-- now sees by name and again once its cooldown has run out, her call to talk answered, game time
-- with Space pausing and resuming it, the action bar's pause and rest, the gate warden's
-- conversation handed over to the ledger clerk, the chest and the hall's pile looted, a quick save
-- and a quick load that keeps what the road changed, the yard's west road over the world map to the
-- ford where the mire colossus waylays the party and falls to its member (the ember seer there
-- casting its flame column and beam meanwhile), the clerk's farewell to
-- the tale's end and the start menu, and the quit menu. Each stage prints a "ROAD:" line that the test reads; the stages that show something new ask for
-- the engine's own screenshot of their frame.
local frames, stage, wait = 0, 'start', 0
local startX, startY, startFrame, startTicks, pausedTicks, stirred, greeted, cooldown, greetedAt
-- The script clock counts 2 x 30 a game tick.
local function ticks() return math.floor(Velmora_GetGameTicks() / 60) end
local walkX, walkY = 480, 560

-- Character generation through the sample menus' buttons, the presses every harness shares.
local chargen = assert(loadfile(contentPath .. '../screens/chargen_steps.lua', 't'))()
local shotChargen = false
local runner = chargen.newRunner(function(press)
    -- The first press inside character generation: its first step is on the screen.
    if not shotChargen and press[1] == 'CHARGEN' then
        shotChargen = true
        print('ROAD: character generation at step ' .. createCharScreen:GetCurrentStep())
        cucumber_screenshot()
    end
end)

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
        return 'chargen'
    end
end

function stages.chargen()
    local result = runner.run()
    if result == 'done' then return 'world' end
    if result ~= nil then return finish('gave up: ' .. result) end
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
    return 'script'
end

-- The glade's script: once its start timer runs out it sets a game variable, which the message
-- box reports, and floats a text over the hall through the area's script runner.
function stages.script()
    wait = wait + 1
    local value = cucumber_global('GLADE_STIRS')
    local words, _, _, _, _, left, top, right, bottom = cucumber_floating()
    if value == nil or words == nil then
        if wait > 900 then return finish('gave up: the area script set no variable or floated no text') end
        return
    end
    -- The frame after both draws the message box with its line and the text.
    if stirred == nil then stirred = wait return end
    if wait < stirred + 2 then return end
    local last = dialogMessages[#dialogMessages]
    print(string.format('ROAD: area script GLADE_STIRS %d, message box "%s"', value, last and last.text or ''))
    local x0, y0 = cucumber_screen_point(left, top)
    local x1, y1 = cucumber_screen_point(right, bottom)
    print(string.format('ROAD: floating text "%s" at %d,%d to %d,%d', words, x0 or -1, y0 or -1, x1 or -1, y1 or -1))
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
        -- The keeper stands beyond the closed door: it has not seen the member.
        local greeting = cucumber_global('KEEPER_GREETED')
        print('ROAD: keeper before the door ' .. tostring(greeting))
        cucumber_screenshot()
        wait = 0
        return 'hall'
    end
    if wait > 900 then return finish(string.format('gave up: the walk stands at %d,%d', x, y)) end
end

-- The glade's script notices the member standing in the west of the hall's middle; the message
-- box reports its variable.
function stages.hall()
    wait = wait + 1
    local value = cucumber_global('HALL_REACHED')
    local last = dialogMessages[#dialogMessages]
    if value ~= nil and last ~= nil and last.text == t('HALL_REACHED') then
        -- The frame after draws the line.
        if wait < 3 then return end
        print(string.format('ROAD: hall reached %d, message box "%s"', value, last.text))
        cucumber_screenshot()
        wait = 0
        return 'door'
    end
    if wait > 900 then return finish('gave up: the glade script did not notice the member in the hall') end
end

-- The hall's south door: a click inside its closed outline walks the member there and opens it.
local door, doorX, doorY, settled = 'SampleSouthDoor', 608, 672, 0
local function doorLine(what)
    local flags, tiles, closedSolid, openSolid = cucumber_door(door)
    if flags == nil then return nil end
    return string.format('ROAD: door %s flags %d tiles %d closed cells %s open cells %s', what, flags, tiles,
                         closedSolid and 'solid' or 'clear', openSolid and 'solid' or 'clear')
end

function stages.door()
    wait = wait + 1
    if wait == 1 then
        local line = doorLine('before')
        if line == nil then return finish('gave up: no door ' .. door) end
        print(line)
        if cucumber_click_world(doorX, doorY) == nil then return finish('gave up: the door is outside the view') end
        return
    end
    local _, _, sequence = cucumber_member(0)
    -- Open with the member standing, three frames running: the door's tiles follow a frame later.
    if cucumber_door(door) % 2 == 1 and sequence ~= 10 then settled = settled + 1 else settled = 0 end
    if settled == 3 then
        print(doorLine('opened'))
        local x, y = cucumber_screen_point(doorX, doorY)
        print(string.format('ROAD: door at %d,%d', x or -1, y or -1))
        cucumber_screenshot()
        wait = 0
        return 'keeper'
    end
    if wait > 900 then return finish('gave up: the door did not open') end
end

-- Through the open door the keeper sees the member: its script sets a game variable and says its
-- greeting, which the message area of this engine mode puts over it.
function stages.keeper()
    wait = wait + 1
    local value = cucumber_global('KEEPER_GREETED')
    local words, placed, left, top, right, bottom = cucumber_overhead()
    if value ~= nil and placed and words == 'Welcome to the glade, Merel.' then
        if greeted == nil then greeted = wait return end
        if wait < greeted + 2 then return end
        local x0, y0 = cucumber_screen_point(left, top)
        local x1, y1 = cucumber_screen_point(right, bottom)
        print(string.format('ROAD: keeper greeted %d, text "%s" at %d,%d to %d,%d', value, words, x0 or -1, y0 or -1,
                            x1 or -1, y1 or -1))
        cucumber_screenshot()
        cooldown, greetedAt = cucumber_global('KEEPER_COOLDOWN'), frames
        wait = 0
        return 'again'
    end
    if wait > 900 then
        return finish(string.format('gave up: no greeting from the keeper (variable %s, text %s)', tostring(value),
                                    tostring(words)))
    end
end

-- The keeper greets again only once its cooldown has run out: the cooldown variable is set anew
-- with the second greeting. Meanwhile she wanders round her post (608, 800), never far from it.
local strayed = 0
function stages.again()
    wait = wait + 1
    local kx, ky = cucumber_creature('SampleKeeper')
    if kx ~= nil then strayed = math.max(strayed, math.floor(math.sqrt((kx - 608) ^ 2 + (ky - 800) ^ 2))) end
    local now = cucumber_global('KEEPER_COOLDOWN')
    local words = cucumber_overhead()
    if cooldown ~= nil and now ~= nil and now ~= cooldown and words == 'Welcome to the glade, Merel.' then
        print(string.format('ROAD: keeper greeted again after %d frames, at most %d from her post', frames - greetedAt,
                            strayed))
        wait = 0
        return 'call'
    end
    if wait > 1500 then return finish('gave up: the keeper did not greet again') end
end

-- After her second greeting the keeper calls the member to talk: she comes up and opens her
-- conversation, whose one reply ends it. The world stays stopped a moment after it.
local callAnswered, callOverAt = false, nil
function stages.call()
    wait = wait + 1
    local shown, dialogue, speaker = cucumber_conversation()
    if shown and not callAnswered and dialogReplyText(1) ~= '' then
        print(string.format('ROAD: keeper called %s of %s, reply "%s"', dialogue, speaker, dialogReplyText(1)))
        Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply1'))
        callAnswered = true
    end
    if callAnswered and callOverAt == nil and not shown then callOverAt = wait end
    if callOverAt ~= nil and wait >= callOverAt + 60 then
        wait = 0
        return 'pause'
    end
    if wait > 1500 then return finish('gave up: the keeper never called the member to talk') end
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
        return 'rest'
    end
end

-- The action bar's pause button pauses with the pause text over the world. Its rest button is
-- refused while the meadow's beasts live in the area, the reason over the bar; with them made
-- peaceable the party rests eight hours from the pause and the wounded member heals.
local restTicks, restHitPoints, restMaximum, restedTicks, restedHitPoints
local function clickBar(name)
    local button = Velmora_GetMenuItemByName(name)
    if button == nil then return false end
    Velmora_ClickItem(button)
    return true
end
function stages.rest()
    wait = wait + 1
    if wait == 1 and not clickBar('actionbarPause') then return finish('gave up: no pause button on the action bar') end
    if wait == 5 then
        local words, area, left, top, right, bottom = cucumber_pause_text()
        if words == nil then return finish('gave up: the pause button showed no pause text') end
        local x0, y0 = cucumber_screen_point(left, top)
        local x1, y1 = cucumber_screen_point(right, bottom)
        print(string.format('ROAD: pause button paused %s, text "%s" in %s at %d,%d to %d,%d',
                            tostring(worldScreen:CheckIfPaused()), words, area, x0 or -1, y0 or -1, x1 or -1, y1 or -1))
        cucumber_screenshot()
        pausedTicks = ticks()
    end
    if wait == 6 and not clickBar('actionbarRest') then return finish('gave up: no rest button on the action bar') end
    if wait == 10 then
        if not bottomMessageShown() then return finish('gave up: the refused rest showed no reason') end
        print(string.format('ROAD: rest refused "%s", time %d', bottomMessage, ticks() - pausedTicks))
        cucumber_screenshot()
    end
    if wait == 11 then
        for _, name in ipairs({'MarshGnawer', 'BristleHound', 'ReedScavenger', 'FenWitch'}) do cucumber_set_allegiance(name, 128) end
        -- Five below its maximum, which the member's hit points may stand above.
        local hitPoints, maximum = cucumber_wound(0, 0)
        restHitPoints, restMaximum = cucumber_wound(0, hitPoints - maximum + 5)
        restTicks = ticks()
        clickBar('actionbarRest')
    end
    -- Read the frame after the rest, before a beast still at the member's side can bite again. The
    -- game's first rest dreams the hall's dream; woken, the world goes on.
    if wait == 12 then
        if e:GetActiveEngine() == chapterScreen then chapterScreen:OnDoneButtonClick() end
        restedHitPoints = cucumber_wound(0, 0)
        restedTicks = ticks() - restTicks
    end
    if wait == 17 then
        local words = cucumber_pause_text()
        print(string.format('ROAD: rested %d ticks, hit points %d of %d to %d, paused %s, pause text "%s"', restedTicks,
                            restHitPoints, restMaximum, restedHitPoints, tostring(worldScreen:CheckIfPaused()),
                            words or ''))
        cucumber_screenshot()
        wait = 0
        return 'warden'
    end
    if wait > 300 then return finish('gave up: the rest stage never ended') end
end

-- The gate warden: a click on her walks the member up and opens her conversation in the panel.
local journalBefore
local function panelLine()
    return string.format('says "%s", replies "%s" "%s"', dialogPlainText(worldNPCDialogText), dialogReplyText(1),
                         dialogReplyText(2))
end
local function clickPanel(name)
    local item = Velmora_FindUIItemByName(name)
    if item == nil then return false end
    Velmora_ClickItem(item)
    return true
end
function stages.warden()
    wait = wait + 1
    if wait == 1 then
        journalBefore = cucumber_journal()
        -- The middle of her figure, where a player clicks her.
        local x, y = cucumber_figure('Hessa')
        if x == nil then return finish('gave up: no warden in the hall') end
        if cucumber_click_world(x, y) == nil then return finish('gave up: the warden outside the view') end
    end
    local shown, dialogue, speaker = cucumber_conversation()
    if shown and dialogReplyText(1) ~= '' then
        print(string.format('ROAD: warden %s of %s %s', dialogue, speaker, panelLine()))
        cucumber_screenshot()
        wait = 0
        return 'shelter'
    end
    if wait > 900 then return finish('gave up: no conversation with the warden') end
end

-- The reply that asks for shelter records a journal entry; her answer has no reply, only the
-- button that goes on.
function stages.shelter()
    wait = wait + 1
    if wait == 2 and not clickPanel('dialogReply1') then return finish('gave up: no reply button') end
    if wait > 2 and dialogContinueShown() then
        local count, text, kind = cucumber_journal()
        print(string.format('ROAD: shelter asked, journal %d to %d, entry %d kind %d, %s, button "%s"', journalBefore,
                            count, text or -1, kind or -1, panelLine(), dialogButtonText))
        -- The warden's done-mark of the entry, as her reply's action gives it.
        print(string.format('ROAD: shelter entry done, kind %s', tostring(cucumber_journal_done(510))))
        wait = 0
        return 'clerk'
    end
    if wait > 300 then return finish('gave up: the warden never answered') end
end

-- The button that goes on hands the conversation over to the ledger clerk and his dialogue.
function stages.clerk()
    wait = wait + 1
    if wait == 2 and not clickPanel('dialogContinue') then return finish('gave up: no button that goes on') end
    local shown, dialogue, speaker = cucumber_conversation()
    if wait > 2 and shown and dialogue == 'VMWARD2' and dialogReplyText(1) ~= '' then
        print(string.format('ROAD: clerk %s of %s %s', dialogue, speaker, panelLine()))
        cucumber_screenshot()
        wait = 0
        return 'thanks'
    end
    if wait > 300 then return finish('gave up: the clerk never spoke') end
end

-- His one reply ends the conversation: the panel gives way to the action bar again. The world
-- stays stopped a moment after a conversation, so the next click waits until it runs again.
local overAt
function stages.thanks()
    wait = wait + 1
    if wait == 2 and not clickPanel('dialogReply1') then return finish('gave up: no reply to the clerk') end
    if overAt == nil and wait > 2 and not cucumber_conversation() and Velmora_IsMenuOnStack('WORLD_ACTIONBAR') ~= nil then
        print(string.format('ROAD: conversation over, panel %s, ledger %s', tostring(Velmora_IsMenuOnStack('WORLD_DIALOG') ~= nil),
                            tostring(cucumber_global('VM_LEDGER'))))
        overAt = wait
    end
    if overAt ~= nil and wait >= overAt + 60 then
        wait = 0
        return 'chest'
    end
    if wait > 300 then return finish('gave up: the conversation with the clerk never ended') end
end

-- The sample chest: a click on it walks the member there and opens the container panel; a click
-- on the tonic and one on the cloak move them into the backpack; the close button gives the action
-- bar back.
local chestX, chestY, chestOpenedAt = 6 * 64 + 32, 5 * 64 + 36, nil
local function lootNames(list, count)
    local out = {}
    for i = 0, count - 1 do out[#out + 1] = list ~= nil and list[i] ~= nil and list[i].res or '-' end
    return table.concat(out, ' ')
end
local function containerPanel() return Velmora_IsMenuOnStack('WORLD_CONTAINER') ~= nil end
-- The container button showing the item of the name, nil when none does.
local function containerButton(name)
    local top = worldScreen:GetTopContainerItem()
    for i = 0, 9 do
        local item = loot.containerItems[top + i]
        if item ~= nil and item.res == name then return Velmora_FindUIItemByName('containerItem' .. i) end
    end
end

function stages.chest()
    wait = wait + 1
    if wait == 1 and cucumber_click_world(chestX, chestY) == nil then return finish('gave up: the chest is outside the view') end
    if wait > 1 and containerPanel() then
        -- The frame after the opening draws the panel with its lists.
        if chestOpenedAt == nil then chestOpenedAt = wait return end
        if wait < chestOpenedAt + 2 then return end
        print('ROAD: chest opened ' .. lootNames(loot.containerItems, 5) .. ' icon ' .. tostring(loot.containerIcon))
        print('ROAD: chest names ' .. lootItemName(loot.containerItems, 0) .. ', ' .. lootItemName(loot.containerItems, 1))
        print('ROAD: chest pack before ' .. lootNames(loot.groupItems, 4))
        cucumber_screenshot()
        wait = 0
        return 'chestTake'
    end
    if wait > 1500 then return finish('gave up: the chest panel never opened') end
end

function stages.chestTake()
    wait = wait + 1
    local taking = {[1] = 'TONIC01', [10] = 'MANTLE01'}
    if taking[wait] ~= nil then
        local button = containerButton(taking[wait])
        if button == nil then return finish('gave up: no container button shows ' .. taking[wait]) end
        Velmora_ClickItem(button)
    end
    if wait == 6 then
        print('ROAD: chest took the tonic, pack ' .. lootNames(loot.groupItems, 4))
        cucumber_screenshot()
    end
    if wait == 16 then
        print('ROAD: chest took the cloak, pack ' .. lootNames(loot.groupItems, 4))
        print('ROAD: chest left ' .. lootNames(loot.containerItems, 5))
        cucumber_screenshot()
        Velmora_ClickItem(Velmora_FindUIItemByName('containerClose'))
    end
    if wait == 22 then
        print('ROAD: chest closed panel ' .. tostring(containerPanel()) .. ' bar ' ..
              tostring(Velmora_IsMenuOnStack('WORLD_ACTIONBAR') ~= nil))
        cucumber_screenshot()
        wait = 0
        return 'pile'
    end
end

-- The hall's pile: the action bar's loot button opens the quick-loot panel with the items lying
-- near the member; a click on the arrows' button puts them in the backpack; the button again closes
-- the panel.
local pileX, pileY = 720, 420
local function quickLoot() return Velmora_IsMenuOnStack('WORLD_QUICKLOOT') ~= nil end
local function groundNames()
    local out, items = {}, groundLootItems()
    for i = 0, 2 do out[#out + 1] = lootItemName(items, worldScreen:GetTopGroundItem() + i) end
    return table.concat(out, ', ')
end
local function pileHolds()
    local out, held = {}, { cucumber_pile(pileX, pileY) }
    for i = 1, #held, 2 do out[#out + 1] = held[i] .. 'x' .. held[i + 1] end
    return #out > 0 and table.concat(out, ' ') or 'nothing'
end
local function quickLootButton(res)
    local items = groundLootItems()
    for i = 0, 4 do
        local item = items[worldScreen:GetTopGroundItem() + i]
        if item ~= nil and item.res == res then return Velmora_FindUIItemByName('quicklootItem' .. i) end
    end
end

function stages.pile()
    wait = wait + 1
    if wait == 1 then
        print('ROAD: pile before ' .. pileHolds() .. ', panel ' .. tostring(quickLoot()))
        Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot'))
    end
    if wait == 6 then
        print(string.format('ROAD: pile panel %s toggle %s shows %s', tostring(quickLoot()), tostring(quickLootToggle),
                            groundNames()))
        cucumber_screenshot()
    end
    -- A frame later: the screenshot is taken at the end of its frame.
    if wait == 7 then
        local button = quickLootButton('SHAFT01')
        if button == nil then return finish('gave up: no quick-loot button shows the arrows') end
        Velmora_ClickItem(button)
    end
    if wait == 12 then
        local pack = { cucumber_pack(0) }
        print('ROAD: pile took the arrows, pack ' .. table.concat({ pack[1], pack[3], pack[5], pack[7], pack[9] }, ' ') ..
              ' (' .. tostring(pack[10]) .. '), pile ' .. pileHolds() ..
              ', shows ' .. groundNames())
        cucumber_screenshot()
        Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot'))
    end
    if wait == 18 then
        print(string.format('ROAD: pile closed panel %s toggle %s', tostring(quickLoot()), tostring(quickLootToggle)))
        wait = 0
        return 'strongbox'
    end
end

-- The hall's strongbox, locked and trapped: the key taken from the pile opens it on a click, its
-- contents show in the container panel, and once the panel closes its trap springs (the variable
-- set, the needle text floating over the member); re-armed by hand, the variable stays clear when
-- the box is opened again, as the trap does not reset.
local boxX, boxY, boxKey = 800, 294, 'BOXKEY01'
local boxOpenings, boxSeen, boxOpenedAt = 0, 'none', nil
local function memberFloating() return (cucumber_floating(0)) or 'none' end
local function sprung() return tostring((cucumber_global('STRONGBOX_SPRUNG'))) end
function stages.strongbox()
    wait = wait + 1
    if wait == 1 then Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot')) end
    if wait == 6 then
        local button = quickLootButton(boxKey)
        if button == nil then return finish('gave up: no quick-loot button shows the key') end
        Velmora_ClickItem(button)
    end
    if wait == 12 then
        local pack = { cucumber_pack(0) }
        print('ROAD: strongbox key taken, pack ' .. table.concat({ pack[1], pack[3], pack[5], pack[7], pack[9] }, ' ') ..
              ', pile ' .. pileHolds() .. ', sprung ' .. sprung())
        Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot'))
    end
    if wait == 16 then
        wait = 0
        return 'strongboxOpen'
    end
end
function stages.strongboxOpen()
    wait = wait + 1
    if wait == 1 and cucumber_click_world(boxX, boxY) == nil then return finish('gave up: the strongbox is outside the view') end
    if wait > 1 and containerPanel() then
        -- The frames after the opening draw the panel with its lists.
        boxOpenedAt = boxOpenedAt or wait
        if wait < boxOpenedAt + 2 then return end
        if wait == boxOpenedAt + 2 then
            boxOpenings = boxOpenings + 1
            local top, names = worldScreen:GetTopContainerItem(), {}
            for i = 0, 2 do names[#names + 1] = lootItemName(loot.containerItems, top + i) end
            print('ROAD: strongbox opened ' .. boxOpenings .. ' shows ' .. table.concat(names, ', '))
            if boxOpenings == 1 then cucumber_screenshot() end
            return
        end
        -- A frame later: the screenshot is taken at the end of its frame.
        Velmora_ClickItem(Velmora_FindUIItemByName('containerClose'))
        wait, boxOpenedAt = 0, nil
        return 'strongboxClosed'
    end
    if wait > 1500 then return finish('gave up: the strongbox never opened') end
end
-- The first closing waits for the trap's text and for it to fade (at most 200 frames); the second
-- as long as the text took to come and 60 frames more, time enough for a trap that had reset.
local boxSprangAt
function stages.strongboxClosed()
    wait = wait + 1
    if wait == 1 then boxSeen = 'none' end
    if boxSeen == 'none' and memberFloating() ~= 'none' then
        boxSeen = memberFloating()
        cucumber_screenshot()
        if boxOpenings == 1 then boxSprangAt = wait end
    end
    local enough = boxOpenings == 1 and boxSprangAt ~= nil and wait > boxSprangAt + 5 and memberFloating() == 'none'
    if boxOpenings > 1 and boxSprangAt ~= nil and wait == boxSprangAt + 60 then enough = true end
    if enough or wait == 200 then
        print('ROAD: strongbox after ' .. boxOpenings .. ' sprung ' .. sprung() .. ' floating ' .. boxSeen)
        wait = 0
        if boxOpenings == 1 then
            cucumber_global('STRONGBOX_SPRUNG', 0)
            return 'strongboxOpen'
        end
        return 'errand'
    end
end

-- The errand: with the glade keeper's token in the pack the warden has a third reply; choosing it
-- hands the token over and the party is paid.
local errandGold, errandOver
function stages.errand()
    wait = wait + 1
    if wait == 1 then
        local x, y = cucumber_figure('Hessa')
        if x == nil or cucumber_click_world(x, y) == nil then return finish('gave up: the warden outside the view') end
    end
    if cucumber_conversation() and dialogReplyText(3) ~= '' then
        errandGold = select(2, cucumber_party())
        print(string.format('ROAD: errand reply "%s", token in slot %s, gold %d', dialogReplyText(3),
                            tostring((cucumber_holds(0, 'VMTOKEN'))), errandGold))
        Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply3'))
        wait = 0
        return 'errandDone'
    end
    if wait > 900 then return finish('gave up: no errand reply from the warden') end
end
function stages.errandDone()
    wait = wait + 1
    -- The reply's actions run once the conversation has ended.
    if errandOver == nil and not cucumber_conversation() then errandOver = wait end
    local paid = cucumber_holds(0, 'VMTOKEN') == nil and select(2, cucumber_party()) ~= errandGold
    if errandOver ~= nil and (paid or wait > errandOver + 120) then
        print(string.format('ROAD: errand done, token in slot %s, gold %d to %d', tostring((cucumber_holds(0, 'VMTOKEN'))),
                            errandGold, select(2, cucumber_party())))
        wait = 0
        return 'chestAgain'
    end
    if wait > 300 then return finish('gave up: the errand reply never ended the conversation') end
end

-- The chest opened again: the coins its script put in when it was first opened lie among its things.
local chestAgainAt
function stages.chestAgain()
    wait = wait + 1
    if wait == 1 and cucumber_click_world(chestX, chestY) == nil then return finish('gave up: the chest is outside the view') end
    if wait > 1 and containerPanel() then
        if chestAgainAt == nil then chestAgainAt = wait return end
        if wait < chestAgainAt + 2 then return end
        print('ROAD: chest again ' .. lootNames(loot.containerItems, 10))
        Velmora_ClickItem(Velmora_FindUIItemByName('containerClose'))
        wait = 0
        return 'keep'
    end
    if wait > 1500 then return finish('gave up: the chest panel never opened again') end
end

-- Saved with the quick-save key and loaded back with the quick-load key: the loaded game keeps what
-- the road changed (the opened door, the things taken from the chest, the pile and the strongbox,
-- the sprung trap, the journal's entries, the dead gnawer) and its clock is back at the save.
local kept, keptClock
local gnawer = 'MarshGnawer'
local gnawerX, gnawerY
local function gnawerDead() return math.floor((select(4, cucumber_creature(gnawer)) or 0) / 0x800) % 2 == 1 end
local function keeping()
    local names = {}
    for _, res in ipairs({'TONIC01', 'MANTLE01', 'SHAFT01', 'BOXKEY01'}) do
        names[#names + 1] = res .. ' ' .. tostring((cucumber_holds(0, res)))
    end
    return string.format('door open %s, pack %s, pile %s, sprung %s, journal %d, gnawer dead %s',
                         tostring(cucumber_door(door) % 2 == 1), table.concat(names, ', '), pileHolds(), sprung(),
                         (cucumber_journal()), tostring(gnawerDead()))
end
local keepFrom, keepMs
function stages.keep()
    wait = wait + 1
    -- The gnawer killed first, its fall over before the save: the save keeps a dead creature.
    if wait == 1 then
        keepFrom, keepMs = frames, Velmora_GetClockTicks()
        gnawerX, gnawerY = cucumber_creature(gnawer)
        if cucumber_strike_creature(gnawer, 99) == nil then return finish('gave up: no gnawer to strike') end
    end
    if wait == 2 and not (gnawerDead() and cucumber_pile(gnawerX, gnawerY) ~= nil) then
        -- Its things drop where it falls.
        if not gnawerDead() then gnawerX, gnawerY = cucumber_creature(gnawer) end
        if frames - keepFrom > 300 then return finish('gave up: the struck gnawer never fell') end
        wait = 1
        return
    end
    if wait == 2 then
        kept = keeping()
        Velmora_PressKeyboardButton('q')
    end
    local words = cucumber_overhead()
    if wait > 2 and keptClock == nil and words ~= nil and words:find(Velmora_FetchString(3200), 1, true) then
        print('ROAD: quick saved, ' .. kept)
        keptClock = timer:GetCurrentTime()
    end
    if keptClock ~= nil and timer:GetCurrentTime() > keptClock then
        keptClock = timer:GetCurrentTime()
        Velmora_PressKeyboardButton('l')
        wait = 0
        return 'kept'
    end
    if wait > 300 then return finish('gave up: the quick save showed nothing') end
end
local loadedAt
function stages.kept()
    wait = wait + 1
    if loadedAt == nil and active(worldScreen) and cucumber_member(0) ~= nil and timer:GetCurrentTime() < keptClock then
        loadedAt = wait
    end
    -- The loaded area's first frames settle, as the game's start does.
    if loadedAt ~= nil and wait >= loadedAt + 10 then
        print(string.format('ROAD: quick loaded, %s, paused %s', keeping(), tostring(worldScreen:CheckIfPaused())))
        print(string.format('ROAD: the save and the load took %d frames, %d ms', frames - keepFrom,
                            Velmora_GetClockTicks() - keepMs))
        cucumber_screenshot()
        wait = 0
        return 'yard'
    end
    if wait > 600 then return finish('gave up: the quick load never came back') end
end

-- The ford: the party is brought to the yard beside its west road, whose click opens the world map;
-- the hill picked there and Travel, the road is waylaid at the ford, where the mire colossus (four
-- parts of one body) waits. It is drawn whole, the attack cursor shows over each of its parts, and
-- the member fights it until it falls; then the party goes home to the hall.
local colossus = 'MireColossus'
local fordFrom, fordMs
-- The ember seer at the ford burns the party with its flame column, then its searing beam: each
-- image is looked for while the party is there.
local seerSeen = {FLMSTRK = false, VMBEAMB = false}
local function watchSeer()
    for _, p in ipairs(cucumber_projectiles() or {}) do
        if seerSeen[p[1]] == false then seerSeen[p[1]] = true end
    end
end
local function selectMember()
    if cucumber_selection() == 0 then Velmora_ClickItem(Velmora_FindUIItemByName('worldPortrait0')) end
end
function stages.yard()
    wait = wait + 1
    if wait == 1 then
        fordFrom, fordMs = frames, Velmora_GetClockTicks()
        cucumber_travel('SMPLYARD', 'FromWest')
    end
    if wait > 1 and active(worldScreen) and cucumber_area() == 'SMPLYARD' then
        if wait < 20 then return end
        if wait == 20 then selectMember() return end
        if wait < 25 then return end
        local x, y = cucumber_member(0)
        print(string.format('ROAD: in the yard at %d,%d, selected %d', x, y, (cucumber_selection())))
        wait = 0
        return 'westRoad'
    end
    if wait > 600 then return finish('gave up: the party never reached the yard') end
end
-- The lane's end on the west edge: a click walks the member there and opens the world map.
local roadX, roadY = 16, 480
function stages.westRoad()
    wait = wait + 1
    if wait == 1 and cucumber_click_world(roadX, roadY) == nil then return finish('gave up: the west road outside the view') end
    if active(worldMapScreen) then
        if wait < 8 then return end
        print(string.format('ROAD: the west road opened the world map, travel button %s',
                            tostring(worldMapScreen:IsTravelButtonVisible())))
        cucumber_screenshot()
        wait = 0
        return 'fordMap'
    end
    if wait > 900 then return finish('gave up: the west road never opened the world map') end
end
-- The hill's place on the 640 x 480 background, scaled by the map item, then Travel.
function stages.fordMap()
    watchSeer()
    wait = wait + 1
    if wait == 2 then
        local _, _, iw, ih = Velmora_GetAreaScreen('WORLD_MAP_AREA')
        if iw == nil then return finish('gave up: no world map item') end
        worldMapScreen:OnMapMouseDown(math.floor(300 * iw / 640), math.floor(120 * ih / 480))
    end
    if wait == 4 then
        print(string.format('ROAD: hill picked, travel clickable %s', tostring(worldMapScreen:IsTravelButtonClickable())))
        local travel = Velmora_GetMenuItemByName('worldMapTravel')
        if travel == nil then return finish('gave up: no travel button') end
        Velmora_ClickItem(travel)
    end
    if wait > 4 and active(worldScreen) and cucumber_area() == 'SMPLFORD' then
        wait = 0
        return 'ford'
    end
    if wait > 900 then return finish('gave up: the road to the hill never reached the ford, in ' .. tostring(cucumber_area())) end
end
-- Waylaid: once the view has settled the colossus stands whole in the shot, its four parts drawn
-- at its feet; the read-back needs its place on the screen and its facing.
local partOffsets = {-34, -14, 14, 34}
function stages.ford()
    watchSeer()
    wait = wait + 1
    if wait == 20 then selectMember() end
    if wait == 40 then
        local x, y, hp, _, _, _, _, facing, body = cucumber_creature(colossus)
        if x == nil then return finish('gave up: no colossus at the ford') end
        local sx, sy = cucumber_screen_point(x, y)
        local mx, my = cucumber_member(0)
        print(string.format('ROAD: waylaid at the ford, member at %d,%d, selected %d', mx, my, (cucumber_selection())))
        print(string.format('ROAD: colossus on screen at %d,%d facing %d hit points %d drawing %s', sx or -1, sy or -1,
                            facing, hp, body))
        cucumber_screenshot()
    end
    -- Still while the pointer goes over it, so that each part stays under the pointer.
    if wait == 42 then Velmora_PressKeyboardButton('space') end
    if wait == 45 then
        wait = 0
        return 'fordCursor'
    end
end
-- The pointer on each of the four parts in turn, near the feet where the ground circle answers:
-- part 0 is the leftmost strip, or the rightmost while the facing is drawn mirrored.
local partCursors = {}
function stages.fordCursor()
    watchSeer()
    wait = wait + 1
    local part = math.floor((wait - 1) / 6)
    if part >= 4 then
        print('ROAD: colossus parts under the pointer, cursors ' .. table.concat(partCursors, ' '))
        Velmora_PressKeyboardButton('space')
        wait = 0
        return 'fordFight'
    end
    local x, y, _, _, _, _, _, facing = cucumber_creature(colossus)
    local strip = facing > 8 and 3 - part or part
    if (wait - 1) % 6 == 0 then Velmora_HoverMouseOver(x + partOffsets[strip + 1], y - 6) end
    if (wait - 1) % 6 == 5 then
        local kind = cucumber_cursor()
        local id = select(11, cucumber_creature(colossus))
        partCursors[#partCursors + 1] = string.format('%d:%d%s', part, kind, cucumber_hover() == id and '' or '?')
    end
end
-- The click on it with the attack cursor: the member fights it until it falls, its hits showing
-- the hit file, whose mud is red.
local hitShot, fightFrom
function stages.fordFight()
    watchSeer()
    wait = wait + 1
    if wait == 1 then
        fightFrom = frames
        local x, y = cucumber_creature(colossus)
        if cucumber_click_world(x + partOffsets[2], y - 6) == nil then return finish('gave up: the colossus outside the view') end
    end
    local x, y, hp, state, _, sequence, _, facing, body = cucumber_creature(colossus)
    if x == nil then return finish('gave up: the colossus is gone') end
    if not hitShot and sequence == 4 then
        hitShot = true
        local sx, sy = cucumber_screen_point(x, y)
        print(string.format('ROAD: colossus hit at %d,%d facing %d drawing %s', sx or -1, sy or -1, facing, body))
        cucumber_screenshot()
    end
    if math.floor(state / 0x800) % 2 == 1 then
        print(string.format('ROAD: the colossus fell, hit points %d, hit shown %s, the fight took %d frames', hp,
                            tostring(hitShot), frames - fightFrom))
        wait = 0
        return 'fordFallen'
    end
    -- Should it wander off, the member is sent at it again.
    if wait % 300 == 0 then
        local sx = cucumber_click_world(x + partOffsets[2], y - 6)
        if sx == nil then return finish('gave up: the colossus left the view') end
    end
    if wait > 3000 then return finish('gave up: the colossus never fell, hit points ' .. hp) end
end
function stages.fordFallen()
    watchSeer()
    wait = wait + 1
    if wait == 30 then
        local x, y, _, _, _, sequence, _, facing, body = cucumber_creature(colossus)
        local sx, sy = cucumber_screen_point(x, y)
        print(string.format('ROAD: the fallen colossus at %d,%d facing %d sequence %d drawing %s', sx or -1, sy or -1,
                            facing, sequence, body))
        cucumber_screenshot()
    end
    if wait == 31 then cucumber_travel('SAMPLE', 'Entry1') end
    if wait > 31 and active(worldScreen) and cucumber_area() == 'SAMPLE' then
        if wait < 60 then return end
        print(string.format('ROAD: home from the ford, the ford took %d frames, %d ms', frames - fordFrom,
                            Velmora_GetClockTicks() - fordMs))
        print(string.format('ROAD: the ember seer cast its flame column %s, its beam %s', tostring(seerSeen.FLMSTRK),
                            tostring(seerSeen.VMBEAMB)))
        wait = 0
        return 'endWarden'
    end
    if wait > 600 then return finish('gave up: the party never came home from the ford') end
end

-- The tale's end: the warden's shelter reply and the button that goes on bring the clerk, whose
-- farewell (paged to with the panel's more button) opens the epilogue; its Done ends the game, the
-- finale and credits movies skipped with Escape, and the credits' Done brings the start menu back.
local endFrom, endMs
function stages.endWarden()
    wait = wait + 1
    if wait == 1 then
        endFrom, endMs = frames, Velmora_GetClockTicks()
        if not cucumber_talk('Hessa') then return finish('gave up: no conversation with the warden for the end') end
    end
    if wait == 3 and not clickPanel('dialogReply1') then return finish('gave up: no shelter reply for the end') end
    if wait > 3 and dialogContinueShown() then
        clickPanel('dialogContinue')
        wait = 0
        return 'endClerk'
    end
    if wait > 300 then return finish('gave up: the warden never answered for the end') end
end
function stages.endClerk()
    wait = wait + 1
    local shown, dialogue = cucumber_conversation()
    if wait % 3 == 0 and shown and dialogue == 'VMWARD2' and dialogReplyText(1) ~= '' then
        for i = 1, 4 do
            if string.find(dialogReplyText(i), 'Farewell', 1, true) then
                print('ROAD: the clerk\'s reply ' .. dialogReplyText(i))
                clickPanel('dialogReply' .. i)
                wait = 0
                return 'endEpilogue'
            end
        end
        clickPanel('dialogMoreReplies')
    end
    if wait > 300 then return finish('gave up: no farewell reply of the clerk') end
end
local skipped, pages, leftPage, pageAt = {}, 0, true, nil
function stages.endEpilogue()
    wait = wait + 1
    local onPage = active(chapterScreen) and Velmora_IsMenuOnStack('EPILOGUE') ~= nil
    if active(projector) then
        local movie = Velmora_GetCurrentMovie()
        if movie ~= nil and not skipped[movie] then
            skipped[movie] = true
            print('ROAD: the end skipped ' .. movie)
            Velmora_PressKeyboardButton('escape')
        end
    end
    if not onPage then leftPage = true end
    -- The epilogue's text first, the credits' after the movies, each its own page once the one
    -- before it has gone; its picture a few frames on, when the page is drawn.
    if onPage and leftPage then
        pages, leftPage, pageAt = pages + 1, false, wait
        print(string.format('ROAD: the %s "%s"', pages == 1 and 'epilogue' or 'credits',
                            (tostring(text_CHAPTERSCROLL):gsub('\n', ' / '))))
    end
    if pageAt ~= nil and wait == pageAt + 5 then cucumber_screenshot() end
    if pageAt ~= nil and wait == pageAt + 10 then
        clickPanel('epilogueDone')
        wait, pageAt = 0, nil
        if pages == 2 then return 'endStart' end
    end
    if wait > 900 then return finish('gave up: the game never ended') end
end
function stages.endStart()
    wait = wait + 1
    if active(startEngine) and Velmora_IsMenuOnStack('START') ~= nil and wait > 10 then
        print(string.format('ROAD: back at the start menu, area %s', tostring((cucumber_area()))))
        print(string.format('ROAD: the end took %d frames, %d ms', frames - endFrom, Velmora_GetClockTicks() - endMs))
        cucumber_screenshot()
        wait = 0
        return 'quit'
    end
    if wait > 300 then return finish('gave up: the start menu never came back') end
end

-- The start menu's Quit opens the quit menu; its Yes ends the engine.
function stages.quit()
    wait = wait + 1
    if wait == 1 then
        local quit = Velmora_GetMenuItemByName('startQuit')
        if quit == nil then return finish('gave up: no quit button on the start menu') end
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
    if frames > 10000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
