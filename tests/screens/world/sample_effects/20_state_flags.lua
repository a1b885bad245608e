-- The state flags in play. The first member buys the dusk cloak and the slumber and muddling
-- scrolls at the lamplighter's store and puts the scrolls in its quick item slots; alone it goes
-- out through the hall's south door, puts the cloak on there (a door it opened would end the
-- invisibility) and walks round the hall to the meadow. Invisible, it walks up to the marsh gnawer,
-- which does not attack it; its own strike makes it visible, and the gnawer bites back. With the
-- gnawer fallen it reads the slumber scroll at the bristle hound, which stands ready with the
-- sleep's helpers in its timed list until the 20 seconds end, and the muddling scroll at the reed
-- scavenger, which acts confused.
return function(fx)
    local member, gnawer, hound, scavenger = 0, 'MarshGnawer', 'BristleHound', 'ReedScavenger'
    local state = fx.state
    local function invisible(who) return bit32.band(state(who), 0x10) ~= 0 end
    local function near(name, within)
        local mx, my = cucumber_member(member)
        local x, y = fx.creature(name)
        return x ~= nil and mx ~= nil and (x - mx) ^ 2 + (y - my) ^ 2 <= within ^ 2
    end
    local gnawerAttacked, approachedAt, bitBack = false, nil, false
    local sleptFrom, confusedActions = nil, {}
    -- What a muddled creature does in engine mode 3: random walk, looking about, the three attacks.
    local muddled = {[85] = 'walks at random', [130] = 'looks about', [3] = 'attacks', [94] = 'attacks a round',
                     [400] = 'attacks on the run'}
    return fx.steps(
        fx.openStore(),
        fx.buy('VMDUSK'),
        fx.buy('VMSLPSC'),
        fx.buy('VMMUDDLE'),
        fx.leaveStore(),
        fx.openInventory(0),
        fx.equip('VMSLPSC', 17),
        fx.equip('VMMUDDLE', 18),
        fx.closeInventory(),
        -- The party's own minds off, or the member would go for what it sees.
        fx.partyAI(false),
        -- The meadow's hound, scavenger and witch held out of the fight (they stay so): the scrolls
        -- find the first two standing, and the party's minds, on again at the end, find no foe there.
        fx.call('the first member alone', function()
            for _, name in ipairs({hound, scavenger, 'FenWitch'}) do cucumber_set_allegiance(name, 128) end
            Velmora_OnPortraitLClick(0)
        end),
        fx.walk({{608, 672}, {608, 760}}),
        fx.openInventory(0),
        fx.equip('VMDUSK', 6),
        fx.closeInventory(),
        fx.step('the cloak hides the member', function(ctx)
            if invisible(member) then
                ctx.note('invisible, state %x', state(member))
                return true
            end
        end, 120),
        fx.walk({{200, 760}, {180, 500}, {180, 250}, {300, 110}}),
        fx.scrollUp(),
        -- Beside the gnawer, which sees no enemy there.
        fx.call('up to the gnawer', function(ctx)
            local x, y = fx.creature(gnawer)
            cucumber_click_world(x - 80, y + 24)
        end),
        fx.step('beside the gnawer, unseen', function(ctx)
            if select(5, fx.creature(gnawer)) == 3 then gnawerAttacked = true end
            if approachedAt == nil and near(gnawer, 100) and select(3, cucumber_member(0)) ~= 10 then
                approachedAt = ctx.wait
                cucumber_screenshot()
            end
            if approachedAt ~= nil and ctx.wait > approachedAt + 200 then
                ctx.note('beside the gnawer for 200 frames, it attacked %s, member state %x', tostring(gnawerAttacked),
                         state(member))
                fx.expect('the gnawer attacked the invisible member', gnawerAttacked, false)
                fx.expect('the member invisible beside the gnawer', invisible(member), true)
                return true
            end
        end, 900),
        fx.clickCreature(gnawer),
        fx.step('the strike shows the member and the gnawer bites back', function(ctx)
            local _, _, _, _, action = fx.creature(gnawer)
            if not invisible(member) and action == 3 then
                bitBack = true
                ctx.note('visible (state %x), the gnawer attacks', state(member))
                return true
            end
        end, 900),
        fx.step('the gnawer falls', function(ctx)
            if bit32.band(state(gnawer), 0x800) ~= 0 then return true end
            if (cucumber_member_stats(0) or 0) <= 0 then return 'the gnawer killed the member' end
            -- The member takes up the fight again where the gnawer ran.
            if ctx.wait % 200 == 100 and select(4, cucumber_member_stats(0)) ~= 3 then
                local x, y = fx.creature(gnawer)
                cucumber_click_world(x, y - 12)
            end
        end, 6000),
        fx.call('bit back', function() fx.expect('the gnawer bit back', bitBack, true) end),

        -- The slumber scroll at the hound.
        fx.barShowing(117),
        fx.barButton(Velmora_FetchString(3982)),
        fx.step('the scroll waits for a target', function(ctx)
            return select(2, cucumber_action_bar(0)) == 2 or nil
        end, 120),
        fx.clickCreature(hound),
        fx.step('the hound sleeps', function(ctx)
            if fx.hasTimed(hound, 39) then
                sleptFrom = {fx.creature(hound)}
                return true
            end
        end, 900),
        fx.step('it stands helpless with the helpers', function(ctx)
            if ctx.wait < 60 then return end
            local x, y, _, st, _, sequence = fx.creature(hound)
            ctx.note('asleep: sequence %d, state %x, timed %s', sequence, st,
                     table.concat(cucumber_timed_opcodes(hound) or {}, ' '))
            cucumber_screenshot()
            fx.expect('the slept hound in sequence', sequence, 7)
            fx.expect('the slept hound helpless', bit32.band(st, 0x20) ~= 0, true)
            fx.expect('the slept hound stays where it was', x == sleptFrom[1] and y == sleptFrom[2], true)
            for _, helper in ipairs({162, 8}) do
                fx.expect('helper ' .. helper .. ' on the hound', fx.hasTimed(hound, helper), true)
            end
            return true
        end),
        -- The sleep lasts 20 seconds, 300 ticks, a tick every second frame: 15 seconds in (60 + 400
        -- frames after it began) the sleep and its wake are there, and soon after its end all three
        -- are gone.
        fx.step('the helpers stay until the sleep ends', function(ctx)
            if ctx.wait == 400 then
                fx.expect('the sleep 15 seconds in', fx.hasTimed(hound, 39), true)
                fx.expect('the wake 15 seconds in', fx.hasTimed(hound, 162), true)
            end
            if ctx.wait > 400 and not fx.hasTimed(hound, 39) and not fx.hasTimed(hound, 162) and
                not fx.hasTimed(hound, 8) then
                ctx.note('awake %d frames after the sleep began, state %x', ctx.wait + 60, state(hound))
                fx.expect('the woken hound helpless', bit32.band(state(hound), 0x20) ~= 0, false)
                return true
            end
        end, 900),

        -- The muddling scroll at the scavenger.
        fx.barShowing(117),
        fx.barButton(Velmora_FetchString(3984)),
        fx.step('the scroll waits for a target', function(ctx)
            return select(2, cucumber_action_bar(0)) == 2 or nil
        end, 120),
        fx.clickCreature(scavenger),
        fx.step('the scavenger is muddled', function(ctx)
            return bit32.band(state(scavenger), 0x80000000) ~= 0 or nil
        end, 900),
        fx.step('it acts confused', function(ctx)
            local action = select(5, fx.creature(scavenger))
            if muddled[action] ~= nil and confusedActions[action] == nil then
                confusedActions[action] = true
                ctx.note('the muddled scavenger %s (action %d)', muddled[action], action)
            end
            if ctx.wait >= 360 then
                fx.expect('a muddled action of the scavenger', next(confusedActions) ~= nil, true)
                return true
            end
        end, 400),
        fx.partyAI(true))
end
