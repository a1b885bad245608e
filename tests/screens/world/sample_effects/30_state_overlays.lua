-- The overlays, images, skins and holds in play. The first member buys the heartstone amulet and
-- the clearing draught at the lamplighter's store; the amulet worn gives 15 more hit points and
-- taken off takes them again. Alone the member goes from the meadow round the hall and by the exit
-- south of the door into the yard, up to the glass hermit beside the husk, who turns hostile: she
-- casts her three images and two stone skins on herself, then webs the member and, once the web
-- is gone, holds it. Webbed and held the member takes no orders, not even from its inventory, so
-- its draught stays in the pack. Free again, its blows take her images one by one, then her skins,
-- before her hit points move. With the hermit neutral again the member goes back to the hall by
-- the yard's north exit.
return function(fx)
    local member, hermit = 0, 'GlassHermit'
    local state = fx.state
    local maxBefore
    local function images() return select(15, fx.creature(hermit)) or -1 end
    local function hermitHp() return select(3, fx.creature(hermit)) end
    local function helpless(who) return bit32.band(state(who), 0x20) ~= 0 end
    -- A click on the ground beside the member, which a member free to move walks to.
    local function noOrders(what)
        local from
        return fx.step(what .. ': the member takes no orders', function(ctx)
            local x, y = cucumber_member(member)
            if ctx.wait == 1 then
                from = {x, y}
                if cucumber_click_world(x - 96, y + 48) == nil then return 'the ground beside the member is outside the view' end
            end
            if ctx.wait == 90 then
                ctx.note('%s: %d,%d to %d,%d, action %d', what, from[1], from[2], x, y, select(3, cucumber_member(member)))
                fx.expect(what .. ': the member stays where it was', x == from[1] and y == from[2], true)
                return true
            end
        end, 120)
    end
    local keyDown, clickedAt, heldKey = false, nil, nil
    -- The member walks to each point in turn, the view scrolled by the arrow keys until the point
    -- shows away from its edges; each point has its own frame limit, scrolling counted in.
    local function walk(points)
        local list = {}
        for n, p in ipairs(points) do
            local key
            list[#list + 1] = fx.step('walk to ' .. p[1] .. ',' .. p[2], function(ctx)
                local w, h, ox, oy = select(6, cucumber_view())
                local want = p[1] < ox + 60 and 'left' or p[1] > ox + w - 60 and 'right' or p[2] < oy + 60 and 'up' or
                                 p[2] > oy + h - 140 and 'down' or nil
                if want ~= key then
                    if key ~= nil then cucumber_key(key, 'release') end
                    key = want
                    if key ~= nil then cucumber_key(key, 'press') end
                end
                if key ~= nil then
                    if ctx.wait > 300 then
                        cucumber_key(key, 'release')
                        return string.format('%d,%d never came into the view (view at %d,%d)', p[1], p[2], ox, oy)
                    end
                    return
                end
                if clickedAt == nil then
                    clickedAt = ctx.wait
                    if cucumber_click_world(p[1], p[2]) == nil then return 'point ' .. n .. ' outside the view' end
                end
                if ctx.wait > clickedAt + 20 and select(3, cucumber_member(member)) ~= 10 then
                    local x, y = cucumber_member(member)
                    ctx.note('walked to %d,%d: at %d,%d', p[1], p[2], x, y)
                    clickedAt = nil
                    return true
                end
            end, 1500)[1]
        end
        return list
    end
    local fullHp, imagesAtFirstWound, skinsAtFirstWound, sawImages = nil, nil, nil, {}
    return fx.steps(
        fx.openStore(),
        fx.buy('VMHEART1'),
        fx.buy('VMCURE1'),
        fx.leaveStore(),
        fx.call('before the amulet', function() maxBefore = fx.stat(member, 1) end),
        fx.openInventory(member),
        fx.equip('VMHEART1', 5),
        fx.closeInventory(),
        fx.step('the amulet worn', function(ctx)
            if ctx.wait < 15 then return end
            ctx.note('maximum hit points %d with the amulet, %d before', fx.stat(member, 1), maxBefore)
            fx.expect('maximum hit points with the amulet', fx.stat(member, 1), maxBefore + 15)
            return true
        end),
        fx.openInventory(member),
        fx.unequip(5),
        fx.closeInventory(),
        fx.step('the amulet off', function(ctx)
            if ctx.wait < 15 then return end
            ctx.note('maximum hit points %d without the amulet', fx.stat(member, 1))
            fx.expect('maximum hit points without the amulet', fx.stat(member, 1), maxBefore)
            return true
        end),
        fx.partyAI(false),
        fx.call('the first member alone', function() Velmora_OnPortraitLClick(member) end),
        -- From the meadow, where the state flags' stage left the member, round the hall to the
        -- south door and down to the exit.
        walk({{180, 250}, {180, 500}, {200, 760}, {608, 760}}),
        fx.call('to the exit', function() clickedAt = nil end),
        fx.step('onto the exit into the yard', function(ctx)
            if cucumber_area() == 'SMPLYARD' then
                if keyDown then keyDown = not cucumber_key('down', 'release') end
                return (ctx.wait > 30 and select(3, cucumber_member(member)) ~= 10) or nil
            end
            -- The view scrolled down until the exit strip shows above the action bar, as a player
            -- brings it into sight; then a click on it.
            local x, y = cucumber_screen_point(640, 995)
            local _, screenHeight = Velmora_GetScreenSize()
            local _, _, _, barHeight = Velmora_GetMenuArea('WORLD_ACTIONBAR_LEFT')
            if x == nil or y >= screenHeight - (barHeight or 0) - 8 then
                if not keyDown then keyDown = cucumber_key('down', 'press') end
                return
            end
            if keyDown then keyDown = not cucumber_key('down', 'release') end
            if ctx.wait % 300 == 2 or clickedAt == nil then
                clickedAt = ctx.wait
                cucumber_click_world(640, 995)
                local mx, my, action = cucumber_member(member)
                ctx.note('member at %d,%d, action %d, exit on the screen at %d,%d', mx, my, action, x, y)
            end
        end, 1800),
        walk({{760, 400}, {960, 560}}),
        fx.call('the hermit turns hostile', function(ctx)
            ctx.note('hermit at %d,%d, %d hit points', fx.creature(hermit))
            fullHp = hermitHp()
            cucumber_set_allegiance(hermit, 255)
        end),
        fx.step('her images and skins', function(ctx)
            if ctx.wait % 200 == 0 then
                local x, y, hp, st, action = fx.creature(hermit)
                local mx, my = cucumber_member(member)
                ctx.note('hermit at %d,%d action %d state %x images %d skins %d timed %s; member at %d,%d', x, y, action,
                         st, images(), fx.stat(hermit, 88), table.concat(cucumber_timed_opcodes(hermit) or {}, ' '), mx, my)
            end
            if images() == 3 and fx.stat(hermit, 88) == 2 then
                ctx.note('three images and two skins')
                cucumber_screenshot()
                return true
            end
        end, 1200),
        fx.step('the web on the member', function(ctx)
            if fx.stat(member, 67) == 1 and helpless(member) then
                ctx.note('webbed, state %x', state(member))
                cucumber_screenshot()
                return true
            end
        end, 1200),
        noOrders('webbed'),
        fx.step('the web goes and the hold comes', function(ctx)
            if fx.stat(member, 67) == 0 and fx.stat(member, 58) == 1 and helpless(member) then
                ctx.note('held without the web, state %x', state(member))
                return true
            end
        end, 1200),
        noOrders('held'),
        -- Held, the member takes no orders from its inventory either: the draught stays in its pack.
        fx.openInventory(member),
        fx.use('VMCURE1'),
        fx.closeInventory(),
        fx.call('the draught not drunk while held', function(ctx)
            ctx.note('held: draughts %d, state %x', fx.packCount('VMCURE1', member), state(member))
            fx.expect('draughts kept while held', fx.packCount('VMCURE1', member), 1)
        end),
        fx.step('the hold ends', function(ctx)
            if not helpless(member) and fx.stat(member, 58) == 0 then return true end
        end, 600),
        fx.step('at the hermit', function(ctx)
            local x, y, _, _, _, _, _, _, _, _, id = fx.creature(hermit)
            -- Brought into the view with the arrow keys first, as a player scrolls to her.
            local w, h, ox, oy = select(6, cucumber_view())
            local key = x < ox + 60 and 'left' or x > ox + w - 60 and 'right' or y < oy + 60 and 'up' or
                            y > oy + h - 140 and 'down' or nil
            if key ~= nil then
                if heldKey ~= key then
                    if heldKey ~= nil then cucumber_key(heldKey, 'release') end
                    heldKey = key
                    cucumber_key(key, 'press')
                end
                ctx.wait = 0
                return
            end
            if heldKey ~= nil then
                cucumber_key(heldKey, 'release')
                heldKey = nil
            end
            if ctx.wait % 4 == 1 then cucumber_pointer_world(x, y - 12, 'move') end
            if ctx.wait == 12 then
                ctx.note('hover %s, hermit %d', tostring((cucumber_hover())), id)
                if cucumber_click_world(x, y - 12) == nil then return 'the hermit outside the view' end
                return true
            end
        end),
        fx.step('the blows take her images, then her skins, then her hit points', function(ctx)
            local n = images()
            if sawImages[n] == nil then
                sawImages[n] = true
                ctx.note('images %d, skins %d, hit points %d', n, fx.stat(hermit, 88), hermitHp())
            end
            if hermitHp() < fullHp then
                imagesAtFirstWound, skinsAtFirstWound = n, fx.stat(hermit, 88)
                fx.expect('images left at her first wound', imagesAtFirstWound, 0)
                fx.expect('skins left at her first wound', skinsAtFirstWound, 0)
                fx.expect('each image seen to go', sawImages[2] and sawImages[1] and sawImages[0], true)
                return true
            end
            -- The member takes up the fight again where she went.
            if ctx.wait % 200 == 100 and select(4, cucumber_member_stats(member)) ~= 3 then
                local x, y = fx.creature(hermit)
                cucumber_click_world(x, y - 12)
            end
            if (cucumber_member_stats(member) or 0) <= 0 then return 'the hermit killed the member' end
        end, 6000),
        fx.call('the hermit neutral again', function() cucumber_set_allegiance(hermit, 128) end),
        walk({{640, 200}, {640, 60}}),
        fx.call('onto the north exit', function() cucumber_click_world(640, 24) end),
        fx.step('back in the hall', function(ctx)
            if cucumber_area() ~= 'SMPLYARD' and cucumber_area() ~= nil and ctx.wait > 30 then return true end
        end, 1800),
        fx.partyAI(true))
end
