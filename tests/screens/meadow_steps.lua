-- The steps that sample harnesses share on the way to the meadow north of the hall: clicks on a
-- row of points, each once the member stands again, and the view scrolled to the area's top with
-- the up arrow held. Each maker returns a step to call once a frame: it answers its result when
-- done, or nil and the give-up text.
local meadow = {}

function meadow.walk(points)
    local at, wait = 1, 0
    return function()
        wait = wait + 1
        local p = points[at]
        if p == nil then return true end
        if wait == 2 and cucumber_click_world(p[1], p[2]) == nil then
            return nil, 'gave up: point ' .. at .. ' outside the view'
        end
        local _, _, sequence = cucumber_member(0)
        if wait > 20 and sequence ~= 10 then
            at = at + 1
            wait = 0
        end
        if wait > 1500 then return nil, 'gave up walking to point ' .. at end
    end
end

-- Answers the view's top once it has stood still for ten frames.
function meadow.scrollUp()
    local wait, lastTop, steady = 0, nil, 0
    return function()
        wait = wait + 1
        if wait == 1 then cucumber_key('up', 'press') end
        local top = select(9, cucumber_view())
        if top == lastTop then steady = steady + 1 else steady = 0 end
        lastTop = top
        if wait > 3 and steady >= 10 then
            cucumber_key('up', 'release')
            return top
        end
        if wait > 600 then return nil, 'gave up: the view never stopped scrolling' end
    end
end

return meadow
