-- The first road as a person plays it, with a real pointer and keyboard. This script only watches:
-- it says what the player does next, in window pixels ("PLAYER: do N click X Y what"), and what came
-- of it. The test moves the X server's pointer, clicks and types with xdotool, takes the X screen's
-- pictures, and answers each request by writing ack.lua (`return N`) beside this script.
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active = player.ask, player.done, player.finish, player.active
local stages = player.stages
local wait = 0

-- The start menu's new game button, with the pointer come to rest on it before the click: its
-- tooltip shows.
local sharedStart = stages.start
function stages.start()
    if sharedStart() ~= nil then return 'startTip' end
end

local tipX, tipY
function stages.startTip()
    if not done() then return end
    tipX, tipY = player.itemPoint('startNewGame')
    if tipX == nil then return finish('gave up: no new game button') end
    ask('rest %d %d startNewGame', tipX, tipY)
    return 'startTipShown'
end

function stages.startTipShown()
    if not done() then return end
    print(string.format('PLAYER: start tooltip at %d,%d: %s', tipX, tipY, tostring(cucumber_tooltip())))
    ask('shot tip')
    return 'chargen'
end

-- The hall: the member at the start point, the door closed.
local door, doorX, doorY = 'SampleSouthDoor', 608, 672
local eastX, eastY = 992, 416
-- Ground beside the keeper, who stands at 608, 800: a click on her is a click on her, not a walk.
local beyondX, beyondY = 536, 790
local exitX, exitY = 640, 995
local startX, startY

function stages.world()
    if not done() then return end
    if not active(worldScreen) or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    local x, y = cucumber_member(0)
    if x == nil then return finish('gave up: no party member') end
    startX, startY = x, y
    print(string.format('PLAYER: area %s member at %d,%d door flags %d', cucumber_area(), x, y, cucumber_door(door)))
    ask('shot hall')
    return 'chest'
end

