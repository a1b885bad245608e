-- Pausing and resting as a person does it, with a real pointer on the action bar: a click on Pause
-- stops the world and floats the pause text over it; a click on Rest is refused while the meadow's
-- beasts live in the area, the reason shown over the bar; with the beasts made peaceable a second
-- click on Rest rests the party from the pause: eight hours pass, the wounded member heals and the
-- pause is over. At its end the quick keys save and load the game, and the clerk's farewell plays
-- the tale to its end and back to the start menu. This script only watches and asks (see
-- player_steps.lua).
local player = assert(loadfile(contentPath .. 'player_steps.lua', 't'))()
local ask, done, finish, active, itemPoint = player.ask, player.done, player.finish, player.active, player.itemPoint
local stages = player.stages
-- This road's character is a mage: the calling's first choice in place of the fighter.
for _, press in ipairs(player.presses) do
    if press[2] == 'chargenClassChoice2' then press[2] = 'chargenClassChoice1' end
end
player.withMageSpells(player.presses)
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
    return 'bar'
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
    for _, name in ipairs({'MarshGnawer', 'BristleHound', 'ReedScavenger', 'FenWitch'}) do cucumber_set_allegiance(name, 128) end
    -- Five below its maximum, which the member's hit points may stand above.
    local hitPoints, most = cucumber_wound(0, 0)
    woundedTo, maximum = cucumber_wound(0, hitPoints - most + 5)
    restFrom = ticks()
    if not clickBar('actionbarRest', 'the rest button') then return finish('gave up: no rest button') end
    return 'dreamed'
end

-- The game starts in chapter 2 with the hall's dream waiting: the first rest shows it on the
-- chapter screen, and Wake goes back to the world.
function stages.dreamed()
    if not done() then return end
    print(string.format('PLAYER: dream shown %s, dream %d, text "%s"', tostring(active(chapterScreen)),
                        Velmora_GetScriptVarInt('DREAM'), tostring(text_CHAPTERSCROLL)))
    ask('shot dream')
    if not clickBar('chapterDone', 'Wake') then return finish('gave up: no Wake button') end
    return 'rested'
end

function stages.rested()
    if not done() then return end
    if not active(worldScreen) then return end
    local hitPoints, maximumNow = cucumber_wound(0, 0)
    local words = cucumber_pause_text()
    print(string.format('PLAYER: rested %d ticks, hit points %d of %d to %d of %d, paused %s, pause text "%s"',
                        ticks() - restFrom, woundedTo, maximum, hitPoints, maximumNow,
                        tostring(worldScreen:CheckIfPaused()), words or ''))
    ask('shot rested')
    return 'inventory'
end

-- The inventory by its key, then items moved with the pointer: the sword from the hand to the
-- backpack and back, the bow laid on the ground page and picked up again, a tonic drunk with Use.
local function slotPoint(n) return itemPoint('slot_inv_' .. n) end
local function held(n)
    local member = characters and id and characters[id]
    local entry = member and member.equipment and member.equipment[n]
    return entry and entry.item and entry.item.res or '-'
end
local function drag(from, to, what)
    local x, y = slotPoint(from)
    local x2, y2 = slotPoint(to)
    if x == nil or x2 == nil then return false end
    ask('drag %d %d %d %d %s', x, y, x2, y2, what)
    return true
end

function stages.inventory()
    if not done() then return end
    ask('key i')
    return 'opened'
end

function stages.opened()
    if not done() then return end
    print(string.format('PLAYER: inventory %s, hand %s', tostring(active(inventoryScreen)), held(10)))
    if not active(inventoryScreen) then return finish('gave up: no inventory') end
    -- The record the screen's tables carry for the shown member.
    local member = characters and id and characters[id] or {}
    local hp, attr = member.HP or {}, member.attr or {}
    print(string.format('PLAYER: record %s, hit points %s/%s, strength %s, armour %s, attacks %s, slot 8 %s',
                        tostring(member.name), tostring(hp.current), tostring(hp.max),
                        tostring(attr.str and attr.str.current), tostring(member.AC and member.AC.current),
                        tostring(member.proficiencies and member.proficiencies.numAttacks and member.proficiencies.numAttacks.current),
                        tostring(member.equipment and member.equipment[8] and member.equipment[8].item.icon)))
    ask('shot inventory')
    return 'tip'
end

-- The pointer rests on the item in the hand until its tooltip shows: the item's name.
local tipRests = 0
function stages.tip()
    if not done() then return end
    local tip = cucumber_tooltip()
    if tipRests > 0 and tip ~= nil and tip ~= '' then
        print(string.format('PLAYER: the tooltip over the hand\'s %s reads %s', held(10), tip))
        ask('shot tooltip')
        return 'stow'
    end
    tipRests = tipRests + 1
    if tipRests > 8 then return finish('gave up: no tooltip over the hand') end
    local x, y = slotPoint(10)
    if x == nil then return finish('gave up: no hand slot') end
    ask('rest %d %d the hand', x, y)
end

function stages.stow()
    if not done() then return end
    if not drag(10, 20, 'the sword to the backpack') then return finish('gave up: no slots') end
    return 'wield'
end

function stages.wield()
    if not done() then return end
    print(string.format('PLAYER: stowed, backpack %s', held(20)))
    if not drag(20, 10, 'the sword to the hand') then return finish('gave up: no slots') end
    return 'wielded'
end

function stages.wielded()
    if not done() then return end
    print(string.format('PLAYER: wielded, hand %s, backpack %s', held(10), held(20)))
    ask('shot wielded')
    return 'drop'
end

function stages.drop()
    if not done() then return end
    if not drag(11, 38, 'the bow to the ground') then return finish('gave up: no ground slots') end
    return 'dropped'
end

function stages.dropped()
    if not done() then return end
    local x, y = cucumber_member(0)
    print(string.format('PLAYER: dropped, hand %s, ground %s, pages %d, pile %s', held(11), held(38),
                        Velmora_GetMaxGroundPage() + 1, tostring(cucumber_pile(x, y))))
    ask('shot dropped')
    return 'pickUp'
end

function stages.pickUp()
    if not done() then return end
    if not drag(38, 21, 'the bow to the backpack') then return finish('gave up: no ground slots') end
    return 'pickedUp'
end

function stages.pickedUp()
    if not done() then return end
    print(string.format('PLAYER: picked up, backpack %s, ground %s', held(21), held(38)))
    ask('shot pickedUp')
    return 'curse'
end

-- The thornbound trinket worn: its curse keeps it on, and the notice line says so.
function stages.curse()
    if not done() then return end
    cucumber_hold(0, 0, 'THRNTRNK', 1)
    if not drag(0, 22, 'the cursed trinket') then return finish('gave up: no slots') end
    return 'cursed'
end

function stages.cursed()
    if not done() then return end
    print(string.format('PLAYER: cursed, amulet %s, backpack %s, text "%s"', held(0), held(22), tostring(TEXT_inventoryError)))
    ask('shot cursed')
    return 'gold'
end

local goldBefore, goldSlot
-- Coins at the member's feet show on the ground page; dragged off it they are the party's.
local function groundSlotOf(res)
    for n = 38, 41 do if held(n) == res then return n end end
end

function stages.gold()
    if not done() then return end
    cucumber_ground(0, 'MISC07', 40)
    goldBefore = select(2, cucumber_party())
    -- The screen reads the piles again, as it does when the inventory is shown.
    Velmora_ActivateInventory()
    return 'goldShown'
