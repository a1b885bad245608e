-- A creature as a person meets it, with a real pointer: the pointer on the lamplighter in the hall
-- shows the talk cursor and a click on her gives the talk order, the member walks up and her
-- conversation opens; the action bar's AI toggle turns the party's AI off before the walk out; on
-- the meadow the space bar pauses the world as the gnawer comes, the pointer on it shows the attack
-- cursor, a click on it orders the attack and the member fights it until it falls. This script
-- only watches and asks (see player_steps.lua).
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active = player.ask, player.done, player.finish, player.active
local stages = player.stages
-- The member is a fighter and mage: it fights the gnawer to its death with the greatsword its
-- calling sets out with, and its book memorises at the end of the road. The calling has no kits.
for i = #player.presses, 1, -1 do
    local press = player.presses[i]
    if press[2] == 'chargenClassChoice2' then press[2] = 'chargenClassChoice7' end
    if press[1] == 'CHARGEN_KIT' then table.remove(player.presses, i) end
end
player.withMageSpells(player.presses)
local wait = 0
local lamp = 'Lamplighter'

function stages.world()
    if not done() then return end
    if not active(worldScreen) or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    -- The meadow's scavenger and hound kept out of it: the gnawer alone comes to the member, so no
    -- other creature's circle lies over it when the pointer rests there.
    cucumber_set_allegiance('ReedScavenger', 128)
    cucumber_set_allegiance('BristleHound', 128)
    ask('shot hall')
    return 'lampRest'
end

