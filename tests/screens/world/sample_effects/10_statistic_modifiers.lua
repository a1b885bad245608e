-- The statistic modifiers in play: the first member buys a shield at the lamplighter's store,
-- takes it up into the off hand and off again.
return function(fx)
    local goldBefore
    return fx.steps(
        fx.call('gold before', function() goldBefore = fx.gold() end),
        fx.openStore(),
        fx.buy('SHIELD01'),
        fx.leaveStore(),
        fx.call('paid', function(ctx) fx.expect('paid for the shield', fx.gold() < goldBefore, true) end),
        fx.openInventory(0),
        fx.equip('SHIELD01', 9),
        fx.closeInventory(),
        fx.openInventory(0),
        fx.call('held', function() fx.expect('the shield in the off hand', fx.held(9), 'SHIELD01') end),
        fx.unequip(9),
        fx.closeInventory())
end
