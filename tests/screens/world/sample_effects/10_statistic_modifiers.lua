-- The statistic modifiers in play: the first member buys the ring of the fair wind, the tome of
-- the iron back and the lucky coin at the lamplighter's store; the ring put on raises luck by one
-- and moving silently (statistic 27) by 15, and taken off they are back; the tome read from the
-- inventory raises the stored strength by one and is spent; the coin spent brings the party 25 gold.
return function(fx)
    local member = 0
    local luck, silent, strength, gold
    local function settle(what, check)
        return fx.step(what, function(ctx)
            if ctx.wait < 15 then return end
            check(ctx)
            return true
        end)
    end
    return fx.steps(
        fx.openStore(),
        fx.call('the wares', function(ctx)
            local names = {}
            for _, entry in ipairs(store.storeItems or {}) do names[#names + 1] = entry.item and entry.item.res or '?' end
            ctx.note('wares %s, gold %d', table.concat(names, ','), fx.gold())
        end),
        fx.buy('VMLUCKRG'),
        fx.buy('VMTOME1'),
        fx.buy('VMCOIN1'),
        fx.leaveStore(),
        fx.call('before the ring', function(ctx)
            luck, silent = fx.stat(member, 32), fx.stat(member, 27)
            ctx.note('luck %d, moving silently %d', luck, silent)
        end),
        fx.openInventory(member),
        fx.equip('VMLUCKRG', 3),
        fx.closeInventory(),
        settle('the ring worn', function(ctx)
            ctx.note('with the ring: luck %d, moving silently %d', fx.stat(member, 32), fx.stat(member, 27))
            fx.expect('luck with the ring', fx.stat(member, 32), luck + 1)
            fx.expect('moving silently with the ring', fx.stat(member, 27), silent + 15)
        end),
        fx.openInventory(member),
        fx.unequip(3),
        fx.closeInventory(),
        settle('the ring off', function(ctx)
            fx.expect('luck without the ring', fx.stat(member, 32), luck)
            fx.expect('moving silently without the ring', fx.stat(member, 27), silent)
        end),
        fx.openInventory(member),
        fx.call('before the tome', function() strength = fx.stored(member, 36) end),
        fx.use('VMTOME1'),
        settle('the tome read', function(ctx)
            ctx.note('strength %d to %d', strength, fx.stored(member, 36))
            fx.expect('stored strength after the tome', fx.stored(member, 36), strength + 1)
            fx.expect('tomes left', fx.packCount('VMTOME1', member), 0)
        end),
        fx.call('before the coin', function() gold = fx.gold() end),
        fx.use('VMCOIN1'),
        settle('the coin spent', function(ctx)
            ctx.note('gold %d to %d', gold, fx.gold())
            fx.expect('party gold after the coin', fx.gold(), gold + 25)
            fx.expect('coins left', fx.packCount('VMCOIN1', member), 0)
        end),
        fx.closeInventory())
end