-- Where a player points at a creature: the middle of its figure as drawn; should something else
-- there hold the hover (the member standing in front of it), after each few rests the pointer tries
-- another point of the figure, its head and its sides, as a player's hand moves over it.
local function figurePoint(name, rests)
    local fx, fy, left, top, right, bottom = cucumber_figure(name)
    if fx == nil then return nil end
    local w, h = right - left, bottom - top
    local tries = {{fx, fy}, {fx, top + math.floor(h / 4)}, {left + math.floor(w / 3), fy}, {right - math.floor(w / 3), fy}}
    local p = tries[math.floor((rests or 0) / 4) % #tries + 1]
    return p[1], p[2]
end

-- The pointer is brought onto a creature's figure as a player's hand follows it: moved to where
-- the creature is drawn now, moved again as soon as it walks from under the pointer or after a
-- few frames without the hover, and the hover looked at on every frame in between (a creature on
-- the move left the one look after a long rest with the pointer on the ground it had left). The
-- answer: 'hovered' or 'aiming' with the creature's point on the screen, its id and place; nil
-- and the reason when it is gone or out of the view.
local aimed, aims, aimedFrames = nil, 0, 0
local function aimAt(name, away)
    local x, y = cucumber_creature(name)
    local id = select(11, cucumber_creature(name))
    if x == nil then return nil, 'no ' .. name end
    local px, py = figurePoint(name, aims)
    if px == nil then
        -- Not drawn for the party yet (still out of its sight): the hand waits for it to show.
        aimedFrames = aimedFrames + 1
        if aimedFrames > 8 then aims, aimedFrames = aims + 1, 0 end
        return 'aiming', nil, nil, id, x, y
    end
    local sx, sy = cucumber_screen_point(px, py)
    if sx == nil then return nil, name .. ' outside the view', 'outside' end
    aimedFrames = aimedFrames + 1
    if aimed ~= nil and aimedFrames > 1 and cucumber_hover() == id then
        aimed = nil
        return 'hovered', sx, sy, id, x, y
    end
    if aimed == nil or math.abs(aimed[1] - sx) + math.abs(aimed[2] - sy) > 2 or aimedFrames > 8 then
        aimed, aimedFrames, aims = {sx, sy}, 0, aims + 1
        ask('move %d %d %s', sx, sy, name)
    end
    return 'aiming', sx, sy, id, x, y
end

-- Once the area holds the creature as the hovered object, the cursor it shows is printed, the click
-- follows and so does the next stage.
local function dead(name) return math.floor((select(4, cucumber_creature(name)) or 0) / 0x800) % 2 == 1 end
local function restOn(name, label, nextStage, away, outside)
    if not done() then return end
    if dead(name) then return finish('gave up: ' .. name .. ' died before the click') end
    if wait == 0 then aims, aimed = 0, nil end
    wait = wait + 1
    local state, sx, sy, id = aimAt(name, away)
    if state == nil then
        if outside ~= nil and sy == 'outside' then
            wait = 0
            return outside
        end
        return finish('gave up: ' .. sx)
    end
    if state == 'hovered' then
        local kind, grey = cucumber_cursor()
        print(string.format('PLAYER: over the %s cursor %d grey %s', label, kind, tostring(grey)))
        wait = 0
        ask('click %d %d %s', sx, sy, label)
        return nextStage
    end
    if aims > (away and 80 or 40) then return finish('gave up: ' .. name .. ' never under the pointer (hover ' .. tostring((cucumber_hover())) .. ', id ' .. tostring(id) .. ', at ' .. tostring(sx) .. ',' .. tostring(sy) .. ') interface ' .. tostring(cucumber_interface()) .. ', hit points ' .. tostring(select(3, cucumber_creature(name)))) end
end

function stages.lampRest() return restOn(lamp, 'lamplighter', 'talked') end

-- The talk order: she waits for the member to come and talk.
function stages.talked()
    if not done() then return end
    wait = wait + 1
    local _, ticks, waitsFor = select(11, cucumber_creature(lamp))
    local member = select(5, cucumber_member_stats(0))
    if ticks ~= nil and ticks > 0 and waitsFor == member then
        print('PLAYER: the lamplighter waits to talk with the member')
        wait = 0
        ask('shot talk')
        return 'conversed'
    end
    if wait > 60 then return finish('gave up: no talk order after the click') end
end

-- The member walks up to her and her conversation opens, her greeting in the message box.
function stages.conversed()
    if not done() then return end
    wait = wait + 1
    local shown, dialogue, speaker, _, initiator = cucumber_conversation()
    local greeting = false
    for i = #dialogMessages, 1, -1 do
        if string.find(dialogMessages[i].text, 'Mind the wick, friend.', 1, true) then greeting = true end
    end
    if shown and greeting then
        local member = select(5, cucumber_member_stats(0))
        local x, y = cucumber_member(0)
        local lx, ly = cucumber_creature(lamp)
        local cells = math.max(math.floor(math.abs(x - lx) / 16), math.floor(math.abs(y - ly) / 12))
        print(string.format('PLAYER: conversation %s of %s with the member %s, %d cells apart', dialogue, speaker,
                            tostring(initiator == member), cells))
        wait = 0
        ask('shot conversation')
        return 'settle'
    end
    if wait > 900 then return finish('gave up: no conversation with the lamplighter') end
end

-- The conversation glides the view to her: the walk out waits until the view stands still, or
-- its clicks would land where the points no longer are.
local lastX, lastY, still, ended = nil, nil, 0, nil
function stages.settle()
    if not done() then return end
    wait = wait + 1
    local ox, oy = select(8, cucumber_view())
    if ox == lastX and oy == lastY then still = still + 1 else still = 0 end
    lastX, lastY = ox, oy
    if still >= 10 then wait = 0 return 'farewell' end
    if wait > 600 then return finish('gave up: the view never stood still') end
end

-- The conversation holds the world until it ends: a click on her third reply in the panel takes
-- leave of her. The world
-- stays stopped a moment after it, so the walk out waits until it runs again.
function stages.farewell()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('dialogReply3')
        if x == nil then return finish('gave up: no third reply on the conversation panel') end
        print('PLAYER: her third reply ' .. dialogReplyText(3))
        ask('click %d %d farewell', x, y)
        return
    end
    if not cucumber_conversation() then
        if ended == nil then
            ended = wait
            print('PLAYER: the conversation with the lamplighter ended')
        end
        if wait < ended + 60 then return end
        wait = 0
        return 'barShown'
    end
    if wait > 300 then return finish('gave up: the conversation with the lamplighter never ended') end
end

-- Out through the south door and round the hall's west side to the meadow, each point clicked
-- once the member stands again.
local meadow = {300, 110}
local route = {{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, meadow}
local leg, scrolls, afterRoute, walked, legCalls = 1, 0, 'up', false, 0
function stages.out()
    if not done() then return end
    wait = wait + 1
    local p = route[leg]
    if p == nil then wait = 0 return afterRoute end
    if wait == 1 then
        local sx, sy = cucumber_screen_point(p[1], p[2])
        -- Clear of the view's edges, the portrait column and the action bar (the bottom 60 of
        -- 768), where a click would land on the bar or a person would not aim: the conversation
        -- took the view to the lamplighter, and the arrow keys bring the point back.
        local _, left, top, right, _, w, _, ox, oy = cucumber_view()
        local key
        if sx == nil then key = p[1] < ox and 'Left' or p[1] >= ox + w and 'Right' or p[2] < oy and 'Up' or 'Down'
        elseif sy > 700 then key = 'Down'
        elseif sy < top + 20 then key = 'Up'
        elseif sx < left + 20 then key = 'Left'
        elseif sx > right - 100 then key = 'Right' end
        if key ~= nil then
            scrolls = scrolls + 1
            if scrolls > 60 then return finish('gave up: point ' .. leg .. ' outside the view') end
            wait = 0
            ask('key %s', key)
            return
        end
        ask('click %d %d ground', sx, sy)
        legCalls = player.callsAnswered
        return
    end
    -- The keeper's call to talk stopped the member on its way: the point is clicked again.
    if player.callsAnswered ~= legCalls then
        print('PLAYER: the keeper\'s call stopped the walk to point ' .. leg)
        wait, walked = 0, false
        return
    end
    -- The leg is walked once the member stands again after walking, or stands by the point (a
    -- creature may hold the point itself): a long way's path may take a loaded engine a while to
    -- find.
    local mx, my, sequence = cucumber_member(0)
    walked = walked or sequence == 10
    local near = math.abs(mx - p[1]) <= 64 and math.abs(my - p[2]) <= 48
    if wait > 20 and sequence ~= 10 and (walked or near) then leg, wait, walked = leg + 1, 0, false end
    if wait > 1500 then return finish('gave up walking to point ' .. leg) end
end

-- The view scrolled to the area's top with the up arrow.
function stages.up()
    if not done() then return end
    wait = wait + 1
    local top = select(9, cucumber_view())
    if top ~= nil and top <= 0 then wait = 0 return 'gnawerSeen' end
    if wait > 40 then return finish('gave up: the view never reached the top') end
    ask('key Up')
end

-- The gnawer comes for the member once it sees it, and the member, sent to its point by a click
-- on the ground, guards the point and strikes what comes within its reach: the player's order must
-- come first. So the space bar pauses the world once the gnawer is in sight, as a player pauses
-- at a foe, and the order is given in the pause.
local gnawer = 'MarshGnawer'
function stages.gnawerSeen()
    if not done() then return end
    wait = wait + 1
    local x, y = cucumber_creature(gnawer)
    if x == nil then return finish('gave up: no gnawer') end
    if select(2, cucumber_sight(x, y, 0)) and cucumber_screen_point(x, y) ~= nil then
        wait = 0
        ask('key space')
        return 'gnawerPaused'
    end
    if wait > 1500 then return finish('gave up: the gnawer never came in sight') end
end
function stages.gnawerPaused()
    if not done() then return end
    wait = wait + 1
    if worldScreen:CheckIfPaused() then
        local x, y = cucumber_creature(gnawer)
        local mx, my = cucumber_member(0)
        print(string.format('PLAYER: the space bar paused the world with the gnawer in sight, %d cells from the member',
                            math.max(math.floor(math.abs(x - mx) / 16), math.floor(math.abs(y - my) / 12))))
        wait = 0
        return 'gnawerRest'
    end
    if wait > 60 then return finish('gave up: the space bar did not pause the world') end
end

-- The pointer rests on the gnawer's figure.
-- The clicks on it until it falls, where it stood last, and the frame, clock and message box line
-- the fight began at.
local clicks, gnawerX, gnawerY, fallFrom, fallMs, fightLines, attackShot = 1, nil, nil, nil, nil, nil, false
function stages.gnawerRest()
    if not done() then return end
    -- Aimed at only while it lives: a fallen one lies under its pile, which takes the hover.
    if dead(gnawer) then
        local lines = {}
        for i = math.max(1, #dialogMessages - 12), #dialogMessages do lines[#lines + 1] = dialogMessages[i].text end
        return finish('gave up: the gnawer fell before the click: ' .. table.concat(lines, ' / '))
    end
    if wait == 0 then aims, aimed = 0, nil end
    wait = wait + 1
    local mx, my = cucumber_member(0)
    if mx == nil then return finish('gave up: no member') end
    local before = aims
    local state, sx, sy, id, x, y = aimAt(gnawer, true)
    if state == nil then
        if sy == 'outside' then
            wait = 0
            return 'gnawerFind'
        end
        return finish('gave up: ' .. sx)
    end
    if aims ~= before then
        print(string.format('PLAYER: gnawer at %d,%d member at %d,%d hover %s id %s', x, y, mx, my,
                            tostring(cucumber_hover()), tostring(id)))
    end
    gnawerX, gnawerY = x, y
    if state == 'hovered' then
        local kind, grey = cucumber_cursor()
        print(string.format('PLAYER: over the gnawer cursor %d grey %s', kind, tostring(grey)))
        print('PLAYER: attacking before the click ' .. tostring(select(4, cucumber_member_stats(0)) == 3))
        wait = 0
        if fallFrom == nil then fallFrom, fallMs, fightLines = player.frames(), Velmora_GetClockTicks(), #dialogMessages end
        ask('click %d %d gnawer', sx, sy)
        return 'attacked'
    end
    if aims > 80 then return finish('gave up: the gnawer never under the pointer') end
end

-- The click's order: the member attacks the gnawer. The attack is looked for from the frame the
-- click arrives: a first blow may fell it before the settling frames end. The party's AI is off,
-- so the member attacks on the player's order alone.
local attackSeen = false
function stages.attacked()
    attackSeen = attackSeen or select(4, cucumber_member_stats(0)) == 3
    if not done() then return end
    -- Given in the pause, the order is carried out once the space bar lets the world run again.
    if worldScreen:CheckIfPaused() then
        ask('key space')
        return
    end
    wait = wait + 1
    if attackSeen then
        attackSeen = false
        print('PLAYER: the click ordered the attack on the gnawer')
        if not attackShot then ask('shot attack') end
        attackShot, wait = true, 0
        return 'gnawerFalls'
    end
    -- The gnawer moved off the point between the rest and the press: the player clicks again.
    if wait > 60 then
        clicks = clicks + 1
        if clicks > 8 then return finish('gave up: no attack after the clicks') end
        wait = 0
        return 'gnawerRest'
    end
end

-- A creature out of the view (the gnawer ran and the member chased it, a call to talk took the
-- view away): the arrow keys bring it clear of the portrait column and the action bar, after a
-- double click on the member's portrait has centred the view on the member where that is no
-- order of its own (not while a spell waits for its target).
local finds, findView, findStuck = 0, nil, 0
local function findStage(name, back, portrait)
    return function()
        if not done() then return end
        local x, y = cucumber_creature(name)
        local _, left, top, right, bottom = cucumber_view()
        if x == nil or left == nil then return finish('gave up: no ' .. name .. ' or view') end
        local sx, sy = cucumber_screen_point(x, y - 4)
        local key
        if sx == nil then
            local w, _, ox, oy = select(6, cucumber_view())
            key = x < ox and 'Left' or x >= ox + w and 'Right' or y < oy and 'Up' or 'Down'
        elseif sx < left + 20 then key = 'Left'
        elseif sx > right - 100 then key = 'Right'
        elseif sy < top + 20 then key = 'Up'
        elseif sy > bottom - 80 then key = 'Down' end
        -- At the area's edge the view goes no further: a creature in its margin is aimed at there,
        -- above the action bar.
        local ox, oy = select(8, cucumber_view())
        if findView ~= nil and findView[1] == ox and findView[2] == oy then findStuck = findStuck + 1 else findStuck = 0 end
        findView = {ox, oy}
        if key ~= nil and findStuck >= 2 and sx ~= nil and sy <= 700 then key = nil end
        finds = finds + 1
        if key == nil then
            finds, wait, findView, findStuck = 0, 0, nil, 0
            return back
        end
        if finds > 30 then return finish('gave up: ' .. name .. ' stayed out of the view') end
        if finds == 1 and portrait then
            ask('dblclick %d %d the portrait', player.itemPoint('worldPortrait0'))
            return
        end
        ask('key %s', key)
    end
end
stages.gnawerFind = findStage(gnawer, 'gnawerRest', true)

-- The action bar's bolt at the fen witch, once the party's AI is off and the member no longer goes
-- for her on its own: the bar shows the member's spells, the bolt button waits for a target, and a
-- click on her gives the cast (31), not an attack.
local witch, barPresses = 'FenWitch', 0
-- The fight is the player's: the member fights the gnawer until it falls. Should the member stop
-- short of it (the gnawer broke off and ran), the pointer goes back to it and clicks again, as a
-- player would. The bar waits until it has fallen and the member stands.
local function gnawerDead() return dead(gnawer) end
local fallenAt, deadFor = nil, 0
local function fightText()
    local lines = {}
    for i = fightLines + 1, #dialogMessages do lines[#lines + 1] = dialogMessages[i].text end
    return table.concat(lines, ' / ')
end
function stages.gnawerFalls()
    if not done() then return end
    wait = wait + 1
    if not gnawerDead() then
        -- It drops its things where it falls.
        gnawerX, gnawerY = cucumber_creature(gnawer)
        if cucumber_member_stats(0) <= 0 then return finish('gave up: the gnawer killed the member: ' .. fightText()) end
        if player.frames() - fallFrom > 3000 then return finish('gave up: the gnawer never fell') end
        if wait > 30 and select(4, cucumber_member_stats(0)) ~= 3 then
            clicks = clicks + 1
            if clicks > 8 then return finish('gave up: the member kept breaking off the fight') end
            wait = 0
            return 'gnawerFind'
        end
        return
    end
    -- Fallen, its things dropped in a pile where it stood, and the fall's aftermath over.
    if fallenAt == nil then
        if cucumber_pile(gnawerX, gnawerY) == nil then
            deadFor = deadFor + 1
            if deadFor > 300 then return finish(string.format('gave up: the fallen gnawer left no pile at %d,%d', gnawerX, gnawerY)) end
            return
        end
        fallenAt = wait
        print(string.format('PLAYER: the gnawer fell after %d clicks and %d frames, %d ms, the member at %d hit points',
                            clicks, player.frames() - fallFrom, Velmora_GetClockTicks() - fallMs, cucumber_member_stats(0)))
        print('PLAYER: the fight in the message box: ' .. fightText())
    end
    if wait > fallenAt + 40 then
        wait = 0
        return 'witchNear'
    end
end

-- At the end, the book closed with its key, saved with the quick-save key and loaded back with the
-- quick-load key: the gnawer stays dead beside its pile and the south door the member walked
-- through stays open. The load is told by the clock going back, so the clock runs on past the save.
function stages.bookClose()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        ask('key w')
        return
    end
    if active(worldScreen) then
        wait = 0
        return 'savedShot'
    end
    if wait == 60 then ask('key Escape') end
    if wait > 120 then return finish('gave up: the book did not close') end
end
-- The member as it stands before the save and after the load, where the shots show its body: the
-- loaded game must draw it in its own colours (a load once left every character a pale smear).
-- The player looks once nothing is drawn over the world: the area's title after the load, a
-- floating text of the fight.
local function memberShot(what, anyway)
    if not anyway and (Velmora_IsMenuOnStack('AREA_TITLE') ~= nil or cucumber_overhead() ~= nil) then return nil end
    local mx, my = cucumber_member(0)
    local sx, sy = cucumber_screen_point(mx, my)
    if sx == nil then return false end
    print(string.format('PLAYER: the member %s at window %d,%d', what, sx, sy))
    ask('shot ' .. what)
    return true
end
function stages.savedShot()
    if not done() then return end
    wait = wait + 1
    local shot = memberShot('saved', wait > 600)
    if shot == nil then return end
    if not shot then return finish('gave up: the member outside the view before the save') end
    wait = 0
    return 'deadSave'
end
local savedAt, loadAt, keys, doorWasOpen
local function southDoorOpen() return bit32.band(cucumber_lock('SampleSouthDoor') or 0, 1) ~= 0 end
local function savedLine()
    local words = cucumber_overhead()
    return words ~= nil and words:find(Velmora_FetchString(3200), 1, true) ~= nil
end
function stages.deadSave()
    if not done() then return end
    if wait == 0 then
        keys, doorWasOpen = 1, southDoorOpen()
        ask('key q')
    end
    wait = wait + 1
    if savedLine() or (wait > 60 and keys == 3) then
        wait, savedAt = 0, timer:GetCurrentTime()
        return 'deadLoad'
    end
    if wait > 60 then
        wait, keys = 1, keys + 1
        ask('key q')
    end
end
function stages.deadLoad()
    if not done() then return end
    if loadAt == nil then
        if timer:GetCurrentTime() <= savedAt then return end
        loadAt, keys, wait = timer:GetCurrentTime(), 1, 0
        ask('key l')
        return
    end
    wait = wait + 1
    if active(worldScreen) and cucumber_member(0) ~= nil and timer:GetCurrentTime() < loadAt then
        if not gnawerDead() then return finish('gave up: the gnawer lives again after the load') end
        if cucumber_pile(gnawerX, gnawerY) == nil then return finish('gave up: the load lost the gnawer\'s pile') end
        print(string.format('PLAYER: quick saved and loaded, the gnawer still dead beside its pile, the south door open %s to %s',
                            tostring(doorWasOpen), tostring(southDoorOpen())))
        wait = 0
        return 'loadedShot'
    end
    if wait % 200 == 0 and keys < 3 then
        keys, loadAt = keys + 1, timer:GetCurrentTime()
        ask('key l')
    end
    if wait > 600 then return finish('gave up: the quick load never came back') end
end

-- The witch stands where she waits, and the member may have chased the gnawer far from her: unseen
-- she is not drawn and takes no hover, so the member walks back to the meadow's point first, the
-- way out from its nearest point on, as a path round the hall is too long to find in one.
local walkedBack = false
function stages.witchNear()
    if not done() then return end
    local x, y = cucumber_creature(witch)
    if x == nil then return finish('gave up: no witch') end
    if select(2, cucumber_sight(x, y, 0)) then
        wait = 0
        return 'boltBar'
    end
    wait = wait + 1
    if wait < 30 then return end
    if walkedBack then return finish('gave up: the witch out of sight from the meadow') end
    print('PLAYER: the member walks back to the meadow, the witch out of its sight')
    local mx, my = cucumber_member(0)
    local nearest, back = nil, {}
    for i, p in ipairs(route) do
        local d = (p[1] - mx) ^ 2 + (p[2] - my) ^ 2
        if nearest == nil or d < nearest[2] then nearest = {i, d} end
    end
    for i = nearest[1], #route do back[#back + 1] = route[i] end
    walkedBack, route, leg, scrolls, afterRoute, wait = true, back, 1, 0, 'witchNear', 0
    return 'out'
end

-- The bar's button shows its panels in turn: each press waits until the bar has changed before
-- the next, or a press the loaded engine had not shown yet would be pressed over.
local barBefore, barWait, barFellBack, boltCalls = nil, 0, 0, 0
function stages.boltBar()
    if not done() then return end
    if barPresses == 0 then cucumber_memorize(0, 'VMBOLT', 1, 0) end
    local state = cucumber_action_bar(0)
    if state == 116 then return 'boltButton' end
    barWait = barWait + 1
    if state == barBefore and barWait < 60 then return end
    barBefore, barWait = state, 0
    barPresses = barPresses + 1
    if barPresses > 6 then return finish('gave up: the bar never showed the spells') end
    local x, y = player.itemPoint('actionbarShow')
    if x == nil then return finish('gave up: no bar button') end
    ask('click %d %d the bar button', x, y)
end

-- The bolt's button among the spells the member memorised (generation's spells come first).
local function boltButtonIndex()
    local index = 0
    for record in string.gmatch(cucumber_buttons(0, 2) or '', '%S+') do
        index = index + 1
        if record:find('^VMBOLT:') then return index end
    end
end
function stages.boltButton()
    if not done() then return end
    local index = boltButtonIndex()
    if index == nil then return finish('gave up: no bolt among the spells ' .. tostring(cucumber_buttons(0, 2))) end
    local x, y = player.itemPoint('actionbarButton' .. index)
    if x == nil then return finish('gave up: no bolt button') end
    wait, boltCalls = 0, player.callsAnswered
    ask('click %d %d bolt button', x, y)
    return 'boltTargets'
end

function stages.boltTargets()
    if not done() then return end
    wait = wait + 1
    local bar, state = cucumber_action_bar(0)
    if state == 2 then
        wait = 0
        return 'witchRest'
    end
    -- The keeper's call to talk opened its panel over the bar as the click came.
    if player.callsAnswered ~= boltCalls then
        print('PLAYER: the keeper\'s call took the bolt\'s click')
        wait = 0
        return 'boltButton'
    end
    -- The member's state refresh (a heal, an effect run out) puts the bar back from the spells to
    -- the weapons, and the click fell on a weapon's button: the player shows the spells again.
    if bar ~= 116 then
        barFellBack = barFellBack + 1
        if barFellBack > 3 then return finish('gave up: the bar kept leaving the spells') end
        print('PLAYER: the bar went back to the weapons before the bolt\'s click')
        wait, barBefore, barWait = 0, nil, 0
        return 'boltBar'
    end
    if wait > 60 then return finish('gave up: the bolt never targeted') end
end

function stages.witchRest()
    -- The keeper's call to talk ends the targeting: the bolt's button again.
    if done() and select(2, cucumber_action_bar(0)) ~= 2 then
        print('PLAYER: the bolt lost its target, its button again')
        wait = 0
        return 'boltButton'
    end
    return restOn(witch, 'witch', 'witchCast', true, 'witchFind')
end
-- The keeper's call took the view to the keeper: the keys alone bring her back, a double click on
-- the portrait would give the bolt the member as its target.
stages.witchFind = findStage(witch, 'witchRest', false)

-- The cast is looked for from the frame the click arrives: a short cast may be over before the
-- settling frames end. Then the bolt's projectile flies to her and its damage lands, the message
-- box telling of it.
local castSeen, boltSeen, witchBefore, linesBefore = false, nil, nil, nil
local function boltFlying()
    for _, p in ipairs(cucumber_projectiles() or {}) do
        if p[1] == 'VMBOLTB' then return string.format('%s at %d,%d', p[1], p[2], p[3]) end
    end
end
function stages.witchCast()
    local action = select(4, cucumber_member_stats(0))
    castSeen = castSeen or action == 31
    boltSeen = boltSeen or boltFlying()
    witchBefore = witchBefore or select(3, cucumber_creature(witch))
    linesBefore = linesBefore or #dialogMessages
    if not done() then return end
    wait = wait + 1
    if castSeen then
        print('PLAYER: the click on the witch cast the bolt')
        wait = 0
        return 'boltStruck'
    end
    if wait > 60 then return finish('gave up: no cast after the click on the witch, action ' .. tostring(action)) end
end

function stages.boltStruck()
    boltSeen = boltSeen or boltFlying()
    wait = wait + 1
    local hitPoints = select(3, cucumber_creature(witch))
    if boltSeen ~= nil and hitPoints ~= nil and hitPoints < witchBefore then
        local line = ''
        for i = linesBefore + 1, #dialogMessages do
            if string.find(dialogMessages[i].text, 'damage', 1, true) then line = dialogMessages[i].text end
        end
        print(string.format('PLAYER: the bolt flew (%s), the witch %d to %d hit points, message box "%s"', boltSeen,
                            witchBefore, hitPoints, line))
        local pile = { cucumber_pile(gnawerX, gnawerY) }
        print(string.format('PLAYER: the gnawer fell, dead %s, its pile %s', tostring(gnawerDead()), table.concat(pile, ' ')))
        print(string.format('PLAYER: the fight, the AI toggle and the bolt took %d frames, %d ms', player.frames() - fallFrom,
                            Velmora_GetClockTicks() - fallMs))
        ask('shot bolt')
        wait = 0
        return 'beamBar'
    end
    if wait > 400 then
        local lines = {}
        for i = linesBefore + 1, #dialogMessages do lines[#lines + 1] = dialogMessages[i].text end
        return finish(string.format('gave up: the bolt struck nothing (projectile %s, hit points %s of %s): %s', tostring(boltSeen),
                                    tostring(hitPoints), tostring(witchBefore), table.concat(lines, ' / ')))
    end
end

-- Then the searing beam the same way: memorised, its button among the spells, a click on the
-- witch. The beam stands from the member's hands to her while it lasts, shot mid-beam, and its
-- first hit burns her.
local beamPresses = 0
function stages.beamBar()
    if not done() then return end
    if beamPresses == 0 then cucumber_memorize(0, 'VMBEAM', 1, 0) end
    if cucumber_action_bar(0) == 116 then return 'beamButton' end
    beamPresses = beamPresses + 1
    if beamPresses > 6 then return finish('gave up: the bar never showed the spells for the beam') end
    local x, y = player.itemPoint('actionbarShow')
    if x == nil then return finish('gave up: no bar button') end
    ask('click %d %d the bar button', x, y)
end
function stages.beamButton()
    if not done() then return end
    local index = 0
    for record in string.gmatch(cucumber_buttons(0, 2) or '', '%S+') do
        index = index + 1
        if record:find('^VMBEAM:') then
            local x, y = player.itemPoint('actionbarButton' .. index)
            if x == nil then return finish('gave up: no beam button') end
            wait = 0
            ask('click %d %d beam button', x, y)
            return 'beamTargets'
        end
    end
    return finish('gave up: no beam among the spells ' .. tostring(cucumber_buttons(0, 2)))
end
function stages.beamTargets()
    if not done() then return end
    wait = wait + 1
    if select(2, cucumber_action_bar(0)) == 2 then
        wait = 0
        return 'beamWitchRest'
    end
    if wait > 60 then return finish('gave up: the beam never targeted') end
end
function stages.beamWitchRest()
    if done() and select(2, cucumber_action_bar(0)) ~= 2 then
        print('PLAYER: the beam lost its target, its button again')
        wait = 0
        return 'beamButton'
    end
    return restOn(witch, 'witch', 'beamCast', true)
end
-- Looked for from the frame the click arrives; the shot waits a few frames for the beam to lay its
-- copies out toward her.
local beamSeenAt, beamWitchBefore, beamShot = nil, nil, nil
local function beamShown()
    for _, p in ipairs(cucumber_projectiles() or {}) do
        if p[1] == 'VMBEAMB' then return p end
    end
end
function stages.beamCast()
    beamWitchBefore = beamWitchBefore or select(3, cucumber_creature(witch))
    local p = beamShown()
    wait = wait + 1
    if p ~= nil and beamSeenAt == nil then beamSeenAt = wait end
    if p ~= nil and beamShot == nil and wait >= beamSeenAt + 8 and done() then
        local mx, my = cucumber_member(0)
        local wx, wy = cucumber_creature(witch)
        -- Halfway along it, where its copies stand raised toward her.
        local sx, sy = cucumber_screen_point(math.floor((p[2] + wx) / 2), math.floor((p[3] + wy) / 2) - p[4])
        if sx == nil then return finish('gave up: the beam outside the view') end
        beamShot = string.format('VMBEAMB at %d,%d from the member at %d,%d to the witch at %d,%d, shot at window %d,%d',
                                 p[2], p[3], mx, my, wx, wy, sx, sy)
        ask('shot beam')
    end
    local hitPoints = select(3, cucumber_creature(witch))
    if beamShot ~= nil and done() and hitPoints ~= nil and hitPoints < beamWitchBefore then
        print(string.format('PLAYER: the beam stood (%s), the witch %d to %d hit points', beamShot, beamWitchBefore,
                            hitPoints))
        wait = 0
        return 'optionsOpen'
    end
    if wait > 600 then
        return finish(string.format('gave up: no beam burnt the witch (seen %s, shot %s, hit points %s of %s)',
                                    tostring(beamSeenAt), tostring(beamShot), tostring(hitPoints), tostring(beamWitchBefore)))
    end
end

-- The action bar's status strip: the party's gold and the game clock as it draws them.
function stages.barShown()
    if not done() then return end
    wait = wait + 1
    if Velmora_IsMenuOnStack('WORLD_ACTIONBAR_STATUS') == nil or player.itemPoint('actionbarGold') == nil then
        if wait > 60 then return finish('gave up: no status strip on the action bar') end
        return
    end
    print(string.format('PLAYER: the bar shows %s: %d and the clock %s', Velmora_FetchString(1250), game:GetPartyGold(),
                        Velmora_GetTimeString()))
    wait = 0
    return 'aiRest'
end

-- The pointer rests on the AI toggle until its tooltip shows, then clicks it.
local aiBefore
function stages.aiRest()
    if not done() then return end
    wait = wait + 1
    local x, y = player.itemPoint('actionbarAI')
    if x == nil then return finish('gave up: no AI toggle') end
    local tip = cucumber_tooltip()
    if wait > 1 and tip ~= nil and tip ~= '' then
        print('PLAYER: the AI toggle tip ' .. tip)
        aiBefore = aiButtonToggle
        wait = 0
        ask('click %d %d ai', x, y)
        return 'aiFlipped'
    end
    if wait > 40 then return finish('gave up: the AI toggle showed no tooltip') end
    ask('rest %d %d ai', x, y)
end

function stages.aiFlipped()
    if not done() then return end
    wait = wait + 1
    if aiButtonToggle ~= aiBefore then
        print(string.format('PLAYER: the AI toggle flipped from %s to %s, party AI %s', tostring(aiBefore),
                            tostring(aiButtonToggle), tostring(game:GetPartyAI())))
        ask('shot bar')
        wait = 0
        return 'out'
    end
    if wait > 30 then return finish('gave up: the AI toggle did not flip') end
end

-- The options button opens the options screen with its panel.
function stages.optionsOpen()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('actionbarOptions')
        if x == nil then return finish('gave up: no options button') end
        ask('click %d %d options', x, y)
        return
    end
    if active(optionsScreen) and Velmora_IsMenuOnStack('OPTIONS') ~= nil then
        wait = 0
        return 'musicSlide'
    end
    if wait > 60 then return finish('gave up: the options panel did not open') end
end

-- The music slider's knob dragged to step 30 of its 40.
local musicBefore, sliderBefore, optionBefore
function stages.musicSlide()
    if not done() then return end
    local x, y, w, h = Velmora_GetAreaScreen('optionsMusicSlider')
    if x == nil then return finish('gave up: no music slider') end
    musicBefore, sliderBefore = cucumber_music_volume(), optionsMusic
    local step = w / 40
    local kx, ky = cucumber_window_point(x + math.floor((optionsMusic + 0.5) * step), y + math.floor(h / 2))
    local tx, ty = cucumber_window_point(x + math.floor(30.5 * step), y + math.floor(h / 2))
    ask('drag %d %d %d %d music', kx, ky, tx, ty)
    wait = 0
    return 'musicHeard'
end

function stages.musicHeard()
    if not done() then return end
    wait = wait + 1
    local now = cucumber_music_volume()
    if now ~= musicBefore then
        print(string.format('PLAYER: the music slider moved from %d to %d, the mixer plays music at %d (was %d)',
                            sliderBefore, optionsMusic, now, musicBefore))
        ask('shot options')
        wait = 0
        return 'difficultyPress'
    end
    if wait > 30 then return finish('gave up: the mixer kept its music volume') end
end

-- The panel's difficulty and journal pop-up buttons, each pressed once by the pointer.
local function pressOption(name, read, what, nextStage)
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint(name)
        if x == nil then return finish('gave up: no ' .. name) end
        optionBefore = read()
        ask('click %d %d %s', x, y, name)
        return
    end
    if read() ~= optionBefore then
        print(string.format('PLAYER: the %s button moved it from %d to %d', what, optionBefore, read()))
        wait = 0
        return nextStage
    end
    if wait > 30 then return finish('gave up: the ' .. what .. ' button changed nothing') end
end
function stages.difficultyPress()
    return pressOption('optionsDifficulty', function() return Velmora_GetOption(12, 8) end, 'difficulty', 'journalPress')
end
function stages.journalPress()
    return pressOption('optionsJournal', function() return Velmora_GetOption(44, 9) end, 'journal', 'optionsClosed')
end

-- Done closes the panel and the settings hold the new volume.
function stages.optionsClosed()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('optionsDone')
        if x == nil then return finish('gave up: no done button') end
        ask('click %d %d done', x, y)
        return
    end
    if active(worldScreen) and Velmora_IsMenuOnStack('OPTIONS') == nil then
        print('PLAYER: back in the world, the settings keep music ' .. Velmora_GetINIValue('Program Options', 'Volume Music', -1))
        wait = 0
        return 'mapOpen'
    end
    if wait > 60 then return finish('gave up: the options panel did not close') end
end

-- The loaded area's first frames settle before the shot, as the game's start does.
function stages.loadedShot()
    if not done() then return end
    wait = wait + 1
    if wait < 10 then return end
    local shot = memberShot('loaded', wait > 600)
    if shot == nil then return end
    if not shot then return finish('gave up: the member outside the view after the load') end
    wait = 0
    return 'finish'
end

function stages.finish()
    if not done() then return end
    finish('done')
end

-- The area map from the action bar's button: the hall's stored note shows as a pin whose tip is
-- its text; New Note and a click on the map open the editor, the typed text and Done pin it.
local function shownNoteAt(x, y)
    for key, note in pairs(mapnoteSettings or {}) do
        if note.worldCoord.x == x and note.worldCoord.y == y then return key, note end
    end
end

function stages.mapOpen()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('actionbarAreaMap')
        if x == nil then return finish('gave up: no area map button') end
        ask('click %d %d areamap', x, y)
        return
    end
    -- The world screen zooms the area into the map over its eleven frames first.
    if active(mapScreen) and Velmora_IsMenuOnStack('AREA_MAP') ~= nil and wait > 12 then
        local key, note = shownNoteAt(720 - 19, 980 - 21)
        if key == nil then return finish('gave up: the stored note is not on the map') end
        print('PLAYER: the map shows the stored note: ' .. Velmora_FetchString(note.text))
        local px, py = cucumber_window_point(note.screenCoord.x + 19, note.screenCoord.y + 21)
        wait = 0
        ask('rest %d %d pin', px, py)
        return 'mapPinTip'
    end
    if wait > 80 then return finish('gave up: the area map did not open') end
end

function stages.mapPinTip()
    if not done() then return end
    wait = wait + 1
    local tip = cucumber_tooltip()
    if tip ~= nil and tip ~= '' then
        print('PLAYER: the pin tip ' .. tip)
        ask('shot areamap')
        wait = 0
        return 'mapNewNote'
    end
    if wait > 40 then return finish('gave up: the pin showed no tip') end
end

local newNoteX, newNoteY
function stages.mapNewNote()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('areaMapNewNote')
        if x == nil then return finish('gave up: no New Note button') end
        ask('click %d %d newnote', x, y)
        return
    end
    if wait == 2 then
        if not mapScreen:InNotePlacementMode() then return finish('gave up: New Note left the placement mode off') end
        local tx, ty, tw, th = Velmora_GetAreaScreen('AREA_MAP_TARGET')
        newNoteX, newNoteY = tx + math.floor(tw * 0.3), ty + math.floor(th * 0.6)
        local x, y = cucumber_window_point(newNoteX, newNoteY)
        ask('click %d %d notepoint', x, y)
        return
    end
    if Velmora_IsMenuOnStack('NOTE_ADD') ~= nil then
        wait = 0
        ask('type Cellarstair')
        return 'mapNoteTyped'
    end
    if wait > 40 then return finish('gave up: the note editor did not open') end
end

function stages.mapNoteTyped()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        print('PLAYER: the editor holds ' .. tostring(mapNoteEdit))
        local x, y = player.itemPoint('noteAddDone')
        if x == nil then return finish('gave up: no Done button on the editor') end
        ask('click %d %d notedone', x, y)
        return
    end
    if Velmora_IsMenuOnStack('NOTE_ADD') == nil then
        for _, note in pairs(mapnoteSettings or {}) do
            local text = Velmora_FetchString(note.text)
            if text:find('Cellarstair', 1, true) == 1 then
                print('PLAYER: the new note ' .. text:gsub('%s+$', '') .. ' pinned')
                ask('shot note')
                wait = 0
                return 'mapClosed'
            end
        end
        return finish('gave up: the typed note is not on the map')
    end
    if wait > 40 then return finish('gave up: the editor did not close') end
end

function stages.mapClosed()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        local x, y = player.itemPoint('areaMapDone')
        if x == nil then return finish('gave up: no Done button on the map') end
        ask('click %d %d mapdone', x, y)
        return
    end
    if active(worldScreen) and Velmora_IsMenuOnStack('AREA_MAP') == nil then
        print('PLAYER: back in the world from the area map')
        wait = 0
        return 'journalOpen'
    end
    if wait > 60 then return finish('gave up: the area map did not close') end
end

-- The journal by its key: a note of the player's own typed into its field and added with the Add
-- button shows on the page; then, the journal closed, the book by its key, where a click on a known
-- spell memorises it into a free slot.
local noteWord = 'Ledgers'
local function noteEntry()
    for reference, entry in pairs(journalEntries) do
        if entry.kind == 0 and Velmora_FetchString(reference):find(noteWord, 1, true) then return reference, entry end
    end
end
local function clickNamed(name, what)
    local x, y = player.itemPoint(name)
    if x == nil then return false end
    ask('click %d %d %s', x, y, what)
    return true
end

function stages.journalOpen()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        ask('key j')
        return
    end
    if active(journalScreen) and Velmora_IsMenuOnStack('JOURNAL') ~= nil then
        wait = 0
        if not clickNamed('journalNoteEditArea', 'notefield') then return finish('gave up: no note field in the journal') end
        return 'journalType'
    end
    if wait > 120 then return finish('gave up: the journal did not open') end
end

function stages.journalType()
    if not done() then return end
    ask('type %s', noteWord)
    return 'journalAdd'
end

function stages.journalAdd()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        print('PLAYER: the journal field holds ' .. tostring(journalNoteEdit):gsub('%s+$', ''))
        if not clickNamed('journalNoteAdd', 'addnote') then return finish('gave up: no Add button in the journal') end
        return
    end
    local reference, entry = noteEntry()
    if reference ~= nil then
        print(string.format('PLAYER: the journal keeps the note %s in chapter %d, on the page %s',
                            Velmora_FetchString(reference):gsub('%s+$', ''), entry.chapter or -1,
                            tostring(journalText():find(noteWord, 1, true) ~= nil)))
        ask('shot journal')
        wait = 0
        return 'journalClose'
    end
    if wait > 60 then return finish('gave up: the added note is not in the journal') end
end

-- Closed by its button: the note field no longer takes the keys.
function stages.journalClose()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        if not clickNamed('journalClose', 'journalclose') then return finish('gave up: no Close button in the journal') end
        return
    end
    if active(worldScreen) then
        wait = 0
        return 'bookOpen'
    end
    if wait > 120 then return finish('gave up: the journal did not close') end
end

local function dartCopies()
    for _, entry in ipairs(spellBookMemorised()) do
        if entry.resref == 'SPWI101' then return entry.memorizedCount end
    end
    return 0
end
local copiesBefore, gaveUp
function stages.bookOpen()
    if not done() then return end
    wait = wait + 1
    if wait == 1 then
        -- The dart known and room for it, as a scroll and the rules' slot table would give them
        -- (five: generation's three, the bar's bolt and beam).
        cucumber_learn(0, 'SPWI101')
        cucumber_wizard_slots(0, 1, 5)
        ask('key w')
        return
    end
    if active(mageScreen) and Velmora_IsMenuOnStack('SPELLS') ~= nil then
        -- Generation filled the level's slots: a click on a memorised spell gives one copy up,
        -- as a player makes room, before the dart is memorised.
        if not gaveUp then
            local memorised = spellBookMemorised()
            if #memorised == 0 then return finish('gave up: nothing memorised to give up') end
            local x, y, w = Velmora_GetAreaScreen('spellMemorised')
            local px, py = cucumber_window_point(x + math.floor(w / 2), y + 14)
            ask('click %d %d a memorised spell', px, py)
            gaveUp = true
            return
        end
        for row, entry in ipairs(spellBookKnown()) do
            if entry.resref == 'SPWI101' then
                copiesBefore = dartCopies()
                local x, y, w = Velmora_GetAreaScreen('spellKnown')
                local px, py = cucumber_window_point(x + math.floor(w / 2), y + math.floor((row - 0.5) * 28))
                ask('click %d %d the dart', px, py)
                wait = 0
                return 'bookMemorised'
            end
        end
        return finish('gave up: the book does not list the dart')
    end
    if wait > 120 then return finish('gave up: the book did not open') end
end

function stages.bookMemorised()
    if not done() then return end
    wait = wait + 1
    if dartCopies() > copiesBefore then
        print(string.format('PLAYER: the book memorised the dart, copies %d to %d', copiesBefore, dartCopies()))
        ask('shot memorised')
        wait = 0
        return 'bookClose'
    end
    if wait > 60 then return finish('gave up: the click memorised nothing') end
end

-- The glade's keeper calls the party to talk once, on a real-time timer, whenever that falls.
player.answersTalks.SMPLKEEP = true
player.run(30000)
