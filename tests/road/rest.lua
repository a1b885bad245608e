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
    return 'shop'
end

-- Buying a tonic in the hall: a click on the lamplighter, her fourth reply opens her store on its
-- drinks; the chooser's buy and sell button, a click on the tonic's row and one on Buy.
local function shopStages(nextStage)
    local shopWait, goldBefore = 0, nil
    local function step(limit, what)
        shopWait = shopWait + 1
        if shopWait > limit then finish('gave up: ' .. what) end
    end
    function stages.shop()
        if not done() then return end
        step(40, 'the lamplighter never under the pointer')
        local x, y = cucumber_creature('Lamplighter')
        local id = select(11, cucumber_creature('Lamplighter'))
        local sx, sy = cucumber_screen_point(x, y - 4)
        if sx == nil then return finish('gave up: the lamplighter outside the view') end
        if shopWait > 1 and cucumber_hover() == id then
            shopWait = 0
            ask('click %d %d lamplighter', sx, sy)
            return 'shopTalk'
        end
        ask('rest %d %d lamplighter', sx, sy)
    end
    function stages.shopTalk()
        if not done() then return end
        step(900, 'no fourth reply')
        local x, y = itemPoint('dialogReply4')
        if not cucumber_conversation() or x == nil or dialogReplyText(4) == '' then return end
        print('PLAYER: her fourth reply ' .. dialogReplyText(4))
        shopWait = 0
        ask('click %d %d the fourth reply', x, y)
        return 'shopOpen'
    end
    function stages.shopOpen()
        if not done() then return end
        step(300, 'no store')
        if not active(storeScreen) or not Velmora_IsMenuOnStack('STORE_DRINKS') then return end
        local button = storeScreen:GetPanelButtonId(2)
        local x, y = itemPoint('storeChooser' .. button)
        if x == nil then return finish('gave up: no buy and sell button') end
        print(string.format('PLAYER: the store opened on its drinks, buy and sell on button %d "%s"', button,
                            storePanelLabel(button)))
        ask('shot store')
        shopWait = 0
        ask('click %d %d buy and sell', x, y)
        return 'shopWares'
    end
    function stages.shopWares()
        if not done() then return end
        step(60, 'no wares')
        if not Velmora_IsMenuOnStack('STORE_BUYSELL') or store.storeItems == nil then return end
        for row, entry in ipairs(store.storeItems) do
            if entry.item and entry.item.res == 'TONIC01' then
                local x, y = Velmora_GetAreaScreen('storeWares')
                local px, py = cucumber_window_point(x + 60, y + (row - 1) * 28 + 14)
                goldBefore = select(2, cucumber_party())
                shopWait = 0
                ask('click %d %d the tonic', px, py)
                return 'shopBuy'
            end
        end
        return finish('gave up: no tonic among the wares')
    end
    function stages.shopBuy()
        if not done() then return end
        step(60, 'the tonic never marked')
        if storeScreen:GetStoreCost() == 0 then return end
        local x, y = itemPoint('storeBuy')
        print(string.format('PLAYER: the tonic marked for %d gold', storeScreen:GetStoreCost()))
        ask('shot marked')
        shopWait = 0
        ask('click %d %d buy', x, y)
        return 'shopBought'
    end
    function stages.shopBought()
        if not done() then return end
        step(60, 'nothing bought')
        if storeScreen:GetStoreCost() ~= 0 then return end
        print(string.format('PLAYER: bought, party gold %d to %d', goldBefore, select(2, cucumber_party())))
        ask('shot bought')
        shopWait = 0
        ask('click %d %d done', itemPoint('storeDone'))
        return 'shopLeft'
    end
    function stages.shopLeft()
        if not done() then return end
        step(120, 'the store never closed')
        if not active(worldScreen) or Velmora_IsMenuOnStack('STORE_CHOOSER') then return end
        print(string.format('PLAYER: left the store, its panel closed %s, store open %s',
                            tostring(not Velmora_IsMenuOnStack('STORE_BUYSELL')), tostring(storeScreen:GetPanelButtonPanelId(0) ~= -1)))
        return nextStage
    end
end
shopStages('end')

function stages.finish()
    if not done() then return end
    finish('done')
end
stages['end'] = stages.finish

player.run(20000)
