-- The protection lists in play. The first member buys the turning and unbinding scrolls, the reed
-- ring and the quiet draught at the lamplighter's store, reads the turning scroll at once, puts the
-- unbinding scroll in a quick item slot and walks alone to the meadow. There the fen witch turns on
-- it: her copper skin comes over her, then she casts three bolts at it. The first two fly back at
-- her (her hit points fall, the turning cell stands at the member facing her), the turning ends
-- with them, the third hits the member. Read at her, the unbinding scroll strips her copper skin:
-- the armour and the tint go at once (her body darker in a screenshot). With the reed ring on, her
-- bog spray leaves the member's hit points as they were, and so it does again with the quiet
-- draught drunk.
return function(fx)
    local member, witch = 0, 'FenWitch'
    local function hp(who) return who == member and cucumber_member_stats(member) or select(3, fx.creature(witch)) end
    local witchFalls, lastWitchHp, memberHpBefore, turningSeen = 0, nil, nil, false
    local witchArmour, baseArmour, sprayCast, tintedShine
    -- The brightness of the witch's body in a screenshot (the view standing still meanwhile): a
    -- step that takes the shot, then reads the square over her middle.
    local function shootWitch(what, done)
        return fx.step(what, function(ctx)
            if ctx.wait == 1 then fx.drawNext() end
            if ctx.wait < 6 then return end
            local x, y = fx.creature(witch)
            local px, py = cucumber_screen_point(x, y - 28)
            if px == nil then return 'the witch outside the view' end
            local shine = cucumber_shot_brightness(px, py, 5)
            if shine == nil then return end
            done(ctx, shine)
            return true
        end)
    end
    local function turningCell()
        local mx, my = cucumber_member(member)
        for _, cell in ipairs(cucumber_visual_cells() or {}) do
            if cell[1] == 'SPSTURNI' and mx ~= nil and math.abs(cell[2] - mx) <= 4 and math.abs(cell[3] - my) <= 4 then
                return cell
            end
        end
    end
    return fx.steps(
        fx.openStore(),
        fx.buy('VMTURNSC'),
        fx.buy('VMUNBIND'),
        fx.buy('VMREEDRG'),
        fx.buy('VMQUIETP'),
        fx.leaveStore(),
        fx.partyAI(false),
        fx.openInventory(member),
        fx.equip('VMUNBIND', 17),
        fx.use('VMTURNSC'),
        fx.closeInventory(),
        fx.step('the turning about the member', function(ctx)
            if fx.hasTimed(member, 200) then
                ctx.note('turning read, timed %s', table.concat(cucumber_timed_opcodes(member) or {}, ' '))
                return true
            end
        end, 300),
        -- Alone, out through the hall's south door and round the hall to the meadow, as the state
        -- flags' stage went.
        fx.call('the first member alone', function() Velmora_OnPortraitLClick(member) end),
        fx.walk({{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, {300, 110}}),
        fx.scrollUp(),
        -- The witch, held out of the fights until now, turns on the member and hardens her skin.
        -- Her own copper skin wore off long ago: her script puts it on again.
        fx.call('the witch turns hostile', function()
            baseArmour = fx.stat(witch, 2)
            cucumber_set_allegiance(witch, 255)
            cucumber_global('WITCH_BRASS', 1)
        end),
        fx.step('the copper skin', function(ctx)
            if fx.hasTimed(witch, 8) and ctx.wait > 30 then
                witchArmour = fx.stat(witch, 2)
                ctx.note('copper skin, armour %d', witchArmour)
                return true
            end
        end, 1500),
        fx.call('three bolts', function()
            lastWitchHp, memberHpBefore = hp(witch), hp(member)
            cucumber_global('WITCH_BOLTS', 3)
        end),
        fx.step('two bolts turned back at the witch', function(ctx)
            local now = hp(witch)
            if now ~= nil and now < lastWitchHp then
                witchFalls = witchFalls + 1
                ctx.note('bolt %d turned: the witch from %d to %d', witchFalls, lastWitchHp, now)
            end
            lastWitchHp = now or lastWitchHp
            if not turningSeen and turningCell() ~= nil then
                turningSeen = true
                cucumber_screenshot()
            end
            fx.expect('the member untouched by a turned bolt', hp(member) >= memberHpBefore, true)
            if witchFalls >= 2 then return true end
            if hp(member) < memberHpBefore then return 'a bolt hit the member while the turning held' end
        end, 3000),
        fx.step('the turning ends with its two levels', function(ctx)
            if not fx.hasTimed(member, 200) then
                fx.expect('the turning cell at the member', turningSeen, true)
                return true
            end
        end, 300),
        fx.step('the third bolt hits the member', function(ctx)
            if bit32.band(fx.state(witch), 0x800) ~= 0 then
                ctx.note('the witch fell to her own bolts before the third')
                return true
            end
            if hp(member) < memberHpBefore then
                ctx.note('the member hit: %d to %d', memberHpBefore, hp(member))
                return true
            end
        end, 3000),

        -- The unbinding scroll at the witch strips the copper skin, put on afresh so that its 30
        -- seconds cannot run out first.
        fx.call('the copper skin again', function() cucumber_global('WITCH_BRASS', 1) end),
        fx.step('the copper skin on', function(ctx)
            return (fx.hasTimed(witch, 8) and ctx.wait > 30) or nil
        end, 600),
        shootWitch('the copper skin seen', function(ctx, shine) tintedShine = shine end),
        fx.barShowing(117),
        fx.barButton(Velmora_FetchString(4866)),
        fx.step('the scroll waits for a target', function(ctx)
            return select(2, cucumber_action_bar(0)) == 2 or nil
        end, 120),
        fx.clickCreature(witch),
        fx.step('the copper skin stripped', function(ctx)
            if not fx.hasTimed(witch, 8) and not fx.hasTimed(witch, 0) then
                ctx.note('unbound %d frames after the click: armour %d, %d with the skin', ctx.wait, fx.stat(witch, 2),
                         witchArmour)
                fx.expect('her armour back', fx.stat(witch, 2), baseArmour)
                return true
            end
        end, 300),
        shootWitch('the copper skin gone from sight', function(ctx, shine)
            ctx.note('her brightness %.0f with the copper skin, %.0f without', tintedShine, shine)
            fx.expect('the copper tint gone from her body', shine < tintedShine, true)
        end),
        -- The reed ring keeps the bog spray off.
        fx.openInventory(member),
        fx.equip('VMREEDRG', 3),
        fx.closeInventory(),
        fx.call('the spray', function()
            memberHpBefore, sprayCast = hp(member), false
            cucumber_global('WITCH_SPRAYS', 1)
        end),
        fx.step('the spray drunk by the ring', function(ctx)
            sprayCast = sprayCast or select(5, fx.creature(witch)) == 31
            fx.expect('the member untouched by the spray', hp(member) >= memberHpBefore, true)
            if sprayCast and cucumber_global('WITCH_SPRAYS') == 2 and ctx.wait > 240 then return true end
        end, 1200),
        -- Without the ring, the quiet draught keeps the next spray off.
        fx.openInventory(member),
        fx.unequip(3),
        fx.use('VMQUIETP'),
        fx.closeInventory(),
        fx.call('the second spray', function()
            memberHpBefore, sprayCast = hp(member), false
            cucumber_global('WITCH_SPRAYS', 1)
        end),
        fx.step('the spray quieted by the draught', function(ctx)
            sprayCast = sprayCast or select(5, fx.creature(witch)) == 31
            fx.expect('the member untouched by the quieted spray', hp(member) >= memberHpBefore, true)
            if sprayCast and cucumber_global('WITCH_SPRAYS') == 2 and ctx.wait > 240 then return true end
        end, 1200),
        fx.call('the witch held out again', function() cucumber_set_allegiance(witch, 128) end),
        fx.partyAI(true))
end