end

function stages.goldShown()
    goldSlot = groundSlotOf('MISC07')
    if goldSlot == nil then return finish('gave up: no coins on the ground page') end
    if not drag(goldSlot, 22, 'the coins off the ground') then return finish('gave up: no ground slots') end
    return 'goldTaken'
end

function stages.goldTaken()
    if not done() then return end
    print(string.format('PLAYER: coins taken, party gold %d to %d, ground %s, backpack %s', goldBefore,
                        select(2, cucumber_party()), held(goldSlot), held(22)))
    ask('shot goldTaken')
    return 'ring'
end

-- The warden's ring at the member's feet: its row keeps it out of anyone's backpack but the
-- warden's, the notice says so, and the ring stays in the hand until it is laid down again.
local ringSlot
function stages.ring()
    if not done() then return end
    cucumber_ground(0, 'WARDRING', 1)
    Velmora_ActivateInventory()
    return 'ringShown'
end

function stages.ringShown()
    ringSlot = groundSlotOf('WARDRING')
    if ringSlot == nil then return finish('gave up: no ring on the ground page') end
    if not drag(ringSlot, 22, 'the ring to the backpack') then return finish('gave up: no slots') end
    return 'ringRefused'
end

function stages.ringRefused()
    if not done() then return end
    print(string.format('PLAYER: ring refused, backpack %s, ground %s, text "%s"', held(22), held(ringSlot),
                        tostring(TEXT_inventoryError)))
    ask('shot ringRefused')
    local x, y = slotPoint(ringSlot)
    ask('click %d %d the ring back on the ground', x, y)
    return 'ringDown'
end

function stages.ringDown()
    if not done() then return end
    print(string.format('PLAYER: ring laid down, backpack %s, ground %s', held(22), held(ringSlot)))
    return 'tonic'
end

-- Then a tonic for the wounded member: taken up and put back it is chosen, Use drinks it and the
-- member drinks it once the inventory is left and the world runs.
function stages.tonic()
    cucumber_give(0, 'TONIC01')
    local hitPoints, most = cucumber_wound(0, 0)
    woundedTo = cucumber_wound(0, hitPoints - most + 12)
    return 'take'
end

function stages.take()
    if not done() then return end
    local x, y = slotPoint(20)
    ask('click %d %d the tonic', x, y)
    return 'putBack'
end

function stages.putBack()
    if not done() then return end
    local x, y = slotPoint(20)
    ask('click %d %d the tonic again', x, y)
    return 'drink'
end

function stages.drink()
    if not done() then return end
    print(string.format('PLAYER: chose %s, use text "%s"', held(20),
                        Velmora_GetUseButtonText(inventorySlot or -1, inventoryUseKind())))
    local x, y = itemPoint('inventoryUse')
    ask('click %d %d the use button', x, y)
    return 'close'
end

function stages.close()
    if not done() then return end
    local x, y = itemPoint('inventoryDone')
    ask('click %d %d the done button', x, y)
    wait = 0
    return 'drunk'
end

function stages.drunk()
    if not done() then return end
    local hitPoints = cucumber_wound(0, 0)
    wait = wait + 1
    if hitPoints == woundedTo and wait < 400 then return end
    print(string.format('PLAYER: drank, hit points %d to %d, world %s, backpack %s', woundedTo, hitPoints,
                        tostring(active(worldScreen)), tostring(cucumber_pack(0))))
    ask('shot drunk')
    return 'learn'
end

-- The wakeful charm worn on a ring finger with the pointer: the bar's Rest is refused with the
-- charm's own words; taken off again, Rest rests the party.
local charmSlot
local function charmClick(name, what, nextStage)
    local x, y = itemPoint(name)
    if x == nil then return finish('gave up: no ' .. what) end
    ask('click %d %d %s', x, y, what)
    return nextStage
end

function stages.charm()
    if not done() then return end
    charmSlot = cucumber_give(0, 'VMWAKECH')
    if charmSlot == nil then return finish('gave up: no room for the charm') end
    ask('key i')
    return 'charmOpened'
end

function stages.charmOpened()
    if not done() then return end
    if not active(inventoryScreen) then return finish('gave up: no inventory for the charm') end
    if not drag(charmSlot, 3, 'the charm to a ring finger') then return finish('gave up: no ring slot') end
    return 'charmWorn'
end

function stages.charmWorn()
    if not done() then return end
    print(string.format('PLAYER: charm worn, ring %s, backpack %s', held(3), held(charmSlot)))
    return charmClick('inventoryDone', 'the done button', 'charmRest')
end

function stages.charmRest()
    if not done() then return end
    if not active(worldScreen) then return finish('gave up: the inventory never closed') end
    restFrom = ticks()
    return charmClick('actionbarRest', 'the rest button', 'charmRefused')
end

function stages.charmRefused()
    if not done() then return end
    print(string.format('PLAYER: the charm refuses rest "%s" shown %s, time %d', tostring(bottomMessage),
                        tostring(bottomMessageShown()), ticks() - restFrom))
    ask('key i')
    return 'charmOff'
end

function stages.charmOff()
    if not done() then return end
    if not active(inventoryScreen) then return finish('gave up: no inventory to take the charm off') end
    if not drag(3, charmSlot, 'the charm off') then return finish('gave up: no ring slot') end
    return 'charmTakenOff'
end

function stages.charmTakenOff()
    if not done() then return end
    print(string.format('PLAYER: charm taken off, ring %s, backpack %s', held(3), held(charmSlot)))
    return charmClick('inventoryDone', 'the done button', 'charmFreeRest')
end

function stages.charmFreeRest()
    if not done() then return end
    restFrom = ticks()
    return charmClick('actionbarRest', 'the rest button', 'charmRested')
end

function stages.charmRested()
    if not done() then return end
    print(string.format('PLAYER: rested without the charm, %d ticks', ticks() - restFrom))
    return 'ringGive'
end

