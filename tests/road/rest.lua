-- Pausing and resting as a person does it, with a real pointer on the action bar: a click on Pause
-- stops the world and floats the pause text over it; a click on Rest is refused while the meadow's
-- beasts live in the area, the reason shown over the bar; with the beasts made peaceable a second
-- click on Rest rests the party from the pause: eight hours pass, the wounded member heals and the
-- pause is over. This script only watches and asks (see player_steps.lua).
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active, itemPoint = player.ask, player.done, player.finish, player.active, player.itemPoint
local stages = player.stages
local wait = 0
local function ticks() return math.floor(Velmora_GetGameTicks() / 60) end
local pausedAt, woundedTo, restFrom, maximum

local function clickBar(name, what)
    local x, y = itemPoint(name)
    if x == nil then return false end
    ask('click %d %d %s', x, y, what)
    return true
end

function stages.world()
    if not done() then return end
    if not active(worldScreen) or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    ask('shot hall')
    return 'pause'
end

function stages.pause()
    if not done() then return end
    if not clickBar('actionbarPause', 'the pause button') then return finish('gave up: no pause button') end
    return 'paused'
end

function stages.paused()
    if not done() then return end
    local words, area = cucumber_pause_text()
    print(string.format('PLAYER: paused %s, text "%s" in %s', tostring(worldScreen:CheckIfPaused()), words or '',
                        tostring(area)))
    pausedAt = ticks()
    ask('shot paused')
    return 'refuse'
end

function stages.refuse()
    if not done() then return end
    if not clickBar('actionbarRest', 'the rest button') then return finish('gave up: no rest button') end
    return 'refused'
end

function stages.refused()
    if not done() then return end
    print(string.format('PLAYER: rest refused "%s" shown %s, time %d', tostring(bottomMessage),
                        tostring(bottomMessageShown()), ticks() - pausedAt))
    ask('shot refused')
    return 'rest'
end

-- What a player would have done first, by fighting: the beasts are no threat any more.
function stages.rest()
    if not done() then return end
    for _, name in ipairs({'MarshGnawer', 'BristleHound', 'ReedScavenger'}) do cucumber_set_allegiance(name, 128) end
    -- Five below its maximum, which the member's hit points may stand above.
    local hitPoints, most = cucumber_wound(0, 0)
    woundedTo, maximum = cucumber_wound(0, hitPoints - most + 5)
    restFrom = ticks()
    if not clickBar('actionbarRest', 'the rest button') then return finish('gave up: no rest button') end
    return 'rested'
end

function stages.rested()
    if not done() then return end
    local hitPoints, maximumNow = cucumber_wound(0, 0)
    local words = cucumber_pause_text()
    print(string.format('PLAYER: rested %d ticks, hit points %d of %d to %d of %d, paused %s, pause text "%s"',
                        ticks() - restFrom, woundedTo, maximum, hitPoints, maximumNow,
                        tostring(worldScreen:CheckIfPaused()), words or ''))
    ask('shot rested')
    return 'end'
end

function stages.finish()
    if not done() then return end
    finish('done')
end
stages['end'] = stages.finish

player.run(20000)
