-- The shared helpers of the effect stages and the runner that plays them, one stage after another,
-- in the harness of sample_effects_test.cpp.
--
-- A stage file (NN_<family>.lua) returns function(fx) that answers the stage's steps, a list; the
-- helpers below make steps and lists of steps, and fx.steps(...) joins them into one list. A step
-- is {what = text, run = function(ctx), limit = frames}: run is called once a frame until it
-- answers true (the step is done) or a text (the stage fails with it); nil waits, for at most
-- limit frames (600 unless given). ctx.wait counts the frames of the current step from 1;
-- ctx.note(format, ...) prints a line "EFFECTS <family>: ..." for the log.
-- fx.expect(what, got, want) records an expectation: a stage with any that failed reports
-- "EFFECTS <family>: failed: ..." at its end instead of "EFFECTS <family>: ok".
--
-- The party is the campaign's four presets, script names SMPLPRT1..SMPLPRT4 in portrait slots
-- 0..3, standing in the hall. Every input goes in as the player's: posted clicks at an item's
-- centre or a row's text, keys as key events.
local fx = {}

-- ---- steps ----

function fx.step(what, run, limit) return { { what = what, run = run, limit = limit } } end

function fx.steps(...)
    local list = {}
    for _, part in ipairs({ ... }) do
        for _, step in ipairs(part) do list[#list + 1] = step end
    end
    return list
end

-- Waits the frames (the world runs meanwhile).
function fx.wait(frames)
    return fx.step('wait ' .. frames, function(ctx) return ctx.wait >= frames end, frames + 1)
end

-- A step that does something once and goes on.
function fx.call(what, action) return fx.step(what, function(ctx) action(ctx) return true end) end

local expectations
function fx.expect(what, got, want)
    if got ~= want then
        expectations[#expectations + 1] = string.format('%s: got %s, expected %s', what, tostring(got), tostring(want))
    end
end

-- ---- reading ----

-- The statistic of a creature (script name) or party member (portrait slot) in its active block.
function fx.stat(who, statistic) return cucumber_stat(who, statistic) end
-- The stored record's field of that statistic.
function fx.stored(who, statistic) return cucumber_stat(who, statistic, true) end
function fx.gold() return select(2, cucumber_party()) end
function fx.active(engine) return e:GetActiveEngine() == engine end

-- The item resource in the inventory screen's slot n of the member it shows, '-' when empty.
function fx.held(n)
    local member = characters and id and characters[id]
    local entry = member and member.equipment and member.equipment[n]
    return entry and entry.item and entry.item.res or '-'
end

-- The first backpack slot (20..35) of the inventory screen that holds the item, or is empty.
function fx.packSlot(item)
    for n = 20, 35 do
        if fx.held(n) == (item or '-') then return n end
    end
end

-- How many of the item the member's backpack holds (portrait slot, 0 when not given).
function fx.packCount(item, slot)
    local places, n = { cucumber_pack(slot or 0) }, 0
    for i = 1, #places, 2 do
        if places[i] == item then n = n + math.max(1, places[i + 1]) end
    end
    return n
end

-- ---- input ----

-- A posted click at the centre of a menu item; false while the item is not there.
function fx.click(item)
    local found = Velmora_FindUIItemByName(item)
    if found == nil then return false end
    Velmora_ClickItem(found)
    return true
end

-- A posted click on the text of a list's row (its place in the list's content, as the list last
-- drew it, moved by how far the list is scrolled); a row outside the list's view is first scrolled
-- into it with the wheel over the list. True once clicked, false while it scrolls or the list has
-- not placed its rows yet. A list places its rows as it draws: an off-screen run draws only the
-- frames it takes a picture of, so the caller asks for one (fx.drawNext) a few frames before.
function fx.clickRow(list, row)
    local x, y, w, h = Velmora_GetAreaScreen(list)
    local placed = listMetaInfo and listMetaInfo[list] and listMetaInfo[list].rowPosY
    local top = placed and placed[row]
    if x == nil or top == nil then return false end
    top = top + (cucumber_list_offset(list) or 0)
    if top < 0 or top + 28 > h then
        cucumber_wheel(x + math.floor(w / 2), y + math.floor(h / 2), top < 0 and 1 or -1)
        return false
    end
    cucumber_click_screen(x + 60, y + math.floor(top) + 14)
    return true
end

-- The next frame drawn (a screenshot of it), for what the menus place only as they draw.
function fx.drawNext() cucumber_screenshot() end

-- A key pressed and released.
function fx.key(name)
    cucumber_key(name, 'press')
    cucumber_key(name, 'release')
end

-- ---- the store ----

-- The lamplighter's store STORE01, opened by her fourth reply, on its buy and sell panel.
function fx.openStore()
    return fx.steps(
        fx.step('talk with the lamplighter', function() return cucumber_talk('Lamplighter') or nil end, 900),
        fx.step('her fourth reply', function(ctx)
            if not cucumber_conversation() or dialogReplyText(4) == '' or ctx.wait < 5 then return end
            return fx.click('dialogReply4') or nil
        end, 1500),
        fx.step('the store on its buy and sell panel', function(ctx)
            if not fx.active(storeScreen) then return end
            if Velmora_IsMenuOnStack('STORE_BUYSELL') then return store.storeItems ~= nil or nil end
            if ctx.wait % 20 == 5 then fx.click('storeChooser' .. storeScreen:GetPanelButtonId(2)) end
        end))
end

local function wareRow(item)
    for row, entry in ipairs(store and store.storeItems or {}) do
        if entry.item and entry.item.res == item then return row end
    end
end

-- One of the item bought: its row clicked, then Buy; done once the gold has gone down.
function fx.buy(item)
    local goldBefore
    return fx.steps(
        fx.step('mark ' .. item, function(ctx)
            if storeScreen:GetStoreCost() > 0 then return true end
            local row = wareRow(item)
            if row == nil then return 'no ' .. item .. ' among the wares' end
            if ctx.wait % 10 == 1 then fx.drawNext() end
            if ctx.wait % 10 == 5 then fx.clickRow('storeWares', row) end
            if ctx.wait > 1200 then
                local placed = listMetaInfo and listMetaInfo.storeWares and listMetaInfo.storeWares.rowPosY
                return string.format('row %d of %s never marked, placed at %s, list offset %s', row, item,
                                     tostring(placed and placed[row]), tostring(cucumber_list_offset('storeWares')))
            end
        end),
        fx.step('buy ' .. item, function(ctx)
            if goldBefore == nil then
                goldBefore = fx.gold()
                fx.click('storeBuy')
            end
            if storeScreen:GetStoreCost() == 0 and fx.gold() < goldBefore then return true end
            if ctx.wait > 300 then
                return string.format('not bought: gold %d of %d, cost %d, buy clickable %s', fx.gold(), goldBefore,
                                     storeScreen:GetStoreCost(), tostring(storeScreen:IsBuyItemButtonClickable()))
            end
        end))
end

function fx.leaveStore()
    return fx.step('leave the store', function(ctx)
        if fx.active(worldScreen) and not Velmora_IsMenuOnStack('STORE_CHOOSER') then return ctx.wait > 5 or nil end
        if ctx.wait % 30 == 1 then fx.click('storeDone') end
    end)
end

-- ---- the inventory ----

-- The inventory of the member in that portrait slot, by a right click on its portrait.
function fx.openInventory(slot)
    return fx.step('open the inventory', function(ctx)
        if fx.active(inventoryScreen) and characters and id and characters[id] then return ctx.wait > 5 or nil end
        if ctx.wait % 60 == 1 then Velmora_OnPortraitRClick(slot or 0) end
    end)
end

-- The item taken up from its first backpack slot and put down in screen slot `to`.
function fx.equip(item, to)
    local from
    return fx.steps(
        fx.step('take up ' .. item, function(ctx)
            if ctx.wait == 1 then
                from = fx.packSlot(item)
                if from == nil then return 'no ' .. item .. ' in the backpack' end
                fx.click('slot_inv_' .. from)
            end
            return (ctx.wait > 5 and fx.held(from) == '-') or nil
        end, 120),
        fx.step('put ' .. item .. ' in slot ' .. to, function(ctx)
            if ctx.wait == 1 then fx.click('slot_inv_' .. to) end
            return (ctx.wait > 5 and fx.held(to) == item) or nil
        end, 120))
end

-- What screen slot `from` holds put down in the first empty backpack slot.
function fx.unequip(from)
    local item, to
    return fx.steps(
        fx.step('take off slot ' .. from, function(ctx)
            if ctx.wait == 1 then
                item = fx.held(from)
                to = fx.packSlot()
                if item == '-' or to == nil then return 'nothing in slot ' .. from .. ' or no room' end
                fx.click('slot_inv_' .. from)
            end
            return (ctx.wait > 5 and fx.held(from) == '-') or nil
        end, 120),
        fx.step('put it in the backpack', function(ctx)
            if ctx.wait == 1 then fx.click('slot_inv_' .. to) end
            return (ctx.wait > 5 and fx.held(to) == item) or nil
        end, 120))
end

-- The item chosen in the backpack (taken up and put back) and used with the Use button.
function fx.use(item)
    local slot
    return fx.steps(
        fx.step('choose ' .. item, function(ctx)
            if ctx.wait == 1 then
                slot = fx.packSlot(item)
                if slot == nil then return 'no ' .. item .. ' in the backpack' end
                fx.click('slot_inv_' .. slot)
            end
            if ctx.wait == 6 then fx.click('slot_inv_' .. slot) end
            return (ctx.wait > 10 and fx.held(slot) == item) or nil
        end, 120),
        fx.step('use ' .. item, function(ctx)
            if ctx.wait == 1 and not fx.click('inventoryUse') then return 'no use button' end
            return ctx.wait > 5 or nil
        end, 120))
end

function fx.closeInventory()
    return fx.step('close the inventory', function(ctx)
        if fx.active(worldScreen) then return ctx.wait > 5 or nil end
        if ctx.wait % 30 == 1 then fx.click('inventoryDone') end
    end)
end

-- ---- the world ----

-- A creature's values (cucumber_creature's: x, y, hit points, state word, action, sequence, ...).
function fx.creature(name) return cucumber_creature(name) end
-- The active state word of a creature (script name) or party member (portrait slot).
function fx.state(who) return select(2, cucumber_timed_opcodes(who)) or 0 end
-- Whether the creature's (or member's) timed list holds an effect of the opcode.
function fx.hasTimed(name, opcode)
    for _, found in ipairs(cucumber_timed_opcodes(name) or {}) do
        if found == opcode then return true end
    end
    return false