-- The mage's books: after the tonic, the dart learnt from its primer with the inventory's Use and
-- memorised from the book (opened by its key) into a free slot, which the charm's rest makes
-- ready; after that rest the ring's use opens the book on its contingency, the dart stored with a
-- condition and a target and confirmed, and the creature keeps it; last the spent dart is given
-- up again.
do
    local bookWait = 0
    local function patient(limit, what)
        bookWait = bookWait + 1
        if bookWait > limit then finish('gave up: ' .. what) return false end
        return true
    end
    local function clickItem(name, what, nextStage)
        local x, y = itemPoint(name)
        if x == nil then return finish('gave up: no ' .. what) end
        ask('click %d %d %s', x, y, what)
        bookWait = 0
        return nextStage
    end
    local function clickRow(list, row, what, nextStage)
        local x, y, w, h = Velmora_GetAreaScreen(list)
        if x == nil or row == nil then return finish('gave up: no row for ' .. what) end
        local px, py = cucumber_window_point(x + math.floor(w / 2), y + math.floor((row - 0.5) * 28))
        ask('click %d %d %s', px, py, what)
        bookWait = 0
        return nextStage
    end
    local function dartRow(rows)
        for i, entry in ipairs(rows) do
            if entry.resref == 'SPWI101' then return i, entry end
        end
    end
    local function dartCopies()
        local _, entry = dartRow(spellBookMemorised())
        if entry == nil then return 0, 0 end
        return entry.memorizedCount, entry.castableCount
    end
    -- The backpack slot that holds the item.
    local function packSlot(name)
        for n = 20, 35 do
            if held(n) == name then return n end
        end
    end
    local function chooseSlot(name, what, nextStage)
        local stepStage = nextStage .. 'Again'
        local n
        stages[stepStage] = function()
            if not done() then return end
            local x, y = slotPoint(n)
            ask('click %d %d %s again', x, y, what)
            return nextStage
        end
        return function()
            if not done() then return end
            if not active(inventoryScreen) then return patient(120, 'no inventory for ' .. what) and nil end
            n = packSlot(name)
            if n == nil then return finish('gave up: no ' .. what .. ' in the backpack') end
            local x, y = slotPoint(n)
            if x == nil then return finish('gave up: no slot for ' .. what) end
            ask('click %d %d %s', x, y, what)
            return stepStage
        end
    end
    function stages.learn()
        if not done() then return end
        cucumber_give(0, 'VMDARTPR')
        -- A fourth first-level slot beside the three that generation filled.
        cucumber_wizard_slots(0, 1, 4)
        ask('key i')
        bookWait = 0
        return 'learnChoose'
    end
    stages.learnChoose = chooseSlot('VMDARTPR', 'the primer', 'learnUse')
    function stages.learnUse()
        if not done() then return end
        print(string.format('PLAYER: chose %s, use text "%s"', held(inventorySlot or -1),
                            Velmora_GetUseButtonText(inventorySlot or -1, inventoryUseKind())))
        return clickItem('inventoryUse', 'the use button', 'learnPopup')
    end
    function stages.learnPopup()
        if not done() then return end
        if Velmora_IsMenuOnStack('POPUP_INFO') == nil then return patient(200, 'no learn popup') and nil end
        print(string.format('PLAYER: learnt "%s", primer %s', popupInfoText(), packSlot('VMDARTPR') or '-'))
        return clickItem('popupInfoDone', 'the popup button', 'learnDone')
    end
    function stages.learnDone()
        if not done() then return end
        return clickItem('inventoryDone', 'the done button', 'bookKey')
    end
    function stages.bookKey()
        if not done() then return end
        if not active(worldScreen) then return patient(120, 'never back from the inventory') and nil end
        ask('key w')
        bookWait = 0
        return 'bookShown'
    end
    function stages.bookShown()
        if not done() then return end
        if not active(mageScreen) then return patient(120, 'no book from its key') and nil end
        local row = dartRow(spellBookKnown())
        print(string.format('PLAYER: the book open, menu %s, enabled %s, level %d, knows the dart %s',
                            tostring(Velmora_IsMenuOnStack('SPELLS') ~= nil), tostring(mageBookEnabled),
                            mageScreen:GetSpellLevel() + 1, tostring(row ~= nil)))
        ask('shot book')
        return clickRow('spellKnown', row, 'the dart', 'bookMemorised')
    end
    function stages.bookMemorised()
        if not done() then return end
        local copies, ready = dartCopies()
        print(string.format('PLAYER: memorised the dart, copies %d, ready %d', copies, ready))
        return clickItem('spellDone', 'the book done button', 'bookRest')
    end
    function stages.bookRest()
        if not done() then return end
        if not active(worldScreen) then return patient(120, 'the book never closed') and nil end
        return 'charm'
    end
    function stages.ringGive()
        if not done() then return end
        cucumber_give(0, 'VMHELDRG')
        ask('key i')
        bookWait = 0
        return 'ringChoose'
    end
    stages.ringChoose = chooseSlot('VMHELDRG', 'the ring', 'ringUse')
    function stages.ringUse()
        if not done() then return end
        print(string.format('PLAYER: chose %s, use text "%s"', held(inventorySlot or -1),
                            Velmora_GetUseButtonText(inventorySlot or -1, inventoryUseKind())))
        return clickItem('inventoryUse', 'the use button', 'contShown')
    end
    function stages.contShown()
        if not done() then return end
        if not active(mageScreen) or bookMode ~= 1 then return patient(300, 'the ring never opened the book') and nil end
        local copies, ready = dartCopies()
        print(string.format('PLAYER: the contingency open, stores %d, conditions %d, targets %d, dart ready %d of %d',
                            contingencyMaxSpells or -1, #(contingencyConditions or {}), #(contingencyTargets or {}), ready,
                            copies))
        ask('shot contingency')
        return clickRow('spellMemorised', (dartRow(spellBookMemorised())), 'the dart to store', 'contPicked')
    end
    function stages.contPicked()
        if not done() then return end
        local copies, ready = dartCopies()
        print(string.format('PLAYER: stored %s, dart ready %d of %d', spellPickText(1), ready, copies))
        return clickRow('spellConditions', 1, 'the first condition', 'contCondition')
    end
    function stages.contCondition()
        if not done() then return end
        return clickRow('spellTargets', 1, 'the first target', 'contTarget')
    end
    function stages.contTarget()
        if not done() then return end
        print(string.format('PLAYER: condition %s, target %s', tostring(currentContingencyCondition),
                            tostring(currentContingencyTarget)))
        ask('shot contingencyFilled')
        return clickItem('spellConfirm', 'the confirm button', 'contConfirmed')
    end
    function stages.contConfirmed()
        if not done() then return end
        local kept = cucumber_contingencies(0) or ''
        if kept == '' then return patient(200, 'no contingency kept') and nil end
        print(string.format('PLAYER: confirmed, world %s, the mage keeps %s', tostring(active(worldScreen)), kept))
        ask('key w')
        bookWait = 0
        return 'giveUp'
    end
    function stages.giveUp()
        if not done() then return end
        if not active(mageScreen) then return patient(120, 'no book the second time') and nil end
        print(string.format('PLAYER: the book lists %d contingency, "%s"', #spellBookContingencies(), spellContingencyText(1)))
        ask('shot bookContingency')
        return clickRow('spellMemorised', (dartRow(spellBookMemorised())), 'the spent dart', 'gaveUp')
    end
    function stages.gaveUp()
        if not done() then return end
        local copies = dartCopies()
        print(string.format('PLAYER: gave the dart up, copies %d', copies))
        return clickItem('spellDone', 'the book done button', 'bookClosed')
    end
    function stages.bookClosed()
        if not done() then return end
        if not active(worldScreen) then return patient(120, 'the book never closed') and nil end
        return 'shop'
    end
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
        local id = select(11, cucumber_creature('Lamplighter'))
        local sx, sy = player.figurePoint('Lamplighter')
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
    -- The screen reads the piles again, as it does when the inventory is shown.
    Velmora_ActivateInventory()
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
        -- Arrows, the cloak and a drink next (the stages at the end), then the rooms.
        cucumber_give(0, 'MANTLE01')
        shopWait = 0
        return 'arrowsWares'
    end
    function stages.shopRooms()
        if not done() then return end
        local x, y = itemPoint('storeChooser' .. storeScreen:GetPanelButtonId(7))
        if x == nil then return finish('gave up: no rooms button') end
        shopWait = 0
        ask('click %d %d rooms', x, y)
        return 'shopRoom'
    end
    -- The hall's common room: its kind's button, then Rent; the party wakes in the store.
    function stages.shopRoom()
        if not done() then return end
        step(60, 'no rooms panel')
        local x, y = itemPoint('storeRoom1')
        if not Velmora_IsMenuOnStack('STORE_ROOMS') or x == nil then return end
        shopWait = 0
        ask('click %d %d the common room', x, y)
        return 'shopRent'
    end
    function stages.shopRent()
        if not done() then return end
        step(60, 'no room chosen')
        if storeScreen:GetRoomType() ~= 1 then return end
        print(string.format('PLAYER: the room chosen for %d gold: %s', storeScreen:GetRoomCost(), store.roomText or ''))
        goldBefore = select(2, cucumber_party())
        shopWait = 0
        ask('click %d %d rent', itemPoint('storeRent'))
        return 'shopRested'
    end
    function stages.shopRested()
        if not done() then return end
        step(300, 'never woke in the store')
        if Velmora_IsMenuOnStack('POPUP_INFO') then return finish('gave up: the rest refused: ' .. popupInfoText()) end
        if storeScreen:GetRoomType() ~= 0 or not active(storeScreen) or not Velmora_IsMenuOnStack('STORE_ROOMS') then return end
        print(string.format('PLAYER: rented, party gold %d to %d: %s', goldBefore, select(2, cucumber_party()),
                            store.roomText or ''))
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
shopStages('barSpellList')

-- The action bar under the world, its one button of the bar showing the weapons, the spells and
-- the left-hand panel in turn: first its weapon buttons switch the member between the sword and
-- the bow (before the bow leaves its slot); after the store, with the spark bolt memorised (the
-- fighter has no book of its own, the harness puts it there), the spells open the context bar with
-- the bolt and a click on the bolt starts its targeting; the left-hand panel's buttons open the
-- inventory and, last, the journal.
do
    local barWait = 0
    local function waited(limit, what)
        barWait = barWait + 1
        if barWait > limit then finish('gave up: ' .. what) return true end
        return false
    end
    local function press(name, what, nextStage)
        if not clickBar(name, what) then return finish('gave up: no ' .. what) end
        barWait = 0
        return nextStage
    end
    -- The bar's button pressed until the bar shows the state, then the stage.
    local function showing(state, nextStage)
        local pressed = 0
        return function()
            if not done() then return end
            if cucumber_action_bar(0) == state then return nextStage end
            pressed = pressed + 1
            if pressed > 4 then return finish('gave up: the bar never showed ' .. state) end
            clickBar('actionbarShow', 'the bar button')
        end
    end
    stages.bar = showing(115, 'barWeapons')
    function stages.barWeapons()
        if not done() then return end
        local state, _, _, weapon, kinds = cucumber_action_bar(0)
        if state ~= 115 then waited(120, 'no weapon bar') return end
        print(string.format('PLAYER: the bar in %d, kinds %s, weapon %s, tooltips "%s" "%s", label %s', state, kinds, weapon,
                            actionBarTooltip[0] or '', actionBarTooltip[1] or '', actionBarModeLabel()))
        ask('shot bar')
        return press('actionbarButton2', 'bow button', 'barBow')
    end
    function stages.barBow()
        if not done() then return end
        local _, _, _, weapon = cucumber_action_bar(0)
        -- The bow shoots from the quiver: the arrows' slot is the selected weapon slot.
        if weapon ~= 'SHAFT01' then waited(60, 'the bow never taken, weapon ' .. weapon) return end
        print('PLAYER: the bow button, weapon ' .. weapon)
        return press('actionbarButton1', 'sword button', 'barSword')
    end
    function stages.barSword()
        if not done() then return end
        local _, _, _, weapon = cucumber_action_bar(0)
        if weapon ~= 'EDGE01' then waited(60, 'the sword never taken, weapon ' .. weapon) return end
        print('PLAYER: the sword button, weapon ' .. weapon)
        return 'pause'
    end
    function stages.barSpellList()
        if not done() then return end
        cucumber_memorize(0, 'VMBOLT', 1, 0)
        return 'barToSpells'
    end
    stages.barToSpells = showing(116, 'barSpells')
    function stages.barSpells()
        if not done() then return end
        local state, _, _, _, kinds = cucumber_action_bar(0)
        if (state ~= 116 or not Velmora_IsMenuOnStack('WORLD_CONTEXT_BAR')) then waited(60, 'no context bar') return end
        -- The bolt's button among the spells memorised (generation's own come first).
        local bolt = 0
        for record in string.gmatch(cucumber_buttons(0, 2) or '', '%S+') do
            bolt = bolt + 1
            if record:find('^VMBOLT:') then break end
        end
        print(string.format('PLAYER: the context bar open %s, state %d, kinds %s, the bolt "%s", label %s',
                            tostring(Velmora_IsMenuOnStack('WORLD_CONTEXT_BAR') ~= nil), state, kinds,
                            actionBarTooltip[bolt - 1] or '', actionBarModeLabel()))
        ask('shot spells')
        return press('actionbarButton' .. bolt, 'bolt button', 'barBolt')
    end
    function stages.barBolt()
        if not done() then return end
        local _, gameState, mode = cucumber_action_bar(0)
        if gameState ~= 2 then waited(60, 'the bolt never targeted') return end
        print(string.format('PLAYER: the bolt targets, game state %d, mode %d', gameState, mode))
        return 'barToPanels'
    end
    stages.barToPanels = showing(120, 'barPanels')
    function stages.barPanels()
        if not done() then return end
        local state, _, _, _, kinds = cucumber_action_bar(0)
        if state ~= 120 then waited(60, 'no panel buttons') return end
        print(string.format('PLAYER: the panels, state %d, kinds %s, context bar %s, last label "%s", label %s', state, kinds,
                            tostring(Velmora_IsMenuOnStack('WORLD_CONTEXT_BAR') ~= nil), actionBarLabel(7), actionBarModeLabel()))
        return press('actionbarButton8', 'items button', 'barInventory')
    end
    function stages.barInventory()
        if not done() then return end
        if not active(inventoryScreen) then waited(120, 'no inventory from the bar') return end
        print('PLAYER: the bar opened the inventory ' .. tostring(active(inventoryScreen)))
        return press('inventoryDone', 'inventory done', 'barBack')
    end
    function stages.barBack()
        if not done() then return end
        if not active(worldScreen) then waited(120, 'never back from the inventory') return end
        return 'barToJournal'
    end
    stages.barToJournal = showing(120, 'barJournalPanels')
    function stages.barJournalPanels()
        if not done() then return end
        return press('actionbarButton6', 'journal button', 'barJournal')
    end
    function stages.barJournal()
        if not done() then return end
        if not active(journalScreen) then waited(120, 'no journal from the bar') return end
        print('PLAYER: the bar opened the journal ' .. tostring(active(journalScreen)))
        return 'ledger'
    end
    -- Round the rows once more to the spells, after the bolt, the panels and the journal: the row
    -- is the spells', the context bar over it, and the bolt's slot waits for a target (no slot of
    -- it opens a side screen); a right click beside the member gives the targeting up.
    stages.barAgain = showing(116, 'barAgainSpells')
    function stages.barAgainSpells()
        if not done() then return end
        local state, _, _, _, kinds = cucumber_action_bar(0)
        if state ~= 116 then waited(60, 'the spells never came back') return end
        local bolt = 0
        for record in string.gmatch(cucumber_buttons(0, 2) or '', '%S+') do
            bolt = bolt + 1
            if record:find('^VMBOLT:') then break end
        end
        print(string.format('PLAYER: the spells again, kinds %s, the bolt "%s", label %s, context bar %s', kinds,
                            actionBarTooltip[bolt - 1] or '', actionBarModeLabel(), tostring(actionBarShowsSpells())))
        ask('shot spellsagain')
        return press('actionbarButton' .. bolt, 'bolt button', 'barAgainTargets')
    end
    function stages.barAgainTargets()
        if not done() then return end
        local state, gameState = cucumber_action_bar(0)
        if gameState ~= 2 then waited(60, 'the bolt never targeted again') return end
        print(string.format('PLAYER: the bolt targets again, bar %d, world %s', state, tostring(active(worldScreen))))
        local x, y = cucumber_member(0)
        local sx, sy = cucumber_screen_point(x + 40, y)
        if sx == nil then return finish('gave up: the member outside the view') end
        ask('rightdrag %d %d %d %d the targeting given up', sx, sy, sx, sy)
        return 'barAgainNormal'
    end
    function stages.barAgainNormal()
        if not done() then return end
        if select(2, cucumber_action_bar(0)) ~= 0 then waited(60, 'the targeting never ended') return end
        return 'ledgerTalk'
    end
end

-- In the lamplighter's store after the tonic: arrows bought, a cloak sold and a drink. Last the
-- hall's people with the pointer: the warden's shelter reply and the ledger clerk's second reply,
-- which marks her entry done; the warden's shrine, whose cure mends the wounded member; and the
-- satchel opened from the inventory, an arrow put into it and taken out again.
do
    local waited = 0
    local function patient(limit, what)
        waited = waited + 1
        if waited > limit then finish('gave up: ' .. what) end
    end
    -- A stage that waits until ready() holds, then runs act(), which answers the next stage.
    local function when(limit, what, ready, act)
        return function()
            if not done() then return end
            if not ready() then return patient(limit, what) end
            waited = 0
            return act()
        end
    end
    -- A menu item clicked by its name, as the charm's stages do.
    local press = charmClick
    -- A creature clicked once the pointer rests on it.
    local function talkTo(name, what, nextStage)
        return function()
            if not done() then return end
            patient(60, what .. ' never under the pointer')
            local x, y = cucumber_creature(name)
            if x == nil then return finish('gave up: no ' .. what) end
            local id = select(11, cucumber_creature(name))
            local sx, sy = player.figurePoint(name)
            if sx == nil then return finish('gave up: ' .. what .. ' outside the view') end
            if waited > 1 and cucumber_hover() == id then
                waited = 0
                ask('click %d %d %s', sx, sy, what)
                return nextStage
            end
            ask('rest %d %d %s', sx, sy, what)
        end
    end
    local function conversing(dialogue, reply)
        local shown, current = cucumber_conversation()
        return shown and current == dialogue and dialogReplyText(reply) ~= ''
    end
    -- The row of a store list that shows the item, and its window point.
    local function rowOf(list, entries, res)
        for row, entry in ipairs(entries or {}) do
            if entry.item and entry.item.res == res then
                local x, y = Velmora_GetAreaScreen(list)
                local px, py = cucumber_window_point(x + 60, y + (row - 1) * 28 + 14)
                return row, px, py
            end
        end
    end
    local function pressRow(list, entries, res, what, nextStage)
        local row, x, y = rowOf(list, entries, res)
        if row == nil then return finish('gave up: no ' .. what .. ' in ' .. list) end
        ask('click %d %d %s', x, y, what)
        return nextStage
    end
    local function packCount(res)
        local places, n = {cucumber_pack(0)}, 0
        for i = 1, #places, 2 do
            if places[i] == res then n = n + math.max(1, places[i + 1]) end
        end
        return n
    end
    local function journalKind(reference)
        local entries = {cucumber_journal()}
        for i = 2, #entries, 2 do
            if entries[i] == reference then return entries[i + 1] end
        end
        return -1
    end
    local function gold() return select(2, cucumber_party()) end
    local function holds(entries, res) return rowOf('storeWares', entries, res) ~= nil end
    local goldBefore, woundedTo = 0, 0

    function stages.ledger()
        if not done() then return end
        return press('journalClose', 'the journal close button', 'ledgerWorld')
    end
    -- The bolt's targeting, still on from the bar, is given up with a right click beside the member.
    stages.ledgerWorld = when(120, 'the journal never closed', function() return active(worldScreen) end, function()
        local x, y = cucumber_member(0)
        local sx, sy = cucumber_screen_point(x + 40, y)
        if sx == nil then return finish('gave up: the member outside the view') end
        ask('rightdrag %d %d %d %d the targeting given up', sx, sy, sx, sy)
        return 'ledgerNormal'
    end)
    stages.ledgerNormal = when(60, 'the targeting never ended', function() return select(2, cucumber_action_bar(0)) == 0 end,
                               function() return 'barAgain' end)
    stages.ledgerTalk = talkTo('Hessa', 'the warden', 'ledgerShown')
    stages.ledgerShown = when(900, 'no conversation with the warden', function()
        return conversing('VMWARD1', 1) end,
                              function() return press('dialogReply1', 'shelter', 'ledgerShelter') end)
    stages.ledgerShelter = when(400, 'the shelter reply did nothing', dialogContinueShown, function()
        print(string.format('PLAYER: shelter asked, entry 510 kind %d', journalKind(510)))
        return press('dialogContinue', 'go on', 'ledgerClerk')
    end)
    stages.ledgerClerk = when(400, 'the clerk never took over', function() return conversing('VMWARD2', 2) end, function()
        print('PLAYER: the clerk\'s second reply ' .. dialogReplyText(2))
        return press('dialogReply2', 'the second reply', 'ledgerDone')
    end)
    stages.ledgerDone = when(400, 'the clerk never marked the entry done', function()
        return not cucumber_conversation() and journalKind(510) == 2
    end, function()
        print(string.format('PLAYER: the clerk done, entry 510 kind %d', journalKind(510)))
        return 'shrine'
    end)

    stages.arrowsWares = when(60, 'no wares', function()
        return Velmora_IsMenuOnStack('STORE_BUYSELL') ~= nil and rowOf('storeWares', store.storeItems, 'SHAFT01') ~= nil
    end, function() return pressRow('storeWares', store.storeItems, 'SHAFT01', 'the arrows', 'arrowsMarked') end)
    stages.arrowsMarked = when(60, 'the arrows never marked', function() return storeScreen:GetStoreCost() > 0 end, function()
        goldBefore = gold()
        print(string.format('PLAYER: the arrows marked for %d gold, %d in the pack', storeScreen:GetStoreCost(),
                            packCount('SHAFT01')))
        return press('storeBuy', 'buy', 'arrowsBought')
    end)
    stages.arrowsBought = when(60, 'the arrows never bought', function() return storeScreen:GetStoreCost() == 0 end, function()
        print(string.format('PLAYER: arrows bought, party gold %d to %d, %d in the pack', goldBefore, gold(),
                            packCount('SHAFT01')))
        return pressRow('storeGoods', store.groupItems, 'MANTLE01', 'the cloak', 'cloakMarked')
    end)
    stages.cloakMarked = when(60, 'the cloak never marked', function() return storeScreen:GetGroupCost() > 0 end, function()
        goldBefore = gold()
        print(string.format('PLAYER: the cloak offered for %d gold', storeScreen:GetGroupCost()))
        return press('storeSell', 'sell', 'cloakSold')
    end)
    stages.cloakSold = when(60, 'the cloak never sold', function() return storeScreen:GetGroupCost() == 0 end, function()
        print(string.format('PLAYER: the cloak sold, party gold %d to %d, cloaks in the pack %d', goldBefore, gold(),
                            packCount('MANTLE01')))
        return press('storeChooser' .. storeScreen:GetPanelButtonId(8), 'the drinks', 'drinkMenu')
    end)
    stages.drinkMenu = when(60, 'no drinks panel', function()
        return Velmora_IsMenuOnStack('STORE_DRINKS') ~= nil and store.drinks ~= nil and #store.drinks > 0
    end, function()
        goldBefore = gold()
        local x, y = Velmora_GetAreaScreen('storeDrinks')
        ask('click %d %d the first drink', cucumber_window_point(x + 60, y + 14))
        return 'drinkChosen'
    end)
    -- A click on the row chooses the drink and orders nothing; each press of Buy orders it once.
    stages.drinkChosen = when(60, 'the drink never chosen', function() return storeDrinkChosen == 1 end, function()
        if gold() ~= goldBefore then return finish('gave up: the row click ordered the drink') end
        return press('storeBuyDrink', 'the drink\'s buy button', 'drinkDrunk')
    end)
    stages.drinkDrunk = when(60, 'the drink never served', function() return gold() ~= goldBefore end, function()
        print(string.format('PLAYER: a drink, party gold %d to %d', goldBefore, gold()))
        return 'shopRooms'
    end)

    function stages.satchel()
        if not done() then return end
        if packCount('SATCHL01') == 0 then cucumber_give(0, 'SATCHL01') end
        ask('key i')
        return 'satchelChoose'
    end
    local satchelSlot
    stages.satchelChoose = when(120, 'no inventory for the satchel', function() return active(inventoryScreen) end, function()
        for n = 20, 35 do
            if held(n) == 'SATCHL01' then satchelSlot = n end
        end
        if satchelSlot == nil then return finish('gave up: no satchel in the backpack') end
        local x, y = slotPoint(satchelSlot)
        ask('click %d %d the satchel', x, y)
        return 'satchelChosen'
    end)
    function stages.satchelChosen()
        if not done() then return end
        local x, y = slotPoint(satchelSlot)
        ask('click %d %d the satchel again', x, y)
        return 'satchelUse'
    end
    function stages.satchelUse()
        if not done() then return end
        print(string.format('PLAYER: chose %s, use text "%s"', held(satchelSlot),
                            Velmora_GetUseButtonText(inventorySlot or -1, inventoryUseKind())))
        return press('inventoryUse', 'the use button', 'satchelOpen')
    end
    stages.satchelOpen = when(120, 'the satchel never opened', function()
        return active(storeScreen) and storeScreen:IsContainer() and Velmora_IsMenuOnStack('STORE_BUYSELL') ~= nil and
                   rowOf('storeGoods', store.groupItems, 'SHAFT01') ~= nil
    end, function()
        print(string.format('PLAYER: the satchel open, arrows inside %s, icon %s', tostring(holds(store.storeItems, 'SHAFT01')),
                            tostring(store.icon)))
        return pressRow('storeGoods', store.groupItems, 'SHAFT01', 'the arrows', 'satchelMarked')
    end)
    stages.satchelMarked = when(60, 'the arrows never marked for the satchel', function()
        local row = rowOf('storeGoods', store.groupItems, 'SHAFT01')
        return row ~= nil and store.groupItems[row].highlight == 1
    end, function() return press('storeSell', 'put in', 'satchelIn') end)
    stages.satchelIn = when(60, 'the arrows never went in', function()
        return rowOf('storeWares', store.storeItems, 'SHAFT01') ~= nil
    end, function()
        print(string.format('PLAYER: the arrows in the satchel %s, %d left in the pack', tostring(holds(store.storeItems, 'SHAFT01')),
                            packCount('SHAFT01')))
        ask('shot satchelIn')
        return pressRow('storeWares', store.storeItems, 'SHAFT01', 'the arrows inside', 'satchelOutMarked')
    end)
    stages.satchelOutMarked = when(60, 'the arrows inside never marked', function() return storeScreen:IsBuyItemButtonClickable() end,
                                   function() return press('storeBuy', 'take out', 'satchelOut') end)
    stages.satchelOut = when(60, 'the arrows never came out', function()
        return rowOf('storeWares', store.storeItems, 'SHAFT01') == nil
    end, function()
        print(string.format('PLAYER: the arrows out again, inside %s, %d in the pack', tostring(holds(store.storeItems, 'SHAFT01')),
                            packCount('SHAFT01')))
        return press('storeDone', 'done', 'satchelBack')
    end)
    stages.satchelBack = when(120, 'never back in the inventory', function() return active(inventoryScreen) end,
                              function() return press('inventoryDone', 'the done button', 'satchelLeft') end)
    stages.satchelLeft = when(120, 'the inventory never closed', function() return active(worldScreen) end,
                              function() return 'sefaTalk' end)

    -- Last before the save, Sefa joins: a click on her opens her conversation, her first reply takes
    -- her into the party, and the portrait column shows her beside the member, her name the tooltip
    -- of her portrait.
    local joinFrom, joinMs
    local talkToSefa = talkTo('Sefa', 'Sefa', 'sefaReply')
    function stages.sefaTalk()
        joinFrom, joinMs = joinFrom or player.frames(), joinMs or Velmora_GetClockTicks()
        return talkToSefa()
    end
    stages.sefaReply = when(900, 'no conversation with Sefa', function() return conversing('VMSEFA', 1) end, function()
        print('PLAYER: Sefa\'s first reply ' .. dialogReplyText(1))
        return press('dialogReply1', 'her first reply', 'sefaJoined')
    end)
    stages.sefaJoined = when(300, 'Sefa never joined', function()
        return cucumber_party() == 2 and not cucumber_conversation() and itemPoint('worldPortrait1') ~= nil
    end, function()
        ask('rest %d %d her portrait', itemPoint('worldPortrait1'))
        return 'sefaPortrait'
    end)
    local portraitRests = 1
    function stages.sefaPortrait()
        if not done() then return end
        local tip = cucumber_tooltip()
        if tip ~= nil and tip ~= '' then
            print(string.format('PLAYER: Sefa joined, the party %d strong, the second portrait\'s tip %s', cucumber_party(),
                                (tip:gsub('\n', ' / '))))
            print(string.format('PLAYER: the join took %d frames, %d ms', player.frames() - joinFrom,
                                Velmora_GetClockTicks() - joinMs))
            ask('shot joined')
            return 'mendWound'
        end
        portraitRests = portraitRests + 1
        if portraitRests > 8 then return finish('gave up: the second portrait showed no tip') end
        ask('rest %d %d her portrait', itemPoint('worldPortrait1'))
    end

    -- Sefa, a cleric, tends the wounded on a rest: hurt more than the rest's own ten hit points
    -- heal, she lies down with the party by the rest button, and her mending is cast on her before
    -- the rest heals her; the message box tells of both healings.
    local mendFrom, mendBox, mendMost, mendFrames, mendMs
    function stages.mendWound()
        if not done() then return end
        mendFrames, mendMs = player.frames(), Velmora_GetClockTicks()
        mendFrom, mendMost = cucumber_wound(1, 12)
        mendBox = #dialogMessages
        return press('actionbarRest', 'the rest button', 'mendRested')
    end
    -- The message box's healing lines since the rest began.
    local function healings()
        local lines = {}
        for i = mendBox + 1, #dialogMessages do
            local text = dialogPlainText(dialogMessages[i].text)
            if text:find(Velmora_FetchString(28895), 1, true) then lines[#lines + 1] = text end
        end
        return lines
    end
    -- The world back and both healings told: the mending's, then the rest's.
    stages.mendRested = when(600, 'the party never rested for the mending', function()
        return active(worldScreen) and cucumber_wound(1, 0) > mendFrom and #healings() >= 2
    end, function()
        local lines = healings()
        print(string.format('PLAYER: mended on the rest, hit points %d of %d to %d, the box "%s"', mendFrom, mendMost,
                            cucumber_wound(1, 0), table.concat(lines, '" "')))
        ask('shot mended')
        print(string.format('PLAYER: the mending took %d frames, %d ms', player.frames() - mendFrames,
                            Velmora_GetClockTicks() - mendMs))
        return press('worldPortrait1', 'her portrait', 'mendBookKey')
    end)
    -- Her book after the rest: her portrait selects her, the priest book's key opens it, and its
    -- memorised row of the mending shows every copy ready again.
    function stages.mendBookKey()
        if not done() then return end
        ask('key p')
        return 'mendBook'
    end
    local function mendRow()
        for i, entry in ipairs(spellBookMemorised()) do
            if Velmora_FetchString(entry.name) == Velmora_FetchString(4120) then return i, entry end
        end
    end
    stages.mendBook = when(200, 'her book never showed the mending', function()
        return (active(priestScreen) or active(mageScreen)) and Velmora_IsMenuOnStack('SPELLS') ~= nil and mendRow() ~= nil
    end, function()
        local row, entry = mendRow()
        print(string.format('PLAYER: her book after the rest, "%s", ready %d of %d', spellMemorisedText(row),
                            entry.castableCount, entry.memorizedCount))
        ask('shot mendBook')
        return press('spellDone', 'the book done button', 'mendBookClosed')
    end)
    stages.mendBookClosed = when(200, 'her book never closed', function() return active(worldScreen) end,
                                 function() return 'keepSave' end)

    function stages.shrine()
        woundedTo = cucumber_wound(0, 6)
        return 'shrineTalk'
    end
    stages.shrineTalk = talkTo('Hessa', 'the warden', 'shrineReply')
    -- The reply whose text holds the words, clicked once it shows; the panel's more button pages
    -- through a list longer than four.
    local function replyWith(dialogue, words, who, nextStage)
        return function()
            if not done() then return end
            if not conversing(dialogue, 1) then return patient(900, 'no conversation with ' .. who) end
            for i = 1, 4 do
                if string.find(dialogReplyText(i), words, 1, true) then
                    waited = 0
                    print('PLAYER: ' .. who .. '\'s reply ' .. dialogReplyText(i))
                    return press('dialogReply' .. i, 'the ' .. words .. ' reply', nextStage)
                end
            end
            patient(300, 'no ' .. words .. ' reply')
            if waited % 20 == 1 then press('dialogMoreReplies', 'the more button') end
        end
    end
    stages.shrineReply = replyWith('VMWARD1', 'shrine', 'the warden', 'shrineOpen')
    stages.shrineOpen = when(300, 'the shrine never opened', function()
        return active(storeScreen) and Velmora_IsMenuOnStack('STORE_HEALING') ~= nil and store.healingSpells ~= nil and
                   #store.healingSpells > 0
    end, function()
        print(string.format('PLAYER: the shrine "%s" open on its cures, chooser "%s" "%s", cures "%s" "%s", icon %s',
                            Velmora_FetchString(storeScreen:GetStoreName()), storePanelLabel(0), storePanelLabel(1),
                            store.healingSpells[1].label or '', (store.healingSpells[2] or {}).label or '', tostring(store.icon)))
        ask('shot shrine')
        local x, y = Velmora_GetAreaScreen('storeCures')
        ask('click %d %d the mending', cucumber_window_point(x + 60, y + 14))
        return 'shrineMarked'
    end)
    stages.shrineMarked = when(60, 'the mending never marked', function() return storeScreen:GetSpellCost() > 0 end, function()
        goldBefore = gold()
        return press('storeCure', 'cure', 'shrineCured')
    end)
    stages.shrineCured = when(300, 'the mending never mended', function() return cucumber_wound(0, 0) > woundedTo end, function()
        print(string.format('PLAYER: mended, hit points %d to %d, party gold %d to %d', woundedTo, cucumber_wound(0, 0),
                            goldBefore, gold()))
        return press('storeDone', 'done', 'shrineLeft')
    end)
    stages.shrineLeft = when(120, 'the shrine never closed', function() return active(worldScreen) end,
                             function() return 'satchel' end)

    -- Saved with the quick-save key and loaded back with the quick-load key: the loaded game keeps
    -- what the party did (the clerk's done mark, the arrows and the bow in the pack, the gold) and
    -- its clock is back at the save.
    local kept, savedAt, loadAt, endFrom, endClock
    local function keeping()
        return string.format('entry 510 kind %d, arrows %d, bow %d, gold %d, party %d', journalKind(510), packCount('SHAFT01'),
                             packCount('BOW01'), gold(), (cucumber_party()))
    end
    -- Back from the screens, the player clicks the member's portrait first: the world then takes
    -- the keys whatever held them before.
    function stages.keepSave()
        if not done() then return end
        endFrom, endClock = player.frames(), Velmora_GetClockTicks()
        return press('worldPortrait0', 'the portrait', 'keepKey')
    end
    function stages.keepKey()
        if not done() then return end
        kept = keeping()
        ask('key q')
        return 'keepSaved'
    end
    local function savedLine()
        local words = cucumber_overhead()
        if words ~= nil and words:find(Velmora_FetchString(3200), 1, true) then return true end
        local last = dialogMessages[#dialogMessages]
        return last ~= nil and last.text:find(Velmora_FetchString(3200), 1, true) ~= nil
    end
    -- The save's line floats over the member a moment, unless a newer one (a wound's) takes its
    -- place; a key the world did not take is pressed again, as a player would. The load that
    -- follows is what shows the save was made.
    local saveKeys = 1
    function stages.keepSaved()
        if not done() then return end
        waited = waited + 1
        if savedLine() or (waited > 60 and saveKeys == 3) then
            waited = 0
            print('PLAYER: quick saved, ' .. kept)
            savedAt = timer:GetCurrentTime()
            return 'slingLaid'
        end
        if waited > 60 then
            waited, saveKeys = 0, saveKeys + 1
            ask('key q')
        end
    end
    -- Between the save and the load, which puts all back: a sling and its bullets laid at the
    -- member's feet are dragged from the inventory's ground page onto a free quick weapon slot and
    -- into the quiver; the action bar's button of that slot takes the sling up, and a click on the
    -- warden, made hostile, shoots a bullet at her: the shot flies and the quiver holds one less.
    local slingSlot, bulletSlot, bulletsBefore, slingFrames, slingMs
    local slingTarget = 'Hessa'
    local function firstFree(from, to)
        for n = from, to do
            if held(n) == '-' then return n end
        end
    end
    local function onGround(name)
        for n = 38, 41 do
            if held(n) == name then return n end
        end
    end
    local function bullets() return select(3, cucumber_held_item(0, 'BULLET01')) or 0 end
    function stages.slingLaid()
        if not done() then return end
        slingFrames, slingMs = player.frames(), Velmora_GetClockTicks()
        if cucumber_ground(0, 'SLING01', 1) == nil or cucumber_ground(0, 'BULLET01', 20) == nil then
            return finish('gave up: no ground pile for the sling')
        end
        ask('key i')
        return 'slingDrag'
    end
    stages.slingDrag = when(120, 'no inventory for the sling', function()
        return active(inventoryScreen) and onGround('SLING01') ~= nil
    end, function()
        slingSlot = firstFree(11, 13)
        if slingSlot == nil then return finish('gave up: no free quick weapon slot') end
        if not drag(onGround('SLING01'), slingSlot, 'the sling to a quick weapon slot') then return finish('gave up: no slots') end
        return 'slingBullets'
    end)
    stages.slingBullets = when(120, 'the sling never on its slot', function()
        return held(slingSlot) == 'SLING01' and onGround('BULLET01') ~= nil
    end, function()
        bulletSlot = firstFree(14, 16)
        if bulletSlot == nil then return finish('gave up: no free quiver slot') end
        if not drag(onGround('BULLET01'), bulletSlot, 'the bullets to the quiver') then return finish('gave up: no slots') end
        return 'slingStowed'
    end)
    stages.slingStowed = when(120, 'the bullets never in the quiver', function() return held(bulletSlot) == 'BULLET01' end,
                              function()
        bulletsBefore = bullets()
        print(string.format('PLAYER: the sling on quick weapon slot %d, %d bullets in quiver slot %d', slingSlot - 9,
                            bulletsBefore, bulletSlot - 13))
        return press('inventoryDone', 'the done button', 'slingBar')
    end)
    local barPresses = 0
    function stages.slingBar()
        if not done() then return end
        if not active(worldScreen) then return patient(120, 'the inventory never closed for the sling') end
        local state, _, _, weapon = cucumber_action_bar(0)
        if weapon == 'BULLET01' then
            waited = 0
            print(string.format('PLAYER: the sling button %d, weapon %s, its buttons %s', slingSlot - 9, weapon,
                                cucumber_buttons(0, 0, slingSlot)))
            ask('shot sling')
            cucumber_set_allegiance(slingTarget, 255)
            return 'slingAim'
        end
        barPresses = barPresses + 1
        if barPresses > 8 then return finish('gave up: the sling never taken, weapon ' .. tostring(weapon)) end
        press(state == 115 and 'actionbarButton' .. (slingSlot - 9) or 'actionbarShow', 'the bar', 'slingBar')
    end
    stages.slingAim = talkTo(slingTarget, 'the warden', 'slingShot')
    function stages.slingShot()
        if not done() then return end
        local shot
        for _, p in ipairs(cucumber_projectiles()) do
            if p[1] == 'VMARROWB' then shot = p end
        end
        if shot == nil or bullets() >= bulletsBefore then return patient(600, 'no bullet flew') end
        waited = 0
        print(string.format('PLAYER: a bullet flies, %d bullets to %d', bulletsBefore, bullets()))
        print(string.format('PLAYER: the sling took %d frames, %d ms', player.frames() - slingFrames,
                            Velmora_GetClockTicks() - slingMs))
        ask('shot slingShot')
        cucumber_set_allegiance(slingTarget, 128)
        return 'keepLoad'
    end

    -- The load is told by the clock going back, so the clock runs on past the save first.
    stages.keepLoad = when(120, 'the clock stood still after the save', function() return timer:GetCurrentTime() > savedAt end,
                           function()
        loadAt = timer:GetCurrentTime()
        ask('key l')
        return 'keepLoaded'
    end)
    local loadKeys = 1
    function stages.keepLoaded()
        if not done() then return end
        waited = waited + 1
        if active(worldScreen) and cucumber_member(0) ~= nil and timer:GetCurrentTime() < loadAt then
            waited = 0
            print(string.format('PLAYER: quick loaded, %s, clock back true', keeping()))
            return 'endTalk'
        end
        -- Pressed again when the world did not take the key.
        if waited % 200 == 0 and loadKeys < 3 then
            loadKeys = loadKeys + 1
            loadAt = timer:GetCurrentTime()
            ask('key l')
        end
        if waited > 600 then
            local permitted, _, refusal = cucumber_save_refusal(true)
            return finish(string.format('gave up: the quick load never came back (saving permitted %s: "%s", interface %s)',
                                        tostring(permitted), tostring(refusal), tostring(cucumber_interface())))
        end
    end

    -- The tale's end: the clerk's farewell reply opens the epilogue; its Done ends the game, whose
    -- finale and credits movies the player skips with Escape; the credits' text follows and its
    -- Done brings the start menu back.
    stages.endTalk = talkTo('Hessa', 'the warden', 'endWarden')
    stages.endWarden = when(900, 'no conversation with the warden for the end', function() return conversing('VMWARD1', 1) end,
                            function() return press('dialogReply1', 'shelter', 'endShelter') end)
    stages.endShelter = when(400, 'the shelter reply did nothing', dialogContinueShown,
                             function() return press('dialogContinue', 'go on', 'endClerk') end)
    stages.endClerk = replyWith('VMWARD2', 'Farewell', 'the clerk', 'endEpilogue')
    stages.endEpilogue = when(400, 'no epilogue', function()
        return active(chapterScreen) and Velmora_IsMenuOnStack('EPILOGUE') ~= nil
    end, function()
        print(string.format('PLAYER: the epilogue "%s" picture %s', tostring(text_CHAPTERSCROLL), tostring(epilogueImage)))
        ask('shot epilogue')
        return press('epilogueDone', 'the epilogue done button', 'endMovies')
    end)
    local skipped = {}
    function stages.endMovies()
        if not done() then return end
        if active(projector) then
            local movie = Velmora_GetCurrentMovie()
            if movie ~= nil and not skipped[movie] then
                skipped[movie] = true
                print('PLAYER: the end skipped ' .. movie)
                ask('key Escape')
            end
            return
        end
        if active(chapterScreen) and Velmora_IsMenuOnStack('EPILOGUE') ~= nil then
            waited = 0
            print(string.format('PLAYER: the credits "%s"', (tostring(text_CHAPTERSCROLL):gsub('\n', ' / '))))
            ask('shot credits')
            return press('epilogueDone', 'the credits done button', 'endStart')
        end
        patient(900, 'the game never ended')
    end
    stages.endStart = when(300, 'the start menu never came back', function()
        return active(startEngine) and Velmora_IsMenuOnStack('START') ~= nil
    end, function()
        print(string.format('PLAYER: back at the start menu, area %s', tostring((cucumber_area()))))
        print(string.format('PLAYER: the save, the load and the end took %d frames, %d ms', player.frames() - endFrom,
                            Velmora_GetClockTicks() - endClock))
        ask('shot startAgain')
        return 'end'
    end)
end

function stages.finish()
    if not done() then return end
    finish('done')
end
stages['end'] = stages.finish

player.run(20000)
