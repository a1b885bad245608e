-- The spell visuals in play. In the meadow the first member, alone and with the party's minds off,
-- casts each spell of the spell visuals from the action bar's spells, memorised one at a time: a
-- click on the spell's button, then on the fen witch (the door step goes on the member herself).
-- Each visual's image stands where it belongs (over the witch, as a column on her, falling onto
-- her, from the member's hands toward her, or about the member), a picture is taken then and its
-- own colours are read back from it there; then the witch's hit points fall (the door step: the
-- member's armour class gets better).
return function(fx)
    local member, witch = 0, 'FenWitch'
    -- Where the image stands: one below the witch, thirteen below her (a column's foot), near her,
    -- at the member's hands (a beam or ray, whose copies run to her: read back halfway along), on
    -- the way between them, or one above the member.
    local spells = {
        {'VMFLAMCL', 5920, 'FLMSTRK', 'column', function(r, g, b) return r > 200 and b + 60 < r end},
        {'VMAIRBST', 5922, 'SHAIR', 'below', function(r, g, b) return g > 190 and g > r + 40 end},
        {'VMSCORCH', 5924, 'SPSCORIC', 'hands', function(r, g, b) return r > 220 and g > 160 end},
        {'VMBEAM', 5926, 'VMBEAMB', 'hands', function(r, g, b) return b > 190 and b > g + 30 end},
        {'VMPILLAR', 5928, 'VMPILLB', 'near', function(r, g, b) return r > 200 and g < 150 end},
        {'VMLEAP', 5930, 'SPMAGMIS', 'onTheWay', function(r, g, b) return b > 200 and b > r + 40 end},
        {'VMCOMET', 5932, 'ACOWG1', 'near', function(r, g, b) return r > 220 and g > 200 end},
        {'VMDOOR', 5934, 'SPDIMDR', 'aboveMember', function(r, g, b) return b > 200 and r > g + 40 end},
    }
    local function targetOf(place)
        if place == 'aboveMember' then return cucumber_member(member) end
        return fx.creature(witch)
    end
    -- The images of the name already standing before a cast (a trap's missile waiting at its
    -- launch point shows the bolt's fallback image): passed over.
    local before = {}
    local function mine(p, image)
        return p[1]:sub(1, #image) == image and not before[p[1] .. ' ' .. p[2] .. ',' .. p[3]]
    end
    -- The spell's image among the area's projectiles, standing where it belongs.
    local function standing(image, place)
        local tx, ty = targetOf(place)
        local mx, my = cucumber_member(member)
        if tx == nil or mx == nil then return nil end
        for _, p in ipairs(cucumber_projectiles() or {}) do
            local x, y = p[2], p[3]
            local ok = mine(p, image) and (
                (place == 'below' and x == tx and y == ty + 1) or
                (place == 'column' and x == tx and y == ty + 13) or
                (place == 'near' and math.abs(x - tx) + math.abs(y - ty) < 60) or
                (place == 'hands' and math.abs(x - mx) + math.abs(y - my) < 50) or
                (place == 'aboveMember' and x == mx and y == my - 1) or
                -- The leaping bolt's controller stands unseen on the witch; its bolt is on its way.
                (place == 'onTheWay' and math.abs(x - tx) + math.abs(y - ty) > 20 and
                 x >= math.min(mx, tx) - 30 and x <= math.max(mx, tx) + 30 and
                 y >= math.min(my, ty) - 30 and y <= math.max(my, ty) + 30))
            if ok then return p, tx, ty end
        end
    end
    local function struck(place)
        if place == 'aboveMember' then return (cucumber_armor(member)) end
        return select(3, fx.creature(witch))
    end

    -- The decade's run starts in the hall: the meadow's creatures are held out of the fight (the
    -- casts are the member's alone) and the member walks out by the south door and round the hall.
    local list = {
        fx.partyAI(false),
        fx.call('the first member alone, the meadow held out of the fight', function()
            for _, name in ipairs({'MarshGnawer', 'MarshGnawerPack', 'BristleHound', 'ReedScavenger', witch}) do
                cucumber_set_allegiance(name, 128)
            end
            Velmora_OnPortraitLClick(member)
        end),
        fx.walk({{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, {300, 110}, {380, 150}}),
        fx.scrollUp(),
    }
    for _, s in ipairs(spells) do
        local spell, nameRef, image, place, colour = s[1], s[2], s[3], s[4], s[5]
        local was, seen, look
        list[#list + 1] = fx.call('memorise ' .. spell, function()
            cucumber_wound_creature(witch, -100)
            cucumber_memorize(member, spell, 1, 0)
            was, seen, look = struck(place), nil, nil
            before = {}
            for _, p in ipairs(cucumber_projectiles() or {}) do before[p[1] .. ' ' .. p[2] .. ',' .. p[3]] = true end
        end)
        -- The bar keeps the row chosen: gone round to another row and back, it lays the spells
        -- out again with the one just memorised (the harness memorised it without a rest).
        list[#list + 1] = fx.step('the bar off the spells', function(ctx)
            if cucumber_action_bar(0) ~= 116 and ctx.wait > 5 then return true end
            if ctx.wait % 20 == 10 then fx.click('actionbarShow') end
        end)
        list[#list + 1] = fx.barShowing(116)
        list[#list + 1] = fx.barButton(Velmora_FetchString(nameRef))
        if place == 'aboveMember' then
            -- Cast on the caster: a click on the member should the bar still ask for a target.
            local clicked = false
            list[#list + 1] = fx.step(spell .. ' on the member', function(ctx)
                if ctx.wait < 10 then return end
                if select(2, cucumber_action_bar(0)) ~= 2 then return true end
                local x, y = cucumber_member(member)
                if not clicked and ctx.wait % 4 == 1 then cucumber_pointer_world(x, y - 12, 'move') end
                if not clicked and ctx.wait > 20 then
                    if cucumber_click_world(x, y - 12) == nil then return 'the member outside the view' end
                    clicked = true
                end
            end, 120)
        else
            list[#list + 1] = fx.step(spell .. ' waits for a target', function(ctx)
                return select(2, cucumber_action_bar(0)) == 2 or nil
            end, 120)
            list[#list + 1] = fx.clickCreature(witch)
        end
        list[#list + 1] = fx.step(spell .. ' shows ' .. image, function(ctx)
            if look == nil then
                local p, tx, ty = standing(image, place)
                if p == nil then return end
                seen = seen or ctx.wait
                -- A beam or ray lays its copies out over its first updates.
                if ctx.wait < seen + 4 then return end
                local x, y = p[2], p[3] - p[4]
                if place == 'hands' then x, y = math.floor((x + tx) / 2), math.floor((y + ty) / 2) end
                -- The comet comes into the view from above it.
                local sx, sy = cucumber_screen_point(x, y)
                if sx == nil then return end
                look = {sx = sx, sy = sy, text = string.format('%s at %d,%d height %d, target %d,%d', p[1], p[2], p[3], p[4], tx, ty),
                        shot = select(3, cucumber_shot_pixels(0, 0, 0))}
                cucumber_screenshot()
                return
            end
            -- The picture is written at the end of a frame drawn after the ask.
            local bytes, _, shot = cucumber_shot_pixels(look.sx, look.sy - 20, 40)
            if bytes == nil or shot == look.shot then return end
            local coloured = 0
            for i = 1, #bytes - 2, 3 do
                if colour(bytes:byte(i, i + 2)) then coloured = coloured + 1 end
            end
            ctx.note('%s: %s, %d of its pixels near window %d,%d', spell, look.text, coloured, look.sx, look.sy)
            fx.expect(spell .. ' drawn in its colours (pixels)', coloured > 12, true)
            return true
        end, 300)
        list[#list + 1] = fx.step(spell .. ' strikes', function(ctx)
            local now = struck(place)
            if now ~= nil and was ~= nil and now < was then
                ctx.note('%s struck: %d from %d', spell, now, was)
                return true
            end
        end, 900)
        -- Gone before the next is cast, so that no later hit of it fells the witch meanwhile.
        list[#list + 1] = fx.step(spell .. ' ends', function(ctx)
            for _, p in ipairs(cucumber_projectiles() or {}) do
                if mine(p, image) then
                    if ctx.wait % 300 == 0 then ctx.note('%s still at %d,%d', p[1], p[2], p[3]) end
                    return
                end
            end
            return ctx.wait > 10 or nil
        end, 900)
    end
    list[#list + 1] = fx.call('the witch out of the fight again', function()
        cucumber_set_allegiance(witch, 128)
        cucumber_wound_creature(witch, -100)
    end)
    list[#list + 1] = fx.partyAI(true)
    return fx.steps(table.unpack(list))
end