end

-- The first member walks to each point in turn: a posted click on the ground, the next once it
-- stands again. A point outside the view is brought into it first with the arrow keys, as a
-- player scrolls the view.
function fx.walk(points)
    local at, key = 1, nil
    local function keyToward(p)
        local w, h, ox, oy = select(6, cucumber_view())
        if w == nil then return nil end
        if p[1] < ox + 40 then return 'left' end
        if p[1] > ox + w - 40 then return 'right' end
        if p[2] < oy + 40 then return 'up' end
        if p[2] > oy + h - 100 then return 'down' end
    end
    return fx.step('walk', function(ctx)
        local p = points[at]
        if p == nil then return true end
        if key ~= nil then
            if ctx.wait % 10 == 0 then
                cucumber_key(key, 'release')
                key = nil
                ctx.wait = 0
            end
            return
        end
        if ctx.wait == 2 then
            key = keyToward(p)
            if key ~= nil then
                cucumber_key(key, 'press')
                return
            end
            if cucumber_click_world(p[1], p[2]) == nil then return 'point ' .. at .. ' outside the view' end
        end
        if ctx.wait > 20 and select(3, cucumber_member(0)) ~= 10 then
            at, ctx.wait = at + 1, 0
        end
    end, 3000)
end

-- The view scrolled to the area's top with the up arrow held until it stands still.
function fx.scrollUp()
    local lastTop, steady
    return fx.step('scroll up', function(ctx)
        if ctx.wait == 1 then
            cucumber_key('up', 'press')
            lastTop, steady = nil, 0
        end
        local top = select(9, cucumber_view())
        if top == lastTop then steady = steady + 1 else steady = 0 end
        lastTop = top
        if ctx.wait > 3 and steady >= 10 then
            cucumber_key('up', 'release')
            return true
        end
    end)
