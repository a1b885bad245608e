-- The statistic and flag effects of 130-383 in play: the first member buys the amulet of the
-- steady hand, the lantern hood and the war band at the lamplighter's store. The amulet worn makes
-- its five saves one better (lower) and its casting one step quicker, and taken off they are back;
-- the hood worn disables the stealth button of the bar's thief buttons, which the screenshot shows
-- darkened as the bar draws a disabled button, and off it is lit again; the band worn makes a
-- strike of 5 at the meadow's other gnawer, the packmate, take 6 of its hit points. It has 9, so a
-- strike of 10 would kill it; the first gnawer, hurt, would break and run from the later stages.
--
-- The sample runs in engine mode 3, whose rules give the thief buttons only to the companions'
-- thief: the stage shows the bar's thief layout (state 4) through the bar's own script function
-- actionBarShow, then puts the bar back.
return function(fx)
    local member = 0
    local saves, casting = {}, 0
    local stealthButton, lit
    local function savesNow()
        local now = {}
        for stat = 9, 13 do now[#now + 1] = fx.stat(member, stat) end
        return now
    end
    local function settle(what, check)
        return fx.step(what, function(ctx)
            if ctx.wait < 15 then return end
            check(ctx)
            return true
        end)
    end
    -- The bar's thief layout shown for the selected member; the place of the stealth button.
    local barBefore
    local function showThiefButtons()
        return fx.step('the thief buttons on the bar', function(ctx)
            if ctx.wait == 1 then
                Velmora_OnPortraitLClick(member)
                barBefore = barBefore or actionBarState
            end
            if ctx.wait == 5 then actionBarShow(4) end
            if ctx.wait < 15 then return end
            local state, _, _, _, kinds = cucumber_action_bar(member)
            if state ~= 4 then return end
            local n = 0
            for kind in string.gmatch(kinds, '%S+') do
                n = n + 1
                if kind == '11' then stealthButton = n end
            end
            return stealthButton ~= nil or 'no stealth button in ' .. kinds
        end)
    end
    -- The stealth button's disabled mark, and the brightness of its middle in a screenshot.
    local function shootStealth(what, done)
        local shot
        return fx.step(what, function(ctx)
            if ctx.wait == 1 then fx.drawNext() end
            if ctx.wait < 6 then return end
            local x, y, w, h = Velmora_GetAreaScreen('actionbarButton' .. stealthButton)
            if x == nil then return 'no button ' .. stealthButton end
            shot = cucumber_shot_brightness(x + math.floor(w / 2), y + math.floor(h / 2), math.floor(w / 3))
            if shot == nil then return end
            local marks = {}
            for mark in string.gmatch(select(6, cucumber_action_bar(member)), '%S+') do marks[#marks + 1] = mark end
            done(ctx, marks[stealthButton] == '1', shot)
            return true
        end)
    end
    local function barBack()
        return fx.call('the bar put back', function() actionBarShow(barBefore or 115) end)
    end
    return fx.steps(
        fx.openStore(),
        fx.buy('VMWARDAM'),
        fx.buy('VMHOOD1'),
        fx.buy('VMWARBND'),
        fx.leaveStore(),
        fx.call('before the amulet', function(ctx)
            saves, casting = savesNow(), fx.stat(member, 77)
            ctx.note('saves %s, casting time %d', table.concat(saves, ' '), casting)
        end),
        fx.openInventory(member),
        fx.equip('VMWARDAM', 5),
        fx.closeInventory(),
        settle('the amulet worn', function(ctx)
            local now = savesNow()
            ctx.note('with the amulet: saves %s, casting time %d', table.concat(now, ' '), fx.stat(member, 77))
            for i = 1, 5 do fx.expect('save ' .. (8 + i) .. ' with the amulet', now[i], saves[i] - 1) end
            fx.expect('casting time with the amulet', fx.stat(member, 77), casting + 1)
        end),
        fx.openInventory(member),
        fx.unequip(5),
        fx.closeInventory(),
        settle('the amulet off', function()
            local now = savesNow()
            for i = 1, 5 do fx.expect('save ' .. (8 + i) .. ' without the amulet', now[i], saves[i]) end
            fx.expect('casting time without the amulet', fx.stat(member, 77), casting)
        end),
        showThiefButtons(),
        shootStealth('the stealth button lit', function(ctx, disabled, brightness)
            lit = brightness
            ctx.note('without the hood: stealth button %d disabled %s, brightness %.0f', stealthButton,
                     tostring(disabled), brightness)
            fx.expect('stealth disabled without the hood', disabled, false)
        end),
        barBack(),
        fx.openInventory(member),
        fx.equip('VMHOOD1', 0),
        fx.closeInventory(),
        showThiefButtons(),
        shootStealth('the stealth button with the hood', function(ctx, disabled, brightness)
            ctx.note('with the hood: disabled %s, brightness %.0f', tostring(disabled), brightness)
            fx.expect('stealth disabled with the hood', disabled, true)
            fx.expect("the stealth button drawn darkened", brightness < lit * 0.8, true)
        end),
        barBack(),
        fx.openInventory(member),
        fx.unequip(0),
        fx.closeInventory(),
        showThiefButtons(),
        shootStealth('the stealth button without the hood again', function(ctx, disabled, brightness)
            ctx.note('the hood off: disabled %s, brightness %.0f', tostring(disabled), brightness)
            fx.expect('stealth disabled after the hood', disabled, false)
            fx.expect('the stealth button lit again', brightness > lit * 0.9, true)
        end),
        barBack(),
        fx.openInventory(member),
        fx.equip('VMWARBND', 2),
        fx.closeInventory(),
        settle('the band worn, the packmate struck', function(ctx)
            local before = select(3, cucumber_creature('MarshGnawerPack'))
            local after = cucumber_strike_creature('MarshGnawerPack', 5)
            ctx.note('the packmate struck for 5 with the band: %s to %s', tostring(before), tostring(after))
            fx.expect('hit points the strike took', before and after and before - after, 6)
        end),
        fx.openInventory(member),
        fx.unequip(2),
        fx.closeInventory())
end
