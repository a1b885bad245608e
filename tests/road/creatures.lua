-- A creature as a person meets it, with a real pointer: the pointer on the lamplighter in the hall
-- shows the talk cursor and a click on her gives the talk order. This script only watches and asks
-- (see player_steps.lua).
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active = player.ask, player.done, player.finish, player.active
local stages = player.stages
local wait = 0
local lamp = 'Lamplighter'

function stages.world()
    if not done() then return end
    if not active(worldScreen) or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    ask('shot hall')
    return 'lampRest'
end

-- The pointer rests on a creature's feet (its ground circle is what the area tests) until the area
-- holds it as the hovered object; then the cursor it shows is printed and the next stage follows.
local function restOn(name, label, nextStage)
    if not done() then return end
    wait = wait + 1
    local x, y = cucumber_creature(name)
    local id = select(11, cucumber_creature(name))
    if x == nil then return finish('gave up: no ' .. name) end
    local sx, sy = cucumber_screen_point(x, y - 4)
    if sx == nil then return finish('gave up: ' .. name .. ' outside the view') end
    if wait > 1 and cucumber_hover() == id then
        local kind, grey = cucumber_cursor()
        print(string.format('PLAYER: over the %s cursor %d grey %s', label, kind, tostring(grey)))
        wait = 0
        ask('click %d %d %s', sx, sy, label)
        return nextStage
    end
    if wait > 20 then return finish('gave up: ' .. name .. ' never under the pointer (hover ' .. tostring(cucumber_hover()) .. ', id ' .. tostring(id) .. ', at ' .. sx .. ',' .. sy .. ')') end
    ask('rest %d %d %s', sx, sy, label)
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
        return 'finish'
    end
    if wait > 60 then return finish('gave up: no talk order after the click') end
end

function stages.finish()
    if not done() then return end
    finish('done')
end

player.run(30000)