end

-- A posted click on the middle of the named creature's figure, once the pointer rests on it.
function fx.clickCreature(name)
    return fx.step('click ' .. name, function(ctx)
        local x, y = cucumber_creature(name)
        if x == nil then return 'no ' .. name end
        if ctx.wait % 4 == 1 then cucumber_pointer_world(x, y - 12, 'move') end
        if ctx.wait > 8 and cucumber_hover() == select(11, cucumber_creature(name)) then
            if cucumber_click_world(x, y - 12) == nil then return name .. ' outside the view' end
            return true
        end
    end)
end

-- The action bar's page button pressed until the bar shows the state.
function fx.barShowing(state)
    return fx.step('the bar in state ' .. state, function(ctx)
        if cucumber_action_bar(0) == state and ctx.wait > 5 then return true end
        if ctx.wait % 20 == 10 then fx.click('actionbarShow') end
    end)
end

-- The bar's button whose tooltip names the text pressed.
function fx.barButton(text)
    return fx.step('the bar button of ' .. text, function(ctx)
        if ctx.wait < 3 then return end
        for n = 0, 11 do
            if string.find(actionBarTooltip[n] or '', text, 1, true) then
                return fx.click('actionbarButton' .. (n + 1)) or nil
            end
        end
        if ctx.wait > 60 then
            local tips = {}
            for n = 0, 11 do tips[#tips + 1] = tostring(actionBarTooltip[n]) end
            return string.format('no bar button of %s: state %s, kinds %s, tooltips %s, buttons %s', text,
                                 tostring(cucumber_action_bar(0)), tostring(select(5, cucumber_action_bar(0))),
                                 table.concat(tips, '|'), tostring(cucumber_buttons(0, 3)))
        end
    end)
end

-- The party AI switched to on or off by the action bar's toggle: one click, then another only
-- when three seconds passed without the toggle flipping (a loaded machine can be slow to show it).
function fx.partyAI(on)
    local clickedAt
    return fx.step('the party AI ' .. (on and 'on' or 'off'), function(ctx)
        if game:GetPartyAI() == on then return ctx.wait > 5 or nil end
        -- A conversation someone else started hides the bar: the player ends it first.
        if cucumber_conversation() then
            if ctx.wait % 30 == 1 then fx.key('escape') end
            return
        end
        if clickedAt == nil or ctx.wait > clickedAt + 120 then
            if fx.click('actionbarAI') then clickedAt = ctx.wait end
        end
        if ctx.wait > 560 then
            return string.format('the toggle never flipped: status bar %s, toggle %s, AI %s',
                                 tostring(Velmora_IsMenuOnStack('WORLD_ACTIONBAR_STATUS')), tostring(aiButtonToggle),
                                 tostring(game:GetPartyAI()))
        end
    end)
end

-- ---- the runner ----

-- Back to the world after a failed stage, so that the next one starts where stages start.
local function recover()
    if fx.active(storeScreen) then fx.click('storeDone')
    elseif fx.active(inventoryScreen) then fx.click('inventoryDone')
    elseif cucumber_conversation() then fx.key('escape') end
end

function fx.newStageRunner(files)
    local runner = { index = 0 }
    local family, steps, at, ctx, failure, recovering
    local function note(format, ...) print(string.format('EFFECTS %s: ' .. format, family, ...)) end
    local function begin()
        runner.index = runner.index + 1
        local file = files[runner.index]
        if file == nil then return false end
        family, at, failure, recovering = file.family, 1, nil, 0
        expectations = {}
        ctx = { wait = 0, family = family, note = note }
        local chunk, err = loadfile(file.path, 't')
        local ok, made = false, err
        if chunk ~= nil then ok, made = pcall(function() return chunk()(fx) end) end
        if ok and type(made) == 'table' then steps = made
        else
            steps = {}
            failure = 'the stage did not load: ' .. tostring(made)
        end
        return true
    end
    local function report()
        if failure == nil and #expectations == 0 then
            note('ok')
            return
        end
        for _, text in ipairs(expectations) do note('expected %s', text) end
        note('failed: %s', failure or (#expectations .. ' expectations'))
    end
    function runner.where()
        local step = steps and steps[at]
        return string.format('stage %s step %d %s', tostring(family), at or 0, step and step.what or '')
    end
    -- True once every stage has reported.
    function runner.tick()
        if steps == nil and not begin() then return true end
        if recovering > 0 then
            recovering = recovering - 1
            if recovering % 30 == 0 then recover() end
            if recovering == 0 or (fx.active(worldScreen) and not cucumber_conversation()) then
                recovering = 0
                steps = nil
            end
            return false
        end
        local step = steps[at]
        if step == nil or failure ~= nil then
            report()
            if failure ~= nil then recovering = 300 else steps = nil end
            return false
        end
        ctx.wait = ctx.wait + 1
        local ok, result = pcall(step.run, ctx)
        if not ok then failure = string.format('step %d %s: %s', at, step.what, tostring(result))
        elseif type(result) == 'string' then failure = string.format('step %d %s: %s', at, step.what, result)
        elseif result == true then
            at, ctx.wait = at + 1, 0
        elseif ctx.wait > (step.limit or 600) then
            failure = string.format('step %d %s: not within %d frames', at, step.what, step.limit or 600)
        end
        return false
    end
    return runner
end

return fx