-- The chest in the hall: a click on it walks the member there and opens the container panel; a
-- click on the tonic's button and one on the cloak's move them into the backpack; Close gives the
-- action bar back.
local chestX, chestY, chestFrames = 6 * 64 + 32, 5 * 64 + 36, 0
local function containerPanel() return Velmora_IsMenuOnStack('WORLD_CONTAINER') ~= nil end
local function pack()
    local list, places = {}, { cucumber_pack(0) }
    for i = 1, math.min(#places, 8), 2 do list[#list + 1] = places[i] end
    return table.concat(list, ' ')
end
-- The shown names of the first container places, as their buttons read.
local function shownNames()
    local names = {}
    for i = 0, 3 do
        local name = lootItemName(loot.containerItems, worldScreen:GetTopContainerItem() + i)
        names[#names + 1] = name ~= '' and name or '-'
    end
    return table.concat(names, ', ')
end
-- The container button that shows the item of the resource name.
local function containerButton(res)
    local top = worldScreen:GetTopContainerItem()
    for i = 0, 9 do
        local item = loot.containerItems[top + i]
        if item ~= nil and item.res == res then return 'containerItem' .. i end
    end
end

function stages.chest()
    if not done() then return end
    local x, y = cucumber_screen_point(chestX, chestY)
    if x == nil then return finish('gave up: the chest is outside the view') end
    ask('click %d %d the chest', x, y)
    return 'chestOpening'
end

function stages.chestOpening()
    if not done() then return end
    wait = wait + 1
    if containerPanel() then
        chestFrames = chestFrames + 1
        if chestFrames < 4 then return end
        print('PLAYER: chest opened showing ' .. shownNames() .. '; pack ' .. pack())
        print(string.format('PLAYER: chest headings "%s" "%s"', containerHeading(), t('CONTAINER_PACK')))
        ask('shot chest')
        wait = 0
        return 'chestTonic'
    end
    -- A click a loaded machine lost, or a walk cut short by a creature in the way: the player
    -- clicks the chest again.
    if wait == 300 or wait == 600 then
        local x, y = cucumber_screen_point(chestX, chestY)
        local mx, my = cucumber_member(0)
        print(string.format('PLAYER: clicked the chest again, the member at %s,%s', tostring(mx), tostring(my)))
        if x ~= nil then ask('click %d %d the chest', x, y) end
        return
    end
    if wait > 900 then return finish('gave up: the chest panel did not open') end
end

local function takeStage(res, what, nextStage)
    return function()
        if not done() then return end
        local button = containerButton(res)
        if button == nil then return finish('gave up: no button shows ' .. res) end
        local x, y = player.itemPoint(button)
        if x == nil then return finish('gave up: no place for ' .. button) end
        ask('click %d %d %s', x, y, what)
        return nextStage
    end
end
stages.chestTonic = takeStage('TONIC01', 'the tonic', 'chestTonicTaken')
function stages.chestTonicTaken()
    if not done() then return end
    print('PLAYER: chest took the tonic, pack ' .. pack())
    return 'chestCloak'
end
stages.chestCloak = takeStage('MANTLE01', 'the cloak', 'chestCloakTaken')
function stages.chestCloakTaken()
    if not done() then return end
    print('PLAYER: chest took the cloak, pack ' .. pack() .. '; showing ' .. shownNames())
    ask('shot taken')
    return 'chestClose'
end

function stages.chestClose()
    if not done() then return end
    local x, y = player.itemPoint('containerClose')
    if x == nil then return finish('gave up: no close button') end
    ask('click %d %d close', x, y)
    return 'chestClosed'
end

function stages.chestClosed()
    if not done() then return end
    print(string.format('PLAYER: chest closed panel %s bar %s', tostring(containerPanel()),
                        tostring(Velmora_IsMenuOnStack('WORLD_ACTIONBAR') ~= nil)))
    ask('shot closed')
    return 'loot'
end

-- The hall's pile: the action bar's Loot button opens the quick-loot panel with the items lying
-- near the member; a click on the arrows' button takes them; Loot again closes the panel.
local function quickLoot() return Velmora_IsMenuOnStack('WORLD_QUICKLOOT') ~= nil end
local function groundShown()
    local names, items = {}, groundLootItems()
    for i = 0, 2 do
        local name = lootItemName(items, worldScreen:GetTopGroundItem() + i)
        names[#names + 1] = name ~= '' and name or '-'
    end
    return table.concat(names, ', ')
end
local function lootButtonStage(nextStage)
    return function()
        if not done() then return end
        local x, y = player.itemPoint('actionbarLoot')
        if x == nil then return finish('gave up: no loot button on the action bar') end
        ask('click %d %d the loot button', x, y)
        return nextStage
    end
end
stages.loot = lootButtonStage('lootOpened')
function stages.lootOpened()
    if not done() then return end
    print(string.format('PLAYER: loot panel %s showing %s', tostring(quickLoot()), groundShown()))
    ask('shot loot')
    return 'lootTake'
end
function stages.lootTake()
    if not done() then return end
    local items = groundLootItems()
    for i = 0, 4 do
        local item = items[worldScreen:GetTopGroundItem() + i]
        if item ~= nil and item.res == 'SHAFT01' then
            local x, y = player.itemPoint('quicklootItem' .. i)
            if x == nil then break end
            ask('click %d %d the arrows', x, y)
            return 'lootTaken'
        end
    end
    return finish('gave up: no quick-loot button shows the arrows')
end
function stages.lootTaken()
    if not done() then return end
    print('PLAYER: loot took the arrows, pack ' .. pack() .. '; showing ' .. groundShown())
    ask('shot looted')
    return 'lootClose'
end
stages.lootClose = lootButtonStage('lootClosed')
function stages.lootClosed()
    if not done() then return end
    print(string.format('PLAYER: loot closed panel %s', tostring(quickLoot())))
    return 'boxLoot'
end

-- The strongbox: the key taken from the pile through the quick-loot panel, a click on the box walks
-- the member there and opens it, its contents show; once the panel closes its trap floats its text
-- over the member.
local boxX, boxY, boxFrames = 12 * 64 + 32, 4 * 64 + 38, 0
stages.boxLoot = lootButtonStage('boxLootOpened')
function stages.boxLootOpened()
    if not done() then return end
    local items = groundLootItems()
    for i = 0, 4 do
        local item = items[worldScreen:GetTopGroundItem() + i]
        if item ~= nil and item.res == 'BOXKEY01' then
            local x, y = player.itemPoint('quicklootItem' .. i)
            if x == nil then break end
            ask('click %d %d the key', x, y)
            return 'boxKeyTaken'
        end
    end
    return finish('gave up: no quick-loot button shows the key')
end
function stages.boxKeyTaken()
    if not done() then return end
    print('PLAYER: box key taken, pack ' .. pack())
    return 'boxLootClose'
end
stages.boxLootClose = lootButtonStage('box')
function stages.box()
    if not done() then return end
    local x, y = cucumber_screen_point(boxX, boxY)
    if x == nil then return finish('gave up: the strongbox is outside the view') end
    ask('click %d %d the strongbox', x, y)
    wait = 0
    return 'boxOpening'
end
function stages.boxOpening()
    if not done() then return end
    wait = wait + 1
    if containerPanel() then
        boxFrames = boxFrames + 1
        if boxFrames < 4 then return end
        print('PLAYER: box opened showing ' .. shownNames())
        ask('shot box')
        wait = 0
        return 'boxClose'
    end
    if wait > 900 then return finish('gave up: the strongbox did not open') end
end
function stages.boxClose()
    if not done() then return end
    local x, y = player.itemPoint('containerClose')
    if x == nil then return finish('gave up: no close button') end
    ask('click %d %d close', x, y)
    return 'boxSprung'
end
function stages.boxSprung()
    if not done() then return end
    wait = wait + 1
    local text = cucumber_floating(0)
    if text ~= nil then
        print('PLAYER: box sprung ' .. tostring((cucumber_global('STRONGBOX_SPRUNG'))) .. ' floating ' .. text)
        ask('shot trap')
        wait = 0
        return 'carving'
    end
    if wait > 400 then return finish('gave up: the strongbox trap floated no text') end
end

-- The gate warden: a click on her walks the member up and opens her conversation; a click on the
-- reply that asks for shelter, one on the button that goes on (the ledger clerk takes over) and
-- one on his reply end it. The conversation glides the view, so each click waits for it to stand.
local lastViewX, lastViewY, viewStill = nil, nil, 0
local function viewStands()
    local ox, oy = select(8, cucumber_view())
    if ox == lastViewX and oy == lastViewY then viewStill = viewStill + 1 else viewStill = 0 end
    lastViewX, lastViewY = ox, oy
    return viewStill >= 10
end
local function panelLine()
    return string.format('says "%s", replies "%s" "%s"', dialogPlainText(worldNPCDialogText), dialogReplyText(1),
                         dialogReplyText(2))
end
local journalBefore
function stages.warden()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        journalBefore = cucumber_journal()
        if cucumber_creature('Hessa') == nil then return finish('gave up: no warden in the hall') end
        local sx, sy = player.figurePoint('Hessa')
        if sx == nil then return finish('gave up: the warden is outside the view') end
        ask('click %d %d warden', sx, sy)
        return
    end
    local shown, dialogue = cucumber_conversation()
    if shown and dialogReplyText(1) ~= '' and viewStands() then
        print(string.format('PLAYER: warden %s %s', dialogue, panelLine()))
        ask('shot warden')
        wait = 0
        return 'shelter'
    end
    if wait > 900 then return finish('gave up: no conversation with the warden') end
end
-- A click on the named button of the conversation panel once the view stands; then until() tells
-- when it took effect, and the stage answers its next stage.
local function panelClick(button, what, until_, nextStage)
    return function()
        if not done() then return end
        wait = wait + 1
        if wait == 1 then
            local x, y = player.itemPoint(button)
            if x == nil then return finish('gave up: no ' .. button .. ' on the conversation panel') end
            ask('click %d %d %s', x, y, what)
            return
        end
        local result = until_()
        if result ~= nil then
            wait = 0
            return result
        end
        if wait > 400 then return finish('gave up: the ' .. what .. ' click did nothing') end
    end
end
stages.shelter = panelClick('dialogReply1', 'shelter', function()
    if not dialogContinueShown() then return end
    local count, text = cucumber_journal()
    print(string.format('PLAYER: shelter asked, journal %d to %d, entry %d, %s', journalBefore, count, text or -1,
                        panelLine()))
    return 'clerk'
end)
stages.clerk = panelClick('dialogContinue', 'go on', function()
    local shown, dialogue = cucumber_conversation()
    if not (shown and dialogue == 'VMWARD2' and dialogReplyText(1) ~= '' and viewStands()) then return end
    print(string.format('PLAYER: clerk %s %s', dialogue, panelLine()))
    ask('shot clerk')
    return 'thanks'
end)
local overAt
stages.thanks = panelClick('dialogReply1', 'thanks', function()
    if cucumber_conversation() then return end
    overAt = overAt or player.frames()
    if player.frames() < overAt + 60 then return end
    print(string.format('PLAYER: conversation over, bar %s, ledger %s',
                        tostring(Velmora_IsMenuOnStack('WORLD_ACTIONBAR') ~= nil), tostring(cucumber_global('VM_LEDGER'))))
    return 'teaching'
end)

-- The carving on the hall's north wall, an info region: a click on it floats its words where the
-- pointer pressed; the picture shows them.
-- The point is the carved tree's trunk; the pointer rests there first and shows the reading cursor.
local carvingX, carvingY = 352, 224
function stages.carving()
    if not done() then return end
    local x, y = cucumber_screen_point(carvingX, carvingY)
    if x == nil then return finish('gave up: the carving is outside the view') end
    ask('rest %d %d the carving', x, y)
    return 'carvingRested'
end
function stages.carvingRested()
    if not done() then return end
    print(string.format('PLAYER: over the carving %s cursor %d', tostring(cucumber_hover()), (cucumber_cursor())))
    ask('click %d %d the carving', cucumber_screen_point(carvingX, carvingY))
    wait = 0
    return 'carved'
end
function stages.carved()
    if not done() then return end
    wait = wait + 1
    local words, _, _, _, _, left, top, right, bottom = cucumber_floating('SampleWallCarving')
    if words ~= nil then
        local x0, y0 = cucumber_screen_point(left, top)
        local x1, y1 = cucumber_screen_point(right, bottom)
        print(string.format('PLAYER: carving floated "%s" at %d,%d to %d,%d', words, x0 or -1, y0 or -1, x1 or -1,
                            y1 or -1))
        ask('shot carving')
        wait = 0
        return 'warden'
    end
    if wait > 400 then return finish('gave up: the carving floated no text') end
end

-- The pointer rests on the east door first, as a player's would on the way.
function stages.rest()
    if not done() then return end
    local x, y = cucumber_screen_point(eastX, eastY)
    if x == nil then return finish('gave up: the east door is outside the view') end
    ask('rest %d %d east door', x, y)
    return 'outlined'
end

-- With the member selected the door under the pointer lights up; Tab held lights every door,
-- container and region in view, the strongbox with its state icon, until it is let go.
local litFrames = 0
function stages.outlined()
    if not done() then return end
    litFrames = litFrames + 1
    if litFrames < 10 then return end
    local dx, dy = cucumber_screen_point(eastX, eastY)
    local bx, by = cucumber_screen_point(boxX, boxY)
    if dx == nil or bx == nil then return finish('gave up: the east door or the strongbox is outside the view') end
    print(string.format('PLAYER: outlined %s cursor %s east door at %d,%d strongbox at %d,%d', tostring((cucumber_hover())),
                        tostring((cucumber_cursor())), dx, dy, bx, by))
    ask('shot outline')
    return 'highlightDown'
end
function stages.highlightDown()
    if not done() then return end
    ask('keydown Tab')
    litFrames = 0
    return 'highlighted'
end
function stages.highlighted()
    if not done() then return end
    litFrames = litFrames + 1
    if litFrames < 10 then return end
    print('PLAYER: highlight held ' .. tostring(highlightButtonToggle))
    ask('shot highlight')
    return 'highlightUp'
end
function stages.highlightUp()
    if not done() then return end
    ask('keyup Tab')
    return 'highlightReleased'
end
function stages.highlightReleased()
    if not done() then return end
    print('PLAYER: highlight released ' .. tostring(highlightButtonToggle))
    return 'door'
end

-- A quick click on the south door: moved, pressed and released within a frame.
function stages.door()
    if not done() then return end
    local x, y = cucumber_screen_point(doorX, doorY)
    if x == nil then return finish('gave up: the south door is outside the view') end
    ask('quickclick %d %d south door', x, y)
    return 'opening'
end

local settled = 0
local function standing()
    local _, _, sequence = cucumber_member(0)
    return sequence ~= 10
end
function stages.opening()
    if not done() then return end
    wait = wait + 1
    if cucumber_door(door) % 2 == 1 and standing() then settled = settled + 1 else settled = 0 end
    if settled == 3 then
        local x, y = cucumber_member(0)
        local sx, sy = cucumber_screen_point(doorX, doorY)
        print(string.format('PLAYER: door opened flags %d member at %d,%d door at %d,%d', cucumber_door(door), x, y,
                            sx or -1, sy or -1))
        ask('shot door')
        wait, settled = 0, 0
        return 'out'
    end
    if wait > 900 then
        local x, y = cucumber_member(0)
        return finish(string.format('gave up: the door did not open (flags %d, member at %d,%d)', cucumber_door(door), x, y))
    end
end

-- A click beyond the open door: the member walks out of the hall.
function stages.out()
    if not done() then return end
    local x, y = cucumber_screen_point(beyondX, beyondY)
    if x == nil then return finish('gave up: the ground beyond the door is outside the view') end
    ask('click %d %d beyond the door', x, y)
    return 'walking'
end

function stages.walking()
    if not done() then return end
    wait = wait + 1
    local x, y, sequence = cucumber_member(0)
    if y > 703 and sequence ~= 10 then
        print(string.format('PLAYER: walked out to %d,%d', x, y))
        ask('shot outside')
        wait = 0
        return 'scroll'
    end
    if wait > 900 then return finish(string.format('gave up: the member stands at %d,%d', x, y)) end
end

-- The exit strip lies below: the player scrolls down with the keyboard until it shows, then clicks
-- on it.
local scrolls = 0
-- The window pixel of a world point in view, which means above the action bar, where a click
-- reaches the world; nothing otherwise.
local function pointInView(worldX, worldY)
    local x, y = cucumber_screen_point(worldX, worldY)
    local _, screenHeight = Velmora_GetScreenSize()
    local _, _, _, barHeight = Velmora_GetMenuArea('WORLD_ACTIONBAR_LEFT')
    local _, barTop = cucumber_window_point(0, screenHeight - (barHeight or 0))
    if x ~= nil and y > barTop - 8 then return nil end
    return x, y
end
function stages.scroll()
    if not done() then return end
    local x, y = pointInView(exitX, exitY)
    if x == nil then
        scrolls = scrolls + 1
        if scrolls > 30 then return finish('gave up: the view does not scroll to the exit') end
        ask('key Down')
        return
    end
    print(string.format('PLAYER: exit in view after %d scrolls', scrolls - 0))
    ask('click %d %d the exit', x, y)
    return 'leaving'
end

-- Onto the exit strip, which takes the member into the yard at its entrance from the hall.
function stages.leaving()
    if not done() then return end
    wait = wait + 1
    local x, y = cucumber_member(0)
    if cucumber_area() == 'SMPLYARD' then
        print(string.format('PLAYER: exit reached, member at %d,%d in %s after travelling', x, y, cucumber_area()))
        return 'arrived'
    end
    if wait > 1200 then return finish(string.format('gave up: the exit was not reached (member at %d,%d)', x, y)) end
end

function stages.arrived()
    if not standing() then return end
    ask('shot exit')
    wait = 0
    return 'drag'
end

-- A right-drag on open ground: the formation moves to where the drag began, facing along it.
local dragFromX, dragFromY, dragToX, dragToY
local arrivedFrames = 0
function stages.drag()
    if not done() then return end
    local x, y = cucumber_member(0)
    dragFromX, dragFromY = x - 96, y - 48
    dragToX, dragToY = dragFromX + 128, dragFromY
    local ax, ay = cucumber_screen_point(dragFromX, dragFromY)
    local bx, by = cucumber_screen_point(dragToX, dragToY)
    if ax == nil or bx == nil then return finish('gave up: the drag points are outside the view') end
    print(string.format('PLAYER: drag from %d,%d to %d,%d', dragFromX, dragFromY, dragToX, dragToY))
    ask('rightdrag %d %d %d %d', ax, ay, bx, by)
    return 'dragged'
end

function stages.dragged()
    if not done() then return end
    wait = wait + 1
    local x, y, sequence = cucumber_member(0)
    local moved = math.abs(x - dragFromX) <= 24 and math.abs(y - dragFromY) <= 24
    -- Arrived and stood a moment: the turn follows the walk.
    if moved and sequence ~= 10 then arrivedFrames = arrivedFrames + 1 else arrivedFrames = 0 end
    if arrivedFrames == 20 then
        local facing = cucumber_walk(0)
        print(string.format('PLAYER: dragged to %d,%d facing %d', x, y, facing))
        ask('shot drag')
        return 'portraits'
    end
    if wait > 1200 then
        return finish(string.format('gave up: after the drag the member stands at %d,%d facing %d', x, y, cucumber_walk(0)))
    end
end

-- The portrait column beside the area: a click on the member's portrait selects it, a double
-- click centres the view on it.
local portraitX, portraitY, viewBefore
local function viewPosition()
    local _, _, _, _, _, _, _, x, y = cucumber_view()
    return x, y
end
-- How far the member stands from the middle of the view, in world pixels.
local function offCentre()
    local _, left, top, right, bottom, w, h, vx, vy = cucumber_view()
    local x, y = cucumber_member(0)
    return math.abs(x - (vx + w / 2)) + math.abs(y - (vy + h / 2))
end
function stages.portraits()
    if not done() then return end
    if Velmora_IsMenuOnStack('WORLD_PORTRAITS') == nil then return finish('gave up: no portrait column') end
    portraitX, portraitY = player.itemPoint('worldPortrait0')
    if portraitX == nil then return finish('gave up: no portrait of the member') end
    -- The member unselected first, so that the click has something to do.
    cucumber_select(0)
    print(string.format('PLAYER: portrait column at %d,%d, selected before %d', portraitX, portraitY, cucumber_selection()))
    ask('click %d %d the portrait', portraitX, portraitY)
    return 'portraitClicked'
end

local scrollsAway = 0
function stages.portraitClicked()
    if not done() then return end
    local count, slot = cucumber_selection()
    print(string.format('PLAYER: portrait click selected %d slot %d', count, slot))
    return 'portraitAway'
end

-- The view scrolled off the member with the keyboard, then the double click.
function stages.portraitAway()
    if not done() then return end
    if scrollsAway < 3 then
        scrollsAway = scrollsAway + 1
        ask('key Up')
        return
    end
    viewBefore = offCentre()
    ask('dblclick %d %d the portrait', portraitX, portraitY)
    return 'portraitCentred'
end

function stages.portraitCentred()
    if not done() then return end
    local count, slot = cucumber_selection()
    print(string.format('PLAYER: portrait double click off centre %d before, %d after, selected %d slot %d',
                        math.floor(viewBefore), math.floor(offCentre()), count, slot))
    ask('shot portraits')
    return 'westRoad'
end

-- The exit brought the party into the yard: out over its west edge onto the world map; the hall
-- picked on it with the pointer and Travel: the party arrives there in formation, the clock on by
-- the journey.
local roadX, roadY, roadKeys, clockBefore = 28, 480, 0, 0
-- The frame the keys' stages began at.
local keysFrom = 0
function stages.westRoad()
    if not done() then return end
    local x, y = pointInView(roadX, roadY)
    if x == nil then
        roadKeys = roadKeys + 1
        if roadKeys > 40 then return finish('gave up: the west road does not come into view') end
        local _, _, _, _, _, _, h, vx, vy = cucumber_view()
        ask(roadX < vx + 32 and 'key Left' or (roadY < vy + 32 and 'key Up' or 'key Down'))
        return
    end
    clockBefore = timer:GetCurrentTime()
    ask('click %d %d the west road', x, y)
    wait = 0
    return 'worldMapOpening'
end

function stages.worldMapOpening()
    if not done() then return end
    wait = wait + 1
    if not active(worldMapScreen) then
        if wait > 1500 then
            local mx, my = cucumber_member(0)
            return finish(string.format('gave up: the world map did not open, member at %s,%s action %s in %s', tostring(mx), tostring(my),
                                        tostring(select(4, cucumber_member_stats(0))), tostring(cucumber_area())))
        end
        return
    end
    print(string.format('PLAYER: world map open, travel button %s', tostring(worldMapScreen:IsTravelButtonVisible())))
    ask('shot worldmap')
    return 'worldMapPick'
end

function stages.worldMapPick()
    if not done() then return end
    -- The hall's place on the 640 x 480 background, which the map item's rectangle scales.
    local ix, iy, iw, ih = Velmora_GetAreaScreen('WORLD_MAP_AREA')
    if ix == nil then return finish('gave up: no world map item') end
    local x, y = cucumber_window_point(ix + math.floor(160 * iw / 640), iy + math.floor(220 * ih / 480))
    ask('click %d %d the hall', x, y)
    return 'worldMapPicked'
end

function stages.worldMapPicked()
    if not done() then return end
    print(string.format('PLAYER: hall picked, travel clickable %s', tostring(worldMapScreen:IsTravelButtonClickable())))
    local x, y = player.itemPoint('worldMapTravel')
    if x == nil then return finish('gave up: no travel button') end
    ask('click %d %d travel', x, y)
    wait = 0
    return 'travelled'
end

function stages.travelled()
    if not done() then return end
    wait = wait + 1
    if not active(worldScreen) or cucumber_area() ~= 'SAMPLE' or not standing() then
        if wait > 600 then
            local mx, my = cucumber_member(0)
            return finish(string.format('gave up: the party did not arrive in the hall: in %s, world screen %s, member at %s,%s standing %s',
                                        tostring(cucumber_area()), tostring(active(worldScreen)), tostring(mx), tostring(my), tostring(standing())))
        end
        return
    end
    local places = {}
    for slot = 0, 5 do
        local x, y = cucumber_member(slot)
        if x ~= nil then places[#places + 1] = string.format('%d,%d', x, y) end
    end
    print(string.format('PLAYER: arrived in %s after %d, members at %s', cucumber_area(),
                        timer:GetCurrentTime() - clockBefore, table.concat(places, ' ')))
    ask('shot back')
    wait = 0
    keysFrom = player.frames()
    return 'keyInventory'
end

-- The sample's keys: 'i' opens the inventory and closes it again, 'j' the journal with the
-- warden's entry, 'o' the options menu; 'q' saves quickly and 'l' loads that save with the member
-- where it stood and the clock back at the save.
-- A hall creature may greet the party meanwhile: its conversation is stepped by the keys, Return
-- on the continue button and the digit 1 on the first reply.
local talkKeys = 0
local function talking()
    local state = cucumber_interface()
    if state ~= 386 and state ~= 1282 then return false end
    talkKeys = talkKeys + 1
    if talkKeys > 40 then
        finish('gave up: the conversation kept going')
        return true
    end
    ask(getDialogButtonClickable() and 'key Return' or 'key 1')
    return true
end
-- A key stage's frame: on once the answered input has settled and no greeting needs a key first.
local function ready()
    if not done() then return false end
    if talking() then
        wait = 0
        return false
    end
    wait = wait + 1
    return true
end
local function keyStage(key, opened, what, nextStage)
    if not ready() then return end
    if wait == 1 then
        ask('key %s', key)
        return
    end
    if opened() then
        print('PLAYER: key ' .. key .. ' ' .. what)
        ask('shot key%s', key)
        wait = 0
        return nextStage
    end
    if wait > 120 then
        local shown = {}
        for _, s in ipairs({'worldScreen', 'inventoryScreen', 'journalScreen', 'optionsScreen'}) do
            if active(_G[s]) then shown[#shown + 1] = s end
        end
        return finish(string.format('gave up: key %s did not open %s: active %s, interface %s, state %d', key, what,
                                    table.concat(shown, ','), tostring(cucumber_interface()), game:GetState()))
    end
end
local function keyBack(key, nextStage)
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        ask('key %s', key)
        return
    end
    if active(worldScreen) then
        wait = 0
        return nextStage
    end
    if wait > 120 then return finish('gave up: key ' .. key .. ' did not go back to the world') end
end
function stages.keyInventory()
    return keyStage('i', function() return active(inventoryScreen) end, 'the inventory', 'keyInventoryBack')
end
function stages.keyInventoryBack() return keyBack('i', 'keyJournal') end
function stages.keyJournal()
    return keyStage('j', function() return active(journalScreen) and Velmora_IsMenuOnStack('JOURNAL') ~= nil end,
                    'the journal', 'keyJournalRead')
end
function stages.keyJournalRead()
    print(string.format('PLAYER: journal paused %s, page "%s"', tostring(worldScreen:CheckIfPaused()),
                        (journalText():gsub('\n', ' / '))))
    return 'keyJournalBack'
end
function stages.keyJournalBack() return keyBack('j', 'keyOptions') end
function stages.keyOptions()
    return keyStage('o', function() return active(optionsScreen) and Velmora_IsMenuOnStack('ESC_MENU') ~= nil end,
                    'the options menu', 'keyOptionsBack')
end
function stages.keyOptionsBack() return keyBack('o', 'sparkTrap') end

local savedX, savedY, savedTime, loadPressedAt
-- The member's hit points and maximum, as the record shows them.
local function hitPoints() return select(3, cucumber_member_level(0)) end
local pressedHp
-- Before the quick save the member walks onto the floor beside the chest, as a player who has not
-- seen the spark trap there would: the view scrolled up with the keyboard until that floor shows,
-- a click on it, and the spark wounds the member; the saves after carry the wound.
local woundFrom, sparkScrolls, sparkClicks, clickedFrom, portraitClicks = nil, 0, 0, nil, 0
local trapX, trapY = 343, 356
-- In view and below the area's title, which stands over the top of the view while the world is
-- paused and takes the clicks there.
local function floorInView(worldX, worldY)
    local x, y = pointInView(worldX, worldY)
    local _, screenHeight = Velmora_GetScreenSize()
    local _, below = cucumber_window_point(0, math.floor(screenHeight / 3))
    if x ~= nil and y < below then return nil end
    return x, y
end
function stages.sparkTrap()
    if not done() then return end
    if talking() then
        -- A greeting that came meanwhile stopped the walk: the floor is clicked again after it.
        clickedFrom, wait = nil, 0
        return
    end
    wait = wait + 1
    woundFrom = woundFrom or hitPoints()
    local hp, most = hitPoints()
    if hp < woundFrom then
        print(string.format('PLAYER: the spark trap struck after %d clicks, hit points %d to %d of %d', sparkClicks,
                            woundFrom, hp, most))
        ask('shot spark')
        wait = 0
        return 'quickSave'
    end
    local mx, my = cucumber_member(0)
    if clickedFrom ~= nil then
        -- On its way, or stopped where it was clicked from (the click lost): then again.
        if math.abs(mx - clickedFrom[1]) + math.abs(my - clickedFrom[2]) > 8 then clickedFrom[3] = true end
        if clickedFrom[3] or wait < 120 then
            if wait > 900 then return finish(string.format('gave up: no spark struck the member at %d,%d', mx, my)) end
            return
        end
    end
    local sx, sy = floorInView(trapX, trapY)
    if sx == nil then
        sparkScrolls = sparkScrolls + 1
        if sparkScrolls > 40 then return finish('gave up: the view does not scroll to the floor beside the chest') end
        ask('key Up')
        return
    end
    -- Nobody selected takes no order: the player clicks the portrait first, as on the way out.
    if select(1, cucumber_selection()) == 0 then
        local px, py = player.itemPoint('worldPortrait0')
        portraitClicks = portraitClicks + 1
        if px == nil or portraitClicks > 3 then return finish('gave up: the portrait does not select the member') end
        print('PLAYER: the member selected by its portrait before the walk')
        ask('click %d %d the portrait', px, py)
        wait = 0
        return
    end
    sparkClicks = sparkClicks + 1
    if sparkClicks > 5 then return finish(string.format('gave up: the member did not walk to the spark trap from %d,%d', mx, my)) end
    clickedFrom, wait = {mx, my, false}, 1
    print(string.format('PLAYER: the floor beside the chest in view after %d scrolls', sparkScrolls))
    ask('click %d %d the floor beside the chest', sx, sy)
end
function stages.quickSave()
    if not ready() then return end
    if wait == 1 then
        savedX, savedY = cucumber_member(0)
        pressedHp = hitPoints()
        ask('key q')
        return
    end
    local words = cucumber_overhead()
    if words ~= nil and words:find(Velmora_FetchString(3200), 1, true) then
        print(string.format('PLAYER: quick save "%s" at %d,%d', words, savedX, savedY))
        -- Read at the key and once saved: the save took one of the two.
        print(string.format('PLAYER: quick save hit points %d or %d of %d', pressedHp, hitPoints()))
        savedTime = timer:GetCurrentTime()
        ask('shot keyq')
        wait = 0
        return 'quickLoad'
    end
    if wait > 120 then return finish('gave up: the quick save showed nothing') end
end
function stages.quickLoad()
    if not ready() then return end
    if wait == 1 then
        loadPressedAt = timer:GetCurrentTime()
        ask('key l')
        return
    end
    -- The clock ran on after the save; the loaded game starts again from the saved time.
    local x, y = cucumber_member(0)
    local now = timer:GetCurrentTime()
    if active(worldScreen) and x ~= nil and now < loadPressedAt then
        print(string.format('PLAYER: quick load back at %d,%d, clock %d after %d at the save and %d at the key', x, y, now,
                            savedTime, loadPressedAt))
        print(string.format('PLAYER: quick load hit points %d of %d', hitPoints()))
        print(string.format('PLAYER: the keys took %d frames, %d of them conversation keys', player.frames() - keysFrom, talkKeys))
        ask('shot keyl')
        wait = 0
        return 'saveOptions'
    end
    if wait > 600 then return finish(string.format('gave up: the quick load left the member at %s,%s', tostring(x), tostring(y))) end
end

-- A save from the options menu into the save screen's empty slot under the name the screen
-- offers; the options menu's Load, the save chosen in the load list with its screenshot and the
-- party's portraits beside it; its Load back into the hall where the party stood.
local savedName, saveAt, saveFrom
local function clickItem(name, what)
    local x, y = player.itemPoint(name)
    if x == nil then return false end
    ask('click %d %d %s', x, y, what)
    return true
end
-- The centre of a list's row (1 first), in window pixels.
-- A row's name, where a player reads it: a quarter into the list, in the middle of the row.
local function rowPoint(list, row)
    local x, y, w = Velmora_GetAreaScreen(list)
    if x == nil then return nil end
    return cucumber_window_point(x + math.floor(w / 4), y + (row - 1) * 28 + 14)
end
local function optionsStage(button, opened, what, nextStage)
    -- A creature busy with an errand that keeps the game from being saved (the keeper on her way
    -- to call the party to talk) has the button answer with the info popup's refusal: as a player
    -- would, its Done and the menu's Return are clicked, the game runs until saving is allowed
    -- (her talk answered on the way), and the button is tried again.
    local blocked = nil
    return function()
        if not ready() then return end
        if blocked == 'popup' then
            if Velmora_IsMenuOnStack('POPUP_INFO') == nil then
                blocked = 'closing'
                if not clickItem('escMenuReturn', 'the menu\'s return') then return finish('gave up: no escMenuReturn') end
            elseif wait > 120 then
                return finish('gave up: the refusal popup stayed')
            end
            return
        end
        if blocked == 'closing' then
            if active(worldScreen) then blocked, wait = 'waiting', 0 end
            if wait > 240 then return finish('gave up: the options menu never closed') end
            return
        end
        if blocked == 'waiting' then
            if cucumber_save_refusal(false) then
                print('PLAYER: saving allowed again after ' .. wait .. ' frames')
                blocked, wait = nil, 0
            elseif wait > 3000 then
                return finish('gave up: saving stayed refused (' .. table.concat({select(2, cucumber_save_refusal(false))}, ' ') .. ')')
            end
            return
        end
        if wait == 1 then
            ask('key o')
            return
        end
        if wait == 2 then
            if not (active(optionsScreen) and Velmora_IsMenuOnStack('ESC_MENU') ~= nil) then
                wait = 1
                return
            end
            if not clickItem(button, button) then return finish('gave up: no ' .. button) end
            return
        end
        if opened() then
            wait = 0
            return nextStage
        end
        if Velmora_IsMenuOnStack('POPUP_INFO') ~= nil and wait > 2 then
            print(string.format('PLAYER: %s refused "%s" (%s)', button, tostring(popupInfoText()),
                                table.concat({select(2, cucumber_save_refusal(false))}, ' ')))
            ask('shot refused' .. button)
            blocked, wait = 'popup', 0
            clickItem('popupInfoDone', 'the popup\'s done')
            return
        end
        if wait > 240 then return finish('gave up: the options menu did not open ' .. what) end
    end
end
local openSave = optionsStage('escMenuSave', function()
    return active(saveScreen) and Velmora_IsMenuOnStack('SAVE') ~= nil
end, 'the save screen', 'saveSlot')
local saveClock
function stages.saveOptions()
    saveFrom = saveFrom or player.frames()
    saveClock = saveClock or Velmora_GetClockTicks()
    return openSave()
end
function stages.saveSlot()
    if not done() then return end
    local rows = saveSlots()
    local x, y = rowPoint('saveList', #rows)
    if x == nil then return finish('gave up: no save list') end
    ask('click %d %d the empty slot', x, y)
    return 'saveNamed'
end
function stages.saveNamed()
    if not done() then return end
    local slot = saveChosenSlot()
    if slot == nil or slot.fileName ~= nil or (saveNameEdit or '') == '' then
        return finish('gave up: the empty slot was not chosen')
    end
    savedName = saveNameEdit
    saveAt = { cucumber_member(0) }
    pressedHp = hitPoints()
    ask('shot saveslot')
    return 'saveNow'
end
-- A press of the menu's button, then the next stage.
local function pressStage(button, nextStage)
    return function()
        if not done() then return end
        if not clickItem(button, button) then return finish('gave up: no ' .. button) end
        return nextStage
    end
end
stages.saveNow = pressStage('saveSaveButton', 'saveWritten')
function stages.saveWritten()
    if not done() then return end
    wait = wait + 1
    if not active(worldScreen) then
        if wait > 240 then return finish('gave up: the save did not go back to the world') end
        return
    end
    if wait < 4 then return end
    local _, gold = cucumber_party()
    print(string.format('PLAYER: saved "%s" at %d,%d gold %d', savedName, saveAt[1], saveAt[2], gold))
    print(string.format('PLAYER: saved hit points %d or %d of %d', pressedHp, hitPoints()))
    ask('shot saved')
    wait = 0
    return 'loadOptions'
end
local loadRow
stages.loadOptions = optionsStage('escMenuLoad', function()
    return active(loadScreen) and Velmora_IsMenuOnStack('LOAD') ~= nil
end, 'the load screen', 'loadChoose')
function stages.loadChoose()
    if not done() then return end
    for i, save in ipairs(sortedSaves or {}) do
        if save.slotName == savedName then loadRow = i end
    end
    if loadRow == nil then return finish('gave up: the load list has no "' .. tostring(savedName) .. '"') end
    local x, y = rowPoint('loadList', loadRow)
    ask('click %d %d the save', x, y)
    return 'loadShown'
end
function stages.loadShown()
    if not done() then return end
    local save = loadChosenSave()
    if save == nil then return finish('gave up: the press chose no save') end
    local portraits = {}
    for i = 0, 5 do portraits[#portraits + 1] = tostring(save['hasPortrait' .. i]) end
    local x, y, w, h = Velmora_GetAreaScreen('loadScreenshot')
    local px, py = Velmora_GetAreaScreen('loadPortrait0')
    print(string.format('PLAYER: load list chose "%s" screenshot %d portraits %s', save.slotName, save.hasScreenShot,
                        table.concat(portraits, ' ')))
    print(string.format('PLAYER: load pictures at %d,%d %dx%d portrait at %d,%d', x, y, w, h, px, py))
    ask('shot loadlist')
    return 'loadNow'
end
stages.loadNow = pressStage('loadLoadButton', 'loadedBack')
local loadedTicks
function stages.loadedBack()
    if not done() then return end
    wait = wait + 1
    local x, y, _, area = cucumber_member(0)
    if not active(worldScreen) or x == nil or wait < 4 then
        if wait > 900 then return finish('gave up: the load did not come back to the world') end
        return
    end
    local _, gold = cucumber_party()
    print(string.format('PLAYER: loaded back at %d,%d in %s gold %d', x, y, tostring(area), gold))
    print(string.format('PLAYER: loaded hit points %d of %d', hitPoints()))
    print(string.format('PLAYER: the save and the load took %d frames, %d ms', player.frames() - saveFrom,
                        Velmora_GetClockTicks() - saveClock))
    ask('shot loadback')
    wait = 0
    loadedTicks = Velmora_GetGameTicks()
    return 'loadedRuns'
end
-- The loaded world runs on its own, with nothing saying it is paused.
function stages.loadedRuns()
    if not done() then return end
    wait = wait + 1
    if wait < 40 then return end
    print(string.format('PLAYER: after the load the clock %s, paused %s, pause text %s',
                        Velmora_GetGameTicks() > loadedTicks and 'runs' or 'stands', tostring(worldScreen:CheckIfPaused()),
                        tostring((cucumber_pause_text()))))
    wait = 0
    return 'recordKey'
end

-- The record: the warden's teaching after the clerk's conversation (her reply that gives a level's
-- experience, paged to with the panel's more-replies button; the road goes on to the rest); at the
-- road's end, after the load, the record opened with its key 'c', Level Up clicked and the
-- generation screen's level-up step clicked through back to the record, the level and hit points
-- read back, the member exported as a character file through the record's export panel, the
-- customise panel looked at; Close goes back to the world.
local teachingReply = Velmora_FetchString(3680)
local recordFrom, recordClock, pausedBefore
-- The reply's place on the panel's page; its buttons read "N. " before the text.
local function teachingPlace()
    for place = 1, 4 do
        local shown = dialogReplyText(place)
        if #shown >= #teachingReply and shown:sub(-#teachingReply) == teachingReply then return place end
    end
end
local pages, teachingFrom = 0, nil
-- Beside the warden still, the member asks her again: a click on her opens the conversation.
function stages.teaching()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        if cucumber_creature('Hessa') == nil then return finish('gave up: no warden in the hall for her teaching') end
        local sx, sy = player.figurePoint('Hessa')
        if sx == nil then return finish('gave up: the warden is outside the view for her teaching') end
        local level, xp = cucumber_member_level(0)
        teachingFrom = xp
        print(string.format('PLAYER: teaching: level %d experience %d', level, xp))
        ask('click %d %d warden', sx, sy)
        return
    end
    if cucumber_conversation() and dialogReplyText(1) ~= '' and viewStands() then
        local place = teachingPlace()
        local what = place ~= nil and ('dialogReply' .. place) or 'dialogMoreReplies'
        local x, y = player.itemPoint(what)
        if x == nil then return finish('gave up: no ' .. what) end
        if place == nil then
            pages = pages + 1
            if pages > 4 then return finish('gave up: no teaching among the warden\'s replies') end
        end
        ask('click %d %d %s', x, y, place ~= nil and 'teaching' or 'more replies')
        if place ~= nil then
            wait = 0
            return 'taught'
        end
        return
    end
    if wait > 900 then return finish('gave up: no conversation with the warden for her teaching') end
end
function stages.taught()
    if not done() then return end
    wait = wait + 1
    if cucumber_conversation() then
        if wait > 400 then return finish('gave up: the teaching did not end the conversation') end
        return
    end
    local level, xp, hp, maxHp = cucumber_member_level(0)
    -- The reply's experience is the warden's action once her panel has closed: a few frames later.
    if xp == teachingFrom and wait <= 400 then return end
    print(string.format('PLAYER: taught: level %d experience %d hit points %d of %d', level, xp, hp, maxHp))
    wait = 0
    return 'rest'
end
local function recordShown() return active(characterScreen) and Velmora_IsMenuOnStack('CHARACTER') ~= nil end
function stages.recordKey()
    if not ready() then return end
    if wait == 1 then
        recordFrom, recordClock = player.frames(), Velmora_GetClockTicks()
        pausedBefore = worldScreen:CheckIfPaused()
        ask('key c')
        return
    end
    if recordShown() then
        print(string.format('PLAYER: record open: paused %s, level up %s, title "%s"', tostring(worldScreen:CheckIfPaused()),
                            tostring(characterScreen:IsLevelUpButtonClickable()), recordTitle()))
        ask('shot record')
        wait = 0
        return 'recordLevelUp'
    end
    if wait > 120 then return finish('gave up: key c did not open the record') end
end
stages.recordLevelUp = panelClick('recordLevelUp', 'level up', function()
    if not (active(createCharScreen) and Velmora_IsMenuOnStack('CHARGEN_PROFICIENCIES') ~= nil) then return end
    print(string.format('PLAYER: level-up step %d', createCharScreen:GetCurrentStep()))
    ask('shot levelup')
    return 'levelUpDone'
end)
-- Done finishes the level-up; where the step does not finish it, Cancel goes back to the record.
local levelUpFinished
function stages.levelUpDone()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        if not clickItem('chargenProficienciesDone', 'level-up done') then return finish('gave up: no level-up done') end
        return
    end
    if recordShown() then
        levelUpFinished = levelUpFinished == nil
        local level, xp, hp, maxHp = cucumber_member_level(0)
        print(string.format('PLAYER: levelled: finished by done %s, level %d experience %d hit points %d of %d',
                            tostring(levelUpFinished), level, xp, hp, maxHp))
        print('PLAYER: record text "' .. recordAbilities():gsub('\n', ' / ') .. '"')
        wait = 0
        return 'recordExport'
    end
    if wait == 60 then
        levelUpFinished = false
        if not clickItem('chargenProficienciesCancel', 'level-up cancel') then return finish('gave up: no level-up cancel') end
        return
    end
    if wait > 300 then return finish('gave up: the level-up did not come back to the record') end
end
-- The export page's field has the keyboard as it opens: the name is typed at once and its Return
-- exports, as Done does.
stages.recordExport = panelClick('recordExport', 'export', function()
    if Velmora_IsMenuOnStack('CHARACTER_EXPORT') ~= nil then return 'exportName' end
end)
function stages.exportName()
    if not done() then return end
    ask('type Merel')
    wait = 0
    return 'exported'
end
function stages.exported()
    if not done() then return end
    wait = wait + 1
    if Velmora_IsMenuOnStack('CHARACTER_EXPORT') == nil then
        print(string.format('PLAYER: exported "%s"', tostring(characterExportCharacterEdit)))
        wait = 0
        return 'customize'
    end
    if wait > 300 then return finish('gave up: the export page stayed after Return') end
end
-- The customise panel with its party-AI options, looked at and cancelled.
stages.customize = panelClick('recordCustomize', 'customize', function()
    if Velmora_IsMenuOnStack('CHARACTER_CUSTOMIZE') == nil then return end
    print('PLAYER: customise shows "' .. recordAiOptionText(1) .. '"')
    ask('shot customize')
    return 'customizeCancel'
end)
stages.customizeCancel = panelClick('customizeCancel', 'customise cancel', function()
    if Velmora_IsMenuOnStack('CHARACTER_CUSTOMIZE') == nil then return 'recordClose' end
end)
stages.recordClose = panelClick('recordClose', 'record close', function()
    if not active(worldScreen) or Velmora_IsMenuOnStack('CHARACTER') ~= nil then return end
    print(string.format('PLAYER: record closed, paused %s as before %s', tostring(worldScreen:CheckIfPaused()),
                        tostring(pausedBefore)))
    print(string.format('PLAYER: the record took %d frames, %d ms', player.frames() - recordFrom,
                        Velmora_GetClockTicks() - recordClock))
    return 'end'
end)

function stages.finish()
    if not done() then return end
    finish('done')
end
stages['end'] = stages.finish

player.run(20000)
