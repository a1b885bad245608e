// The sample's marsh gnawer fought through the real executable, headless: a new game, then the
// party's member clicked out through the hall's south door and round the hall's west side to the
// meadow in the north. The gnawer attacks the member on sight, before any order; the cursor over
// it is the attack cursor, and a click on it orders the member to attack it; hurt, the gnawer
// flees once, then dies. Its draught and its gold lie in a ground pile where it fell, the party's
// experience has risen by its kill experience, the member's statistics count the kill, and the
// engine's own screenshot shows it lying there. The fen witch beside it hardens her skin to brass
// when she sees the member: a shot shows her copper, her armour class is 3 better, and after the
// spell's duration a second shot shows her plain and her armour class is back. Last the member's
// bolt flies from her to the witch as its own cells, shot in flight, and strikes on arrival; her
// touch at the hound hurts it on a hit and fizzles where it stands on a miss; her burst strikes
// every creature near the witch; and her bow, taken up from the action bar, shoots an arrow that
// flies toward the hound. Then the witch's script sprays the member with her cone. Between the
// spray and the burst the member casts the spells of the spell visuals, one each at the witch, the
// hound or herself: each visual is seen where it belongs and in a shot, and each hurts its target.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"
#include "writers/sample_area.h"

namespace {

// Each stage prints "FIGHT:" lines the test reads.
constexpr const char* kFightHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local gnawer = 'MarshGnawer'
local xpBefore, attackedBeforeOrder, ordered = -1, false, false
local flights, fleeing, deadAt = 0, false, nil
local function finish(text)
    print('FIGHT: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
-- The gnawer's actions seen each frame: an attack before the order, each start of a flight, and
-- the attacks its animation was asked for.
local asked = {}
-- The fen witch beside the gnawer casts her copper skin on herself when she first sees the member:
-- her armour class before, then the first frame both the tint and the better armour class show,
-- with a screenshot of her; after its duration both are gone, and a second screenshot shows her
-- without the tint.
local witch = 'FenWitch'
local witchArmour, tintedAt, untintedAt, untintShot = nil, nil, nil, false
-- A shot shows the frame drawn before it: the one after the tint is gone comes a few frames on.
local kShotDelay = 3
local woundedTo, drank = nil, false
local function witchInView()
    local x, y = cucumber_creature(witch)
    local sx, sy = cucumber_screen_point(x, y)
    local _, left, top, right, bottom = cucumber_view()
    -- Well below the view's top, where her body is drawn whole and out of the edge's shade.
    if sx ~= nil and left ~= nil and sx > left + 30 and sy > top + 100 and sx < right - 30 and sy < bottom - 10 then
        return sx, sy
    end
end
local function watchWitch()
    local armour, _, tints, colour, hp = cucumber_creature_effects(witch)
    if armour == nil then return end
    if witchArmour == nil then witchArmour = armour end
    local sx, sy = witchInView()
    if tintedAt == nil and tints > 0 and armour < witchArmour and sx ~= nil then
        tintedAt = frames
        print(string.format('FIGHT: witch tinted armour %d from %d colour %06x shot at %d,%d', armour, witchArmour,
                            colour, sx, sy))
        cucumber_screenshot()
    end
    if tintedAt ~= nil and untintedAt == nil and tints == 0 then
        untintedAt = frames
        print(string.format('FIGHT: witch untinted armour %d', armour))
    end
    if untintedAt ~= nil and not untintShot and sx ~= nil and frames > untintedAt + kShotDelay then
        untintShot = true
        print(string.format('FIGHT: witch untinted shot at %d,%d', sx, sy))
        cucumber_screenshot()
    end
    -- Hurt below half, she drinks her draught.
    if untintShot and woundedTo == nil then
        woundedTo = cucumber_wound_creature(witch, 7)
        print('FIGHT: witch wounded to ' .. tostring(woundedTo))
    elseif woundedTo ~= nil and not drank and hp > woundedTo then
        drank = true
        print(string.format('FIGHT: witch drank hp %d', hp))
    end
end
local function watch()
    local _, _, hp, state, action, _, requested = cucumber_creature(gnawer)
    if requested ~= nil then asked[requested] = true end
    if action == 3 and not ordered then attackedBeforeOrder = true end
    local nowFleeing = action == 29 or action == 184 or action == 354 or action == 355
    if nowFleeing and not fleeing then flights = flights + 1 end
    fleeing = nowFleeing
    if state ~= nil and bit32.band(state, 0x800) ~= 0 and deadAt == nil then deadAt = frames end
end
local stages = {}
function stages.start()
    if frames > 3 and NewGameStarted() then return 'chargen' end
end
function stages.chargen()
    if ChargenDone() then return 'world' end
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    local _, xp = cucumber_member_stats(0)
    xpBefore = xp
    -- The meadow's hound and scavenger kept out of it: the gnawer alone meets the member, which
    -- the three of them together can kill before the gnawer's flight and death are seen.
    cucumber_set_allegiance('BristleHound', 128)
    cucumber_set_allegiance('ReedScavenger', 128)
    wait = 0
    return 'condition'
end
-- The created fighter takes up the store's shield beside its sword: the sword-and-shield style's
-- armour shows in its armour class. The scavenger's morale is set to break (its break value 12
-- over its morale 10), the hound's, the gnawer's and the witch's to hold.
local armorBefore, missileBefore
function stages.condition()
    wait = wait + 1
    if wait == 1 then
        armorBefore, missileBefore = cucumber_armor(0)
        print('FIGHT: shield in slot ' .. tostring(cucumber_off_hand(0, 'SHIELD01')))
        cucumber_morale('ReedScavenger', 10, 12)
        cucumber_morale('BristleHound', 10, 4)
        -- The gnawer's own morale holds here (the hound run breaks it): its one flight is its
        -- script's, and it falls where the member fights it.
        cucumber_morale(gnawer, 10, 0)
        -- And the witch's, whom the bolt leaves badly hurt: she must stand where the burst lands.
        cucumber_morale(witch, 10, 0)
    end
    if wait < 20 then return end
    local armor, missile = cucumber_armor(0)
    print(string.format('FIGHT: armour %d missile %d with the shield, %d and %d before', armor, missile,
                        armorBefore, missileBefore))
    local holds, panics, morale, breakValue = cucumber_morale('ReedScavenger')
    print(string.format('FIGHT: scavenger morale holds %s panics %s morale %d break %d', tostring(holds),
                        tostring(panics > 0), morale, breakValue))
    holds, panics = cucumber_morale('BristleHound')
    print(string.format('FIGHT: hound morale holds %s panics %d', tostring(holds), panics))
    wait = 0
    return 'walk'
end
-- The door, the path beyond it, then west of the pond and north along the hall's west wall: each
-- point a click on ground the member has seen by then.
local points = {{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, {300, 110}}
local walk = meadow.walk(points)
function stages.walk()
    local walked, failure = walk()
    if failure ~= nil then return finish(failure) end
    if walked then wait = 0 return 'scroll' end
end
-- The view scrolls up by the up arrow held down until it stops at the area's top edge.
local scroll = meadow.scrollUp()
function stages.scroll()
    local top, failure = scroll()
    if failure ~= nil then return finish(failure) end
    if top ~= nil then
        print('FIGHT: view top ' .. top)
        wait = 0
        return 'order'
    end
end
-- The pointer follows the gnawer until it rests on it and the attack cursor shows; then the click
-- orders the attack, which the member takes up within a few frames.
local clickedAt, attackSeen, overGnawer = nil, false, false
function stages.order()
    wait = wait + 1
    local x, y = cucumber_creature(gnawer)
    local id = select(11, cucumber_creature(gnawer))
    if x == nil then return finish('gave up: no gnawer to attack') end
    if clickedAt == nil then
        local kind, grey = cucumber_cursor()
        if wait > 3 and cucumber_hover() == id and kind == 12 then
            print(string.format('FIGHT: over the gnawer cursor %d grey %s', kind, tostring(grey)))
            print('FIGHT: attacking before the click ' .. tostring(select(4, cucumber_member_stats(0)) == 3))
            ordered = true
            clickedAt = wait
            if cucumber_click_world(x, y - 12) == nil then return finish('gave up: the gnawer outside the view') end
        elseif cucumber_pointer_world(x, y - 12, 'move') == nil then
            return finish('gave up: the gnawer outside the view')
        end
        if wait > 300 then return finish('gave up: no attack cursor over the gnawer') end
    elseif not attackSeen and wait <= clickedAt + 20 then
        local _, _, _, action = cucumber_member_stats(0)
        if action == 3 then
            attackSeen = true
            print('FIGHT: the click ordered the attack')
        end
    end
    if deadAt ~= nil then wait = 0 return 'fallen' end
    local hp = cucumber_member_stats(0)
    if hp <= 0 then return finish('gave up: the member fell') end
    if wait > 6000 then return finish('gave up: the gnawer never died') end
end
function stages.fallen()
    wait = wait + 1
    -- The pointer leaves the fallen gnawer, as a player's hand would, before the picture.
    if wait == 1 then cucumber_pointer_world(200, 400, 'move') end
    if wait == 90 then
        local x, y, hp, state, action, sequence = cucumber_creature(gnawer)
        local sx, sy = cucumber_screen_point(x, y)
        print(string.format('FIGHT: fallen at %d,%d hp %d state %d sequence %d screen %d,%d', x, y, hp, state,
                            sequence, sx or -1, sy or -1))
        local pile = {cucumber_pile(x, y)}
        local items = {}
        for n = 1, #pile, 2 do items[#items + 1] = pile[n] .. 'x' .. pile[n + 1] end
        print('FIGHT: pile ' .. table.concat(items, ' '))
        local hpNow, xp, kills = cucumber_member_stats(0)
        print(string.format('FIGHT: experience %d kills %d', xp - xpBefore, kills))
        -- Its death counts in the global kill counter its creature names.
        print('FIGHT: kill counted GOOD ' .. tostring(cucumber_global('GOOD')))
        -- The member's blows on it, each a detailed damage line of the message log (its bites on the
        -- member are lines of their own).
        for _, line in ipairs(combatLogLines or {}) do
            if string.find(line, ' hits Marsh Gnawer for ', 1, true) and string.find(line, ' damage', 1, true) then
                print('FIGHT: damage line ' .. line)
                break
            end
        end
        print(string.format('FIGHT: attacked before the order %s flights %d', tostring(attackedBeforeOrder), flights))
        print(string.format('FIGHT: asked attack %s slash %s backslash %s jab %s', tostring(asked[0] == true),
                            tostring(asked[11] == true), tostring(asked[12] == true), tostring(asked[13] == true)))
        print('FIGHT: shot')
        cucumber_screenshot()
    end
    if wait > 93 and ((untintShot and drank) or tintedAt == nil) then wait = 0 return 'bolt' end
    if wait > 93 + 600 then return finish('gave up: the witch kept her tint or never drank') end
end
-- The member's bolt at the witch flies as its own cells from the member to her, a shot taken
-- while it is on its way, and strikes her when it arrives; then her touch at the hound, whose
-- every miss shows the fizzle where the hound stands and whose every hit hurts it.
local boltHp, boltFrom, boltLast, boltShot = nil, nil, nil, false
local boltCells = {}
local function projectile(image)
    for _, p in ipairs(cucumber_projectiles()) do
        if p[1] == image then return p end
    end
end
function stages.bolt()
    wait = wait + 1
    if wait == 1 then
        boltHp = select(3, cucumber_creature(witch))
        local cast, why = cucumber_cast('VMBOLT', witch)
        if not cast then return finish('gave up: the bolt was not cast: ' .. tostring(why)) end
    end
    local p = projectile('VMBOLTB')
    if p ~= nil then
        if boltFrom == nil then
            local mx, my = cucumber_member(0)
            boltFrom = {p[2], p[3]}
            print(string.format('FIGHT: bolt leaves %d,%d member at %d,%d', p[2], p[3], mx, my))
        end
        boltLast = p
        -- Its visual effect's cells travel with it: the glow at once, the spark a little later.
        for _, c in ipairs(cucumber_visual_cells()) do
            if boltCells[c[1]] == nil then
                boltCells[c[1]] = true
                print(string.format('FIGHT: bolt visual %s at %d,%d bolt at %d,%d', c[1], c[2], c[3], p[2], p[3]))
            end
        end
        local sx, sy = cucumber_screen_point(p[2], p[3] - p[4])
        if not boltShot and sx ~= nil and math.abs(p[2] - boltFrom[1]) + math.abs(p[3] - boltFrom[2]) > 0 then
            boltShot = true
            print(string.format('FIGHT: bolt shot at %d,%d', sx, sy))
            cucumber_screenshot()
        end
    elseif boltLast ~= nil then
        local x, y = cucumber_creature(witch)
        print(string.format('FIGHT: bolt arrived %d from the witch',
                            math.floor(math.sqrt((boltLast[2] - x) ^ 2 + (boltLast[3] - y) ^ 2))))
        wait = 0
        return 'struck'
    end
    if wait > 900 then return finish('gave up: no bolt flew') end
end
-- Its damage lands with the messages of the next ticks.
function stages.struck()
    wait = wait + 1
    local hp = select(3, cucumber_creature(witch))
    if hp < boltHp or wait > 30 then
        print(string.format('FIGHT: bolt struck, her hp %d from %d', hp, boltHp))
        wait = 0
        return 'touch'
    end
end
local touches, touchHp, fizzles = 0, nil, 0
local hound = 'BristleHound'
function stages.touch()
    wait = wait + 1
    if wait == 1 then
        touches = touches + 1
        touchHp = select(3, cucumber_creature(hound))
        local cast, why = cucumber_cast('VMTOUCH', hound)
        if not cast then return finish('gave up: the touch was not cast: ' .. tostring(why)) end
    end
    local hx, hy, hp = cucumber_creature(hound)
    local fizzle = projectile('SE10FIZZ')
    if fizzle ~= nil or (hp ~= nil and hp < touchHp) then
        if fizzle ~= nil then fizzles = fizzles + 1 end
        print(string.format('FIGHT: touch %d %s fizzle %s hp %d from %d', touches, fizzle ~= nil and 'missed' or 'hit',
                            fizzle ~= nil and string.format('%d from the hound', math.abs(fizzle[2] - hx) + math.abs(fizzle[3] - hy)) or 'none',
                            hp, touchHp))
        wait = 0
        -- Two touches show both kinds of landing often enough; the burst follows.
        if fizzles > 0 or touches >= 2 then return 'spray' end
        return 'touchRest'
    end
    if wait > 600 then return finish('gave up: the touch neither hit nor fizzled') end
end
-- The witch's own script sprays her bog spray, a cone, at the member once the game variable it
-- waits for is set: she casts it (31) and the member standing in it is hurt.
local sprayHp, sprayCast = nil, false
function stages.spray()
    wait = wait + 1
    local hp = cucumber_member_stats(0)
    if wait == 1 then
        sprayHp = hp
        cucumber_global('WITCH_SPRAYS', 1)
        return
    end
    sprayCast = sprayCast or select(5, cucumber_creature(witch)) == 31
    if sprayCast and hp < sprayHp then
        print(string.format('FIGHT: the witch sprayed, the member hp %d from %d, her variable %d', hp, sprayHp,
                            cucumber_global('WITCH_SPRAYS')))
        wait = 0
        return 'visuals'
    end
    if wait > 900 then
        local wx, wy, whp, wstate, waction = cucumber_creature(witch)
        local mx, my = cucumber_member(0)
        return finish(string.format('gave up: no spray hurt the member, cast %s, variable %s, witch at %s,%s hp %s state %s action %s, member at %s,%s', tostring(sprayCast),
                                    tostring(cucumber_global('WITCH_SPRAYS')), tostring(wx), tostring(wy), tostring(whp), tostring(wstate), tostring(waction), tostring(mx), tostring(my)))
    end
end
-- The spells of the spell visuals, one after the other: each cast at the witch or the hound (the
-- door step at the member herself, whose armour class it betters), its target healed first. Its
-- visual's image is looked for among the projectiles where it belongs (over the target, standing on
-- it, falling on it, or at the member's hands for the beams; the leaping bolt's bolt on its way) and
-- shot there; then the target's hit points fall.
local visualSpells = {
    {'VMFLAMCL', witch, {'FLMSTRK'}}, {'VMAIRBST', hound, {'SHAIR'}}, {'VMSCORCH', witch, {'SPSCORIC'}},
    {'VMBEAM', witch, {'VMBEAMB'}}, {'VMPILLAR', witch, {'VMPILLB'}}, {'VMLEAP', witch, {'SPMAGMIS'}},
    {'VMCOMET', hound, {'ACOWG1'}}, {'VMDOOR', '', {'SPDIMDR2', 'SPDIMDR1'}},
}
local visualIndex, visualShot, visualBefore, visualSeen = 1, false, nil, nil
local function visualFound(images, name, spell)
    local tx, ty
    if name == '' then tx, ty = cucumber_member(0) else tx, ty = cucumber_creature(name) end
    local mx, my = cucumber_member(0)
    for _, p in ipairs(cucumber_projectiles()) do
        for _, image in ipairs(images) do
            -- The leaping bolt's controller stands on the target, unseen: its bolt is the one on
            -- its way between the member and the witch.
            local onTheWay = math.abs(p[2] - tx) + math.abs(p[3] - ty) > 20 and
                             p[2] >= math.min(mx, tx) - 30 and p[2] <= math.max(mx, tx) + 30 and
                             p[3] >= math.min(my, ty) - 30 and p[3] <= math.max(my, ty) + 30
            if p[1] == image and (spell ~= 'VMLEAP' or onTheWay) then return p, tx, ty end
        end
    end
end
-- The beams lay their copies out at their first update: the shot waits a few frames for them.
local kVisualShotDelay = {VMSCORCH = 4, VMBEAM = 4}
function stages.visuals()
    wait = wait + 1
    local entry = visualSpells[visualIndex]
    if entry == nil then wait = 0 return 'burst' end
    local spell, name, images = entry[1], entry[2], entry[3]
    local function struck()
        if name == '' then return (cucumber_armor(0)) end
        return select(3, cucumber_creature(name))
    end
    if wait == 1 then
        if name ~= '' then cucumber_wound_creature(name, -100) end
        visualShot, visualBefore, visualSeen = false, struck(), nil
        local cast, why = cucumber_cast(spell, name)
        if not cast then return finish('gave up: ' .. spell .. ' was not cast: ' .. tostring(why)) end
        return
    end
    if not visualShot then
        local p, tx, ty = visualFound(images, name, spell)
        local sx, sy
        if p ~= nil then
            visualSeen = visualSeen or wait
            sx, sy = cucumber_screen_point(p[2], p[3] - p[4])
        end
        if sx ~= nil and wait >= visualSeen + (kVisualShotDelay[spell] or 0) then
            visualShot = true
            local mx, my = cucumber_member(0)
            print(string.format('FIGHT: visual %s %s at %d,%d height %d target %d,%d member %d,%d shot at %d,%d', spell,
                                p[1], p[2], p[3], p[4], tx, ty, mx, my, sx, sy))
            cucumber_screenshot()
        end
    end
    local now = struck()
    if visualShot and now ~= nil and visualBefore ~= nil and now < visualBefore then
        print(string.format('FIGHT: visual %s struck %d from %d', spell, now, visualBefore))
        visualIndex = visualIndex + 1
        wait = 0
        return
    end
    if wait > 900 then
        return finish(string.format('gave up: %s shot %s, %s from %s', spell, tostring(visualShot), tostring(now),
                                    tostring(visualBefore)))
    end
end
-- The member's burst at the witch: the fireball flies as its own cells, lands and bursts over
-- every creature near her. Each creature's distance from her (y counting 4/3) and hit points are
-- read when it is cast, and again once the burst has struck.
local burstBefore, burstFlew = nil, false
local burstGroup = {witch, 'ReedScavenger', hound, 'MarshGnawer'}
local function burstState()
    local tx, ty = cucumber_creature(witch)
    local out = {}
    for _, name in ipairs(burstGroup) do
        local x, y, hp = cucumber_creature(name)
        if x ~= nil then
            out[name] = {math.floor(math.sqrt((x - tx) ^ 2 + ((y - ty) * 4 / 3) ^ 2)), hp}
        end
    end
    return out
end
function stages.burst()
    wait = wait + 1
    if wait == 1 then
        burstBefore = burstState()
        local cast, why = cucumber_cast('VMBURST', witch)
        if not cast then return finish('gave up: the burst was not cast: ' .. tostring(why)) end
        return
    end
    if projectile('VMBURSTB') ~= nil then burstFlew = true end
    local now, struck, near = burstState(), 0, 0
    for name, before in pairs(burstBefore) do
        if before[1] <= 140 and before[2] > 0 then near = near + 1 end
        if now[name] ~= nil and now[name][2] < before[2] then struck = struck + 1 end
    end
    if (burstFlew and struck >= near and near > 0) or wait > 900 then
        print(string.format('FIGHT: burst flew %s', tostring(burstFlew)))
        for name, before in pairs(burstBefore) do
            print(string.format('FIGHT: burst on %s at %d hp %d from %d', name, before[1],
                                now[name] ~= nil and now[name][2] or before[2], before[2]))
        end
        wait = 0
        return 'bow'
    end
end
-- Last the bow: the action bar's bow button takes it up (the quiver's arrows become the weapon),
-- and a click on the hound, made hostile again, shoots; the arrow flies as its own cells from the
-- member toward the hound.
local arrowFrom, barPresses = nil, 0
local function press(name)
    local item = Velmora_FindUIItemByName(name)
    if item ~= nil then Velmora_ClickItem(item) end
    return item ~= nil
end
function stages.bow()
    wait = wait + 1
    if wait % 10 ~= 0 then return end
    local state, _, _, weapon = cucumber_action_bar(0)
    if weapon == 'SHAFT01' then
        print('FIGHT: the bow button, weapon ' .. weapon)
        cucumber_set_allegiance(hound, 255)
        wait = 0
        return 'shoot'
    end
    -- The bar shows the weapons (115) after a press or two of its button; then the bow's button.
    barPresses = barPresses + 1
    if barPresses > 8 then return finish('gave up: the bow never taken, bar ' .. tostring(state) .. ' weapon ' .. tostring(weapon)) end
    if not press(state == 115 and 'actionbarButton2' or 'actionbarShow') then return finish('gave up: no bar button') end
end
function stages.shoot()
    wait = wait + 1
    local x, y, hp = cucumber_creature(hound)
    if x == nil or hp <= 0 then return finish('gave up: no living hound to shoot') end
    if wait == 5 and cucumber_click_world(x, y - 12) == nil then return finish('gave up: the hound outside the view') end
    local p = projectile('VMARROWB')
    if p ~= nil and arrowFrom == nil then
        local mx, my = cucumber_member(0)
        arrowFrom = {p[2], p[3]}
        print(string.format('FIGHT: arrow leaves %d from the member toward the hound %d away',
                            math.floor(math.sqrt((p[2] - mx) ^ 2 + (p[3] - my) ^ 2)),
                            math.floor(math.sqrt((p[2] - x) ^ 2 + (p[3] - y) ^ 2))))
    elseif p ~= nil and math.abs(p[2] - arrowFrom[1]) + math.abs(p[3] - arrowFrom[2]) > 8 then
        print(string.format('FIGHT: arrow in flight %d from the hound', math.floor(math.sqrt((p[2] - x) ^ 2 + (p[3] - y) ^ 2))))
        wait = 0
        return 'fall'
    end
    if wait > 600 then return finish('gave up: no arrow flew, action ' .. tostring(select(4, cucumber_member_stats(0)))) end
end
-- Last the party falls: the harness lets the hound win, its blow taking more than the member has
-- left. The game script marks the game over, the death screen opens over the stopped world, and
-- its load button leads to the load screen with the game gone.
function stages.fall()
    wait = wait + 1
    if wait == 1 and not cucumber_strike_member(0, hound, 1000) then return finish('gave up: no hound to strike') end
    if Velmora_IsMenuOnStack('WORLD_DEATH') ~= nil then
        local running, paused, open = cucumber_death()
        print(string.format('FIGHT: death screen at %d running %s paused %s open %s state %x game over %s text %s', wait,
                            tostring(running), tostring(paused), tostring(open), cucumber_interface() or -1,
                            tostring((cucumber_global('Game_Over'))), tostring(worldDeathStr)))
        -- The game-over text on the death screen, and the area's game-over song in the mixer.
        local shown = worldDeathStr ~= nil and Velmora_FindItemWithText(Velmora_FetchString(worldDeathStr)) ~= nil
        print(string.format('FIGHT: game over song %d text shown %s: %s', cucumber_sound() or -1, tostring(shown),
                            worldDeathStr ~= nil and Velmora_FetchString(worldDeathStr) or ''))
        Velmora_ClickItem(Velmora_FindUIItemByName('deathLoad'))
        wait = 0
        return 'loadScreen'
    end
    if wait > 1500 then
        local running, paused, open = cucumber_death()
        local hx, hy, hhp, _, haction = cucumber_creature(hound)
        return finish(string.format('gave up: no death screen, hound hp %s action %s, member hp %d, game over %s, running %s paused %s open %s state %s',
                                    tostring(hhp), tostring(haction), cucumber_member_stats(0) or -99, tostring((cucumber_global('Game_Over'))), tostring(running),
                                    tostring(paused), tostring(open), tostring((cucumber_interface()))))
    end
end
function stages.loadScreen()
    wait = wait + 1
    if e:GetActiveEngine() == loadScreen then
        print(string.format('FIGHT: load screen state %s game %s', tostring((cucumber_load_state())),
                            tostring(cucumber_area() ~= nil)))
        return finish('end')
    end
    if wait > 60 then return finish('gave up: the load button did not open the load screen') end
end
-- The fizzle plays out before the next touch.
function stages.touchRest()
    wait = wait + 1
    if wait > 20 and projectile('SE10FIZZ') == nil then wait = 0 return 'touch' end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 12000 then return finish('gave up in stage ' .. stage) end
    if stage == 'walk' or stage == 'scroll' or stage == 'order' then watch() end
    -- From the first frame of the world, before she can have seen anybody.
    if stage ~= 'start' and stage ~= 'chargen' then watchWitch() end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

// One run of the executable feeds every check here: the harness plays its stages in a fixed order,
// prints "FIGHT:" lines and takes screenshots, and the test reads both only after the run has
// ended. A new check therefore needs a printed line or a shot in the harness as well as code here.
// ASSERT guards a line whose numbers are used further down, or a value that later indexes pixels
// or shots, and ends the test; EXPECT lets the remaining checks still report. Most failures append
// the whole output, which tells how far the harness came.
TEST(SampleFight, TheGnawerAttacksOnSightFleesOnceAndDiesLeavingItsBelongingsAndItsExperience) {
    // A sound device (OpenAL Soft's wave driver at a low rate), so that the mixer plays the
    // game-over song.
    test::TempDir sound;
    // Has to stand before the call to Start, which reads ALSOFT_CONF from this process's
    // environment: the variable must be set by then, since adding a null pointer to a std::string
    // is undefined. Locals are destroyed in reverse order, so the run goes first, then the
    // capture, and the folder it was given last.
    test::WaveCapture wave(sound, 8000);
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kFightHarness, {std::string("ALSOFT_CONF=") + getenv("ALSOFT_CONF")}));
    // The value is a wait status, not an exit code, so it goes through the WIFEXITED and
    // WEXITSTATUS macros below.
    const int status = run.Wait();
    const std::string& out = run.Output();
    // WEXITSTATUS means something only for a process that ended by itself; one killed by a signal
    // has no exit code, so this check ends the test before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // Each failure text written out in the harness starts with "gave up", and its finish function
    // puts "FIGHT: " in front, so this one search covers the stages together. It ends the test
    // because the lines of the later stages would be absent and their checks would only add noise.
    ASSERT_EQ(out.find("FIGHT: gave up"), std::string::npos) << out;
    // Only the load screen, the last stage, finishes with "end", so the line proves that the
    // harness went through the whole chain of stages. It also catches a walk or a scroll that
    // stopped with a failure text of the meadow helpers in other words. It does not prove that
    // each stage succeeded: the struck and burst stages move on after a time limit too, and their
    // results are judged below.
    ASSERT_NE(out.find("FIGHT: end"), std::string::npos) << out;

    // The style's armour: sword and shield at proficiency 0 takes 1 off both armour classes.
    EXPECT_EQ(out.find("FIGHT: shield in slot nil"), std::string::npos) << out;
    // The first pair is read 20 frames into the condition stage, the second in its first frame,
    // before the shield is put into the off hand.
    int armor = 0, missile = 0, armorBefore = 0, missileBefore = 0;
    const size_t armorAt = out.find("FIGHT: armour ");
    ASSERT_NE(armorAt, std::string::npos) << out;
    // The result of sscanf is the number of values it converted, so 4 means that the text up to
    // the last number matched the harness's format. A change to the format string there must be
    // made here too; this holds for every sscanf in the test.
    ASSERT_EQ(std::sscanf(out.c_str() + armorAt, "FIGHT: armour %d missile %d with the shield, %d and %d before", &armor,
                          &missile, &armorBefore, &missileBefore),
              4)
        << out;
    // A lower armour class is the better one: a fighter who had 5 before the shield must show 4
    // with it. The comparison is exact, so a shield that brought armour of its own beyond the
    // style's point would fail here.
    EXPECT_EQ(armor, armorBefore - 1) << out;
    EXPECT_EQ(missile, missileBefore - 1) << out;
    // A break value at or above the morale breaks it, and the tick step asks the creature to
    // panic; below it the morale holds.
    EXPECT_NE(out.find("FIGHT: scavenger morale holds false panics true morale 10 break 12\n"), std::string::npos)
        << out;
    // With morale 10 and break value 4 the value stays below the morale, so it holds. The hound's
    // panics are printed as a count, which must be exactly 0, while the scavenger's line only says
    // whether its count is above 0.
    EXPECT_NE(out.find("FIGHT: hound morale holds true panics 0\n"), std::string::npos) << out;
    // The harness prints this line only once the pointer rests on the gnawer and the cursor is 12,
    // and gives up after 300 frames without that, so what is left to judge here is that the cursor
    // is not greyed.
    EXPECT_NE(out.find("FIGHT: over the gnawer cursor 12 grey false\n"), std::string::npos)
        << "the attack cursor shows over the gnawer\n" << out;
    // Action 3 is the member's attack. Had she been attacking already when the click came, seeing
    // action 3 afterwards would say nothing about the click, so this line gives the next check its
    // meaning.
    EXPECT_NE(out.find("FIGHT: attacking before the click false\n"), std::string::npos) << out;
    // Printed only if the member's action becomes 3 within 20 frames after the click; a later
    // attack leaves the line out and fails here.
    EXPECT_NE(out.find("FIGHT: the click ordered the attack\n"), std::string::npos)
        << "the click on the gnawer orders the attack\n" << out;
    // It attacks on sight; hurt below a third it flees, once at most (a blow that takes it from
    // above a third to nothing leaves no time to flee).
    int flights = -1;
    // The word "true" is part of the searched text, so finding the line already proves that the
    // gnawer's action was 3 in some frame before the click. The position found then serves to read
    // the number that follows.
    const size_t seen = out.find("FIGHT: attacked before the order true flights ");
    ASSERT_NE(seen, std::string::npos) << "the gnawer does not attack on sight\n" << out;
    ASSERT_EQ(std::sscanf(out.c_str() + seen, "FIGHT: attacked before the order true flights %d", &flights), 1);
    // The harness counts the starts of a flight, not its frames: the count rises when one of the
    // fleeing actions (29, 184, 354, 355) follows a frame without one. Ten fleeing frames in a row
    // count as 1, and a flight broken off and taken up again counts as 2. Zero is allowed.
    EXPECT_LE(flights, 1) << "it fled more than once";
    // The bite's percentages (30 slash, 70 jab) make its attacks concrete for the animation: never
    // the plain attack, never a backslash.
    EXPECT_NE(out.find("FIGHT: asked attack false slash "), std::string::npos) << out;
    // Every action number the gnawer's animation was asked for while the member walked, the view
    // scrolled and the fight went on is remembered: 0 is the plain attack, 11 the slash, 12 the
    // backslash, 13 the jab. The slash and the jab depend on the dice, so neither is demanded by
    // itself.
    EXPECT_NE(out.find(" backslash false jab "), std::string::npos) << out;
    // The two checks above would also pass if no attack had been asked for at all. With the plain
    // attack and the backslash ruled out, this one demands that the slash or the jab is true.
    EXPECT_EQ(out.find("slash false backslash false jab false"), std::string::npos) << "no concrete attack\n" << out;
    // The first two are the gnawer's place in the world, the last two the same place on the
    // screen, kept for the pixel count further down. The harness prints -1 for a screen point it
    // could not get, which the lower bounds checked before that count turn into a failure.
    int x = 0, y = 0, hp = 0, state = 0, sequence = 0, sx = 0, sy = 0;
    const size_t at = out.find("FIGHT: fallen at ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "FIGHT: fallen at %d,%d hp %d state %d sequence %d screen %d,%d", &x, &y,
                          &hp, &state, &sequence, &sx, &sy),
              7)
        << out;
    // The last blow may take more than the gnawer had left, so a negative number is as good as 0.
    EXPECT_LE(hp, 0);
    // The same bit told the harness that the fight was over; here it is read again 90 frames
    // later, so the gnawer must have stayed dead.
    EXPECT_NE(state & 0x800, 0) << "not dead";
    EXPECT_EQ(sequence, 5) << "not lying in its death sequence";
    // World y grows to the south and a row of the area is 64 units high, so the product is the y
    // of a row's edge, and a smaller y lies north of it.
    EXPECT_LT(y, SampleArea::kHallBottomRow * 64) << "it fell south of the hall";
    EXPECT_NE(out.find("FIGHT: pile TONIC01x1 MISC07x12\n"), std::string::npos)
        << "no pile of its draught and its 12 gold where it fell\n" << out;
    // The harness subtracts the experience read just after the world opened, before the walk
    // began, so the 65 is the gain of the fight alone. Both numbers are exact: a second kill by
    // the member before this line would change them, and the hound and the scavenger are given
    // allegiance 128 beforehand to stay out of the fight.
    EXPECT_NE(out.find("FIGHT: experience 65 kills 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FIGHT: kill counted GOOD 1\n"), std::string::npos) << out;
    // The harness prints at most one such line, the first in the combat log that names the gnawer
    // as the one hit and speaks of damage. If the member's blows were never logged in that form,
    // the line is absent.
    const size_t damageLine = out.find("FIGHT: damage line ");
    ASSERT_NE(damageLine, std::string::npos) << out;
    // Cut at the end of the line so that the check below cannot find its text in a later one.
    const std::string line = out.substr(damageLine, out.find('\n', damageLine) - damageLine);
    EXPECT_NE(line.find(" hits Marsh"), std::string::npos) << line;
    // Zero is the area's top edge. The pointer and the clicks that follow need the creatures of
    // the meadow inside the view, so a scroll that stopped short would upset the later stages as
    // well.
    EXPECT_NE(out.find("FIGHT: view top 0\n"), std::string::npos) << "the up arrow does not scroll the view to the top\n" << out;

    // The last shot shows the gnawer's purple body (not the red hover circles, not the hound's
    // tan) low on the ground at its place. Whether it lies is its death sequence above: the hound
    // and the scavenger crowd round the place and the member's crimson stands beside it, so the
    // pixels above the place tell nothing.
    const auto shots = run.Screenshots();
    // The three shots in the order they were taken: the witch tinted, the witch after her spell,
    // the fallen gnawer.
    const size_t tintedLine = out.find("FIGHT: witch tinted armour ");
    // Shots carry no names: each is found by where the line printed beside it stands in the
    // output. The lines and the shots must therefore keep the same order, so in the harness each
    // of these prints belongs directly before its screenshot call.
    const size_t untintedLine = out.find("FIGHT: witch untinted shot at ");
    // The line break right after the word sets this line apart, as the other lines that mention a
    // shot go on with a position. It needs no check of its own: the fallen stage prints it before
    // it can move on, and the end of the run has been seen.
    const size_t fallenLine = out.find("FIGHT: shot\n");
    ASSERT_NE(tintedLine, std::string::npos) << "the witch never showed her tint\n" << out;
    ASSERT_NE(untintedLine, std::string::npos) << "the witch's tint never ended\n" << out;
    // Then one of each spell visual (below).
    ASSERT_EQ(shots.size(), 12u) << out;
    // Gives a shot's index among the first three as the number of the three lines that stand
    // before its own. The order is not fixed, since the witch's spell runs out in its own time
    // while the fight goes on. With the tinted line at 500, the fallen one at 900 and the untinted
    // one at 1200 the results are 0, 1 and 2, so the fallen gnawer is shot 1. Had the spell ended
    // before the death, it would be shot 2.
    const auto rank = [&](size_t at) {
        return size_t(at > tintedLine) + size_t(at > untintedLine) + size_t(at > fallenLine);
    };
    // The armour before is the one read in the first frame the witch was watched, which is the
    // first frame of the world stage, so it is her value without the spell. The point is where she
    // stood on the screen when the shot was asked for.
    int armour = 0, before = 0, wx = 0, wy = 0;
    unsigned colour = 0;
    // The harness prints the colour as six hexadecimal digits, hence %x and an unsigned variable.
    ASSERT_EQ(std::sscanf(out.c_str() + tintedLine, "FIGHT: witch tinted armour %d from %d colour %x shot at %d,%d",
                          &armour, &before, &colour, &wx, &wy),
              5);
    // Better means lower here too: from 8 the spell must lead to exactly 5.
    EXPECT_EQ(armour, before - 3) << "her armour class is not 3 better";
    EXPECT_EQ(colour, SampleArea::kBrassHideCopper);
    // The harness prints this armour class in the first frame in which no tint is left on her, so
    // the tint and the bonus must end together; a bonus that outlasted the tint by a frame would
    // show the wrong number.
    EXPECT_NE(out.find("FIGHT: witch untinted armour " + std::to_string(before) + "\n"), std::string::npos)
        << "her armour class did not come back with the end of the tint\n" << out;
    // Hurt to 3 of her 10 hit points, she drinks her draught (8 points).
    EXPECT_NE(out.find("FIGHT: witch wounded to 3\n"), std::string::npos) << out;
    // From 3 hit points the 8 of the draught would make 11; the expected 10 shows that the healing
    // stops at her full hit points. She is wounded only after the shot without the tint has been
    // asked for, so the draught cannot disturb the two pictures compared below.
    EXPECT_NE(out.find("FIGHT: witch drank hp 10\n"), std::string::npos) << "the witch did not drink her draught\n" << out;
    // Her body in the two shots, each at her place on the screen when it was taken (the view may
    // have moved between them): the tint lightens her toward copper, red the most.
    int ux = 0, uy = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + untintedLine, "FIGHT: witch untinted shot at %d,%d", &ux, &uy), 2);
    const test::SShot tinted = test::ReadShot(shots[rank(tintedLine)]);
    const test::SShot plain = test::ReadShot(shots[rank(untintedLine)]);
    // The averaging below does no bounds checks of its own. It reads up to 4 pixels right of the
    // point and from 34 above it, so the larger x and the smaller y of the two points are tested
    // here. The width is taken from the first shot for both, which relies on shots of one size.
    ASSERT_GT(tinted.width, std::max(wx, ux) + 4);
    ASSERT_GE(std::min(wy, uy), 34);
    // Averages one colour channel over a box 9 pixels wide and 13 high, 117 pixels, which lies 22
    // to 34 pixels above the point she stands on and so on her body rather than on the ground.
    // Pixels are four bytes each, row after row, with red at 0, green at 1 and blue at 2.
    const auto mean = [](const test::SShot& shot, int channel, int cx, int cy) {
        double sum = 0;
        int n = 0;
        for (int py = cy - 34; py <= cy - 22; ++py)
            for (int px = cx - 4; px <= cx + 4; ++px, ++n)
                sum += shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4 + size_t(channel)];
        return sum / n;
    };
    // A difference between the two pictures is used instead of a fixed colour, so the colours of
    // her own clothes drop out and only the change made by the tint is left.
    const double redGain = mean(tinted, 0, wx, wy) - mean(plain, 0, ux, uy);
    const double blueGain = mean(tinted, 2, wx, wy) - mean(plain, 2, ux, uy);
    EXPECT_GT(redGain, 30.0) << "no copper tint on the witch at " << wx << "," << wy;
    // Guards against a mere brightening, which raises the channels alike: a red gain of 50 with a
    // blue gain of 45 passes the check above but fails here, while 50 and 20 pass both.
    EXPECT_GT(redGain, blueGain + 10.0) << "the witch's tint is not copper";
    ASSERT_FALSE(shots.empty());
    // Taken when the pointer had been moved away from the gnawer, 90 frames after its death was
    // noticed.
    const test::SShot shot = test::ReadShot(shots[rank(fallenLine)]);
    ASSERT_GT(shot.width, 0);
    // The loops below clip only at the right and the bottom. These two bounds keep the left edge,
    // sx - 20, and the top edge, sy - 16, from going negative, and they stop a point of -1.
    ASSERT_GE(sx, 20);
    ASSERT_GE(sy, 40);
    int low = 0;
    for (int py = sy - 16; py <= sy + 4 && py < shot.height; ++py)
        for (int px = sx - 20; px <= sx + 20 && px < shot.width; ++px) {
            // The address of the pixel's first byte; the three bytes read from it are red, green
            // and blue.
            const unsigned char* c = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
            // Keeps a pixel only if red is at least 40 and blue at least 20 above green. A purple
            // of 120, 40, 90 stays; a pure red of 200, 30, 30 goes because its blue is too low,
            // and a tan of 180, 150, 100 because its red is too close to green.
            if (c[0] < c[1] + 40 || c[2] < c[1] + 20) continue;
            if (py >= sy - 16) ++low;
        }
    // The box is 41 by 21 pixels, 861 in all, so a little under 4 percent of it has to be purple.
    // Part of the body may thus be hidden by those who stand around it.
    EXPECT_GT(low, 30) << "nothing lies at " << sx << "," << sy;

    // The bolt left the member as its own cells, was shot in flight (orange where it flew) and
    // struck the witch when it reached her.
    int bx = 0, by = 0, mx = 0, my = 0;
    // Printed in the first frame in which the bolt is found among the projectiles, together with
    // the member's place in that same frame.
    const size_t leaves = out.find("FIGHT: bolt leaves ");
    ASSERT_NE(leaves, std::string::npos) << "no bolt flew\n" << out;
    ASSERT_EQ(std::sscanf(out.c_str() + leaves, "FIGHT: bolt leaves %d,%d member at %d,%d", &bx, &by, &mx, &my), 4);
    // The distance is the sum of the two axis differences, in world units, as in most of the
    // nearness checks below. It leaves room for the bolt starting beside the member and for what
    // it flew before it was first seen.
    EXPECT_LT(std::abs(bx - mx) + std::abs(by - my), 60) << "the bolt did not start at the member\n" << out;
    int away = 0, witchHp = 0, witchHpBefore = 0;
    // The bolt's own visual effect showed its glow and spark cells beside it in flight.
    for (const char* visual : {"VMBOLTG", "VMBOLTI"}) {
        // The harness prints a line only for the first sighting of each cell name, so one line per
        // name is to be expected. The two cells need not appear in the same frame.
        const size_t seen = out.find(std::string("FIGHT: bolt visual ") + visual);
        ASSERT_NE(seen, std::string::npos) << "no " << visual << " cell with the bolt\n" << out;
        // %15s writes at most 15 characters and the closing zero, which just fills the 16 bytes;
        // the width and the array must change together.
        char name[16] = {};
        int vx = 0, vy = 0, px = 0, py = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + seen, "FIGHT: bolt visual %15s at %d,%d bolt at %d,%d", name, &vx, &vy, &px, &py), 5);
        // Both places come from the same frame, so the distance is that of the cell from the bolt
        // at that moment and not the way the bolt has flown since.
        EXPECT_LT(std::abs(vx - px) + std::abs(vy - py), 120) << visual << " away from the bolt\n" << out;
    }
    // The line comes in the first frame without the bolt and uses the last place where it was
    // seen. That place is one step short of the landing, so a small distance is normal and 40 is
    // allowed.
    const size_t arrived = out.find("FIGHT: bolt arrived ");
    ASSERT_NE(arrived, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + arrived, "FIGHT: bolt arrived %d from the witch", &away), 1);
    EXPECT_LT(away, 40) << "the bolt ended away from the witch\n" << out;
    const size_t struck = out.find("FIGHT: bolt struck, her hp ");
    ASSERT_NE(struck, std::string::npos) << out;
    // The harness prints this line when her hit points fall but also after 30 frames without a
    // change, so finding it proves nothing yet. The comparison below is the real check.
    ASSERT_EQ(std::sscanf(out.c_str() + struck, "FIGHT: bolt struck, her hp %d from %d", &witchHp, &witchHpBefore), 2);
    EXPECT_LT(witchHp, witchHpBefore) << "the bolt did not strike on arrival\n" << out;
    // Taken only after the bolt has left the point where it was first seen, so the picture shows
    // it under way. The point already has the bolt's height above the ground taken off.
    const size_t boltShotLine = out.find("FIGHT: bolt shot at ");
    ASSERT_NE(boltShotLine, std::string::npos) << "no shot of the bolt in flight\n" << out;
    int fx = 0, fy = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + boltShotLine, "FIGHT: bolt shot at %d,%d", &fx, &fy), 2);
    // The index is fixed, unlike those of the first three shots: once her tint has been seen, the
    // fallen stage lets the bolt begin only when both pictures of the witch and that of the gnawer
    // have been asked for. A further screenshot in an earlier stage would shift this index and
    // those of the spell visuals.
    const test::SShot inFlight = test::ReadShot(shots[3]);
    int orange = 0;
    // The box of 61 by 61 pixels is clipped on all four sides here, because the bolt may be near
    // the edge of the view when it is shot.
    for (int py = std::max(0, fy - 30); py <= fy + 30 && py < inFlight.height; ++py)
        for (int px = std::max(0, fx - 30); px <= fx + 30 && px < inFlight.width; ++px) {
            const unsigned char* c = &inFlight.pixels[(size_t(py) * size_t(inFlight.width) + size_t(px)) * 4];
            // Orange means a strong red, a middling green and a blue well below the green: 240,
            // 140, 40 counts, while white fails by its green of 255 and a plain red of 240, 30, 20
            // by its green of 30.
            if (c[0] > 200 && c[1] > 70 && c[1] < 210 && c[2] < c[1] - 40) ++orange;
        }
    EXPECT_GT(orange, 12) << "no bolt drawn near " << fx << "," << fy << "\n" << out;

    // Each touch either hurt the hound or, missing, fizzled where it stands.
    size_t touchAt = 0;
    int touches = 0;
    // The number of touches is not known beforehand: the harness stops after the first fizzle or
    // after the second touch, so there are one or two lines, and each is judged by its own result.
    while ((touchAt = out.find("FIGHT: touch ", touchAt)) != std::string::npos) {
        int n = 0, near = 0, hpNow = 0, hpBefore = 0;
        char result[8] = {};
        // Cut out first so that a format that does not match its own line cannot go on reading
        // into the next one.
        const std::string line = out.substr(touchAt, out.find('\n', touchAt) - touchAt);
        ++touches;
        // The first pass reads only the number and the word "missed" or "hit", which decides the
        // format for the rest. The longer word has 6 letters and fits the 8 bytes.
        ASSERT_EQ(std::sscanf(line.c_str(), "FIGHT: touch %d %7s", &n, result), 2) << line;
        if (std::string(result) == "missed") {
            ASSERT_EQ(std::sscanf(line.c_str(), "FIGHT: touch %d missed fizzle %d from the hound hp %d from %d", &n, &near,
                                  &hpNow, &hpBefore),
                      4)
                << line;
            // Measured from the hound's place in the frame the fizzle was seen, so it must appear
            // at the target and not at the member who cast the touch.
            EXPECT_LT(near, 24) << line;
            // Equal hit points are the usual case, and more are allowed since the hound may heal.
            // The harness calls a touch missed whenever a fizzle is there, so one that fizzled and
            // hurt in the same frame would fail here.
            EXPECT_GE(hpNow, hpBefore) << "a miss that hurt\n" << line;
        } else {
            ASSERT_EQ(std::sscanf(line.c_str(), "FIGHT: touch %d hit fizzle none hp %d from %d", &n, &hpNow, &hpBefore), 3)
                << line;
            EXPECT_LT(hpNow, hpBefore) << line;
        }
        // Moves the search to the line break at the end of this line; without the step the same
        // line would be found again and the loop would not end.
        touchAt += line.size();
    }
    EXPECT_GE(touches, 1) << out;

    // The burst struck every creature it landed among, and only those.
    ASSERT_NE(out.find("FIGHT: burst flew true"), std::string::npos) << out;
    // Counts the living creatures within reach, so that the loop cannot pass by having found
    // nobody to judge.
    int burnt = 0;
    // The harness walks a Lua table with pairs, whose order is not defined, so the lines may come
    // in any order and are told apart only by the name in them.
    for (size_t at = out.find("FIGHT: burst on "); at != std::string::npos; at = out.find("FIGHT: burst on ", at + 1)) {
        char name[32] = {};
        int away = 0, now = 0, then = 0;
        // %31s stops at the first blank, which works because the creature names used by the
        // harness hold none. The distance and the older hit points were read when the spell was
        // cast, the newer ones when the stage ended.
        ASSERT_EQ(std::sscanf(out.c_str() + at, "FIGHT: burst on %31s at %d hp %d from %d", name, &away, &now, &then), 4)
            << out;
        if (then <= 0) continue;  // fallen before it
        // The same 140 is the limit by which the harness decides how many creatures it waits for,
        // so the two must be changed together. The distance counts y by 4/3: a creature 30 to the
        // side and 30 up stands at 50, the root of 900 plus 1600. Creatures from 141 to 170 are
        // judged neither way, as the distance was read at the cast and not at the landing.
        if (away <= 140) {
            EXPECT_LT(now, then) << name << " stood in the burst\n" << out;
            ++burnt;
        } else if (away > 170) {
            // Outside it a creature may only heal.
            EXPECT_GE(now, then) << name << " stood outside the burst\n" << out;
        }
    }
    EXPECT_GE(burnt, 1) << out;

    // Each spell of the spell visuals showed its image where it belongs, in the shot taken then
    // (in its own colours near that point), and its target's hit points fell (the door step: the
    // member's armour class got better).
    struct SVisual {
        // The name given to the cast in the harness, and also the key by which this spell's two
        // lines are found in the output.
        const char* spell;
        // Compared as the beginning of the printed name, so that one entry can stand for several
        // images: SPDIMDR accepts both SPDIMDR1 and SPDIMDR2.
        const char* image;
        // Where the image stood: over the target, 13 below it, near it, at the member's hands,
        // on the way, or one above the member.
        enum { kBelow, kColumn, kNear, kHands, kOnTheWay, kAboveMember } place;
        // Gets a pointer to the first byte of one pixel and says whether it has the visual's
        // colour. A plain function pointer is enough because the lambdas below capture nothing;
        // one that did would not convert to it.
        bool (*colour)(const unsigned char* c);
    };
    // The order must be that of the list visualSpells in the harness, because the shots are taken
    // by index below. A spell added to one list has to be added to the other at the same place,
    // and the expected number of shots raised by one.
    const SVisual visuals[] = {
        {"VMFLAMCL", "FLMSTRK", SVisual::kColumn, [](const unsigned char* c) { return c[0] > 200 && c[2] + 60 < c[0]; }},
        {"VMAIRBST", "SHAIR", SVisual::kBelow, [](const unsigned char* c) { return c[1] > 190 && c[1] > c[0] + 40; }},
        {"VMSCORCH", "SPSCORIC", SVisual::kHands, [](const unsigned char* c) { return c[0] > 220 && c[1] > 160; }},
        {"VMBEAM", "VMBEAMB", SVisual::kHands, [](const unsigned char* c) { return c[2] > 190 && c[2] > c[1] + 30; }},
        {"VMPILLAR", "VMPILLB", SVisual::kNear, [](const unsigned char* c) { return c[0] > 200 && c[1] < 150; }},
        {"VMLEAP", "SPMAGMIS", SVisual::kOnTheWay, [](const unsigned char* c) { return c[2] > 200 && c[2] > c[0] + 40; }},
        {"VMCOMET", "ACOWG1", SVisual::kNear, [](const unsigned char* c) { return c[0] > 220 && c[1] > 200; }},
        {"VMDOOR", "SPDIMDR", SVisual::kAboveMember, [](const unsigned char* c) { return c[2] > 200 && c[0] > c[1] + 40; }},
    };
    for (size_t i = 0; i < std::size(visuals); ++i) {
        const SVisual& v = visuals[i];
        SCOPED_TRACE(v.spell);
        // The blank after the name keeps a spell from being found by the beginning of a longer
        // name. The first match is the line of the shot, since the harness prints the line about
        // the strike only after the shot has been made.
        const size_t seen = out.find(std::string("FIGHT: visual ") + v.spell + " ");
        ASSERT_NE(seen, std::string::npos) << out;
        char image[16] = {};
        int x = 0, y = 0, h = 0, tx = 0, ty = 0, mx = 0, my = 0, sx = 0, sy = 0;
        // Skips the 14 characters of "FIGHT: visual ", the spell's name and one blank, so that
        // reading starts at the image's name: for VMBEAM that is 14 + 6 + 1 = 21 characters into
        // the line. The ten values are all from the frame in which the shot was asked for.
        ASSERT_EQ(std::sscanf(out.c_str() + seen + 14 + std::strlen(v.spell) + 1,
                              "%15s at %d,%d height %d target %d,%d member %d,%d shot at %d,%d", image, &x, &y, &h, &tx,
                              &ty, &mx, &my, &sx, &sy),
                  10)
            << out.substr(seen, 160);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // name begins with the expected text.
        EXPECT_EQ(std::string(image).rfind(v.image, 0), 0u) << image;
        switch (v.place) {
        case SVisual::kBelow:
            EXPECT_EQ(x, tx);
            // World y grows downward, so the image stands one unit below the target's own point,
            // and exactly there: a visual that merely came near it would fail.
            EXPECT_EQ(y, ty + 1);
            break;
        case SVisual::kColumn:
            EXPECT_EQ(x, tx);
            EXPECT_EQ(y, ty + 13);
            break;
        case SVisual::kNear: EXPECT_LT(std::abs(x - tx) + std::abs(y - ty), 60); break;
        // Measured from the member and not from the target: a beam's image stands with the one who
        // casts it, though the spell is aimed at the witch.
        case SVisual::kHands: EXPECT_LT(std::abs(x - mx) + std::abs(y - my), 50); break;
        // The spell also has a controller on the target, which the harness passes over by the same
        // limit of 20, so the image printed is the one still on its way.
        case SVisual::kOnTheWay: EXPECT_GT(std::abs(x - tx) + std::abs(y - ty), 20); break;
        case SVisual::kAboveMember:
            // The door step is cast at the member herself, so the target printed for it is her own
            // place as well.
            EXPECT_EQ(x, mx);
            EXPECT_EQ(y, my - 1);
            break;
        }
        // Three shots of the witch and the gnawer and one of the bolt come first, so the visuals
        // start at 4; the last of the eight, with i at 7, is shot 11 of the 12.
        const test::SShot shot = test::ReadShot(shots[4 + i]);
        int coloured = 0;
        // The box of 81 by 81 pixels reaches 60 up but only 20 down, since the images rise from
        // the point where they stand. It is clipped at the edges of the picture.
        for (int py = std::max(0, sy - 60); py <= sy + 20 && py < shot.height; ++py)
            for (int px = std::max(0, sx - 40); px <= sx + 40 && px < shot.width; ++px)
                if (v.colour(&shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4])) ++coloured;
        // A low bar for 6561 pixels: it asks whether the visual was drawn at all and leaves its
        // size and shape open, as each shot catches its animation at some frame of its own.
        EXPECT_GT(coloured, 12) << "no " << v.image << " drawn near " << sx << "," << sy;
        int now = 0, before = 0;
        const size_t struck = out.find(std::string("FIGHT: visual ") + v.spell + " struck ");
        ASSERT_NE(struck, std::string::npos) << out;
        // The same 14 characters, name and blank are skipped as above, which leaves the reading at
        // the word "struck".
        ASSERT_EQ(std::sscanf(out.c_str() + struck + 14 + std::strlen(v.spell) + 1, "struck %d from %d", &now, &before), 2);
        // One comparison serves all eight: seven lines give hit points, and the door step's line
        // gives the member's armour class, where lower is better too.
        EXPECT_LT(now, before);
    }

    // The bow shoots from the quiver; its arrow leaves beside the member and flies toward the hound.
    EXPECT_NE(out.find("FIGHT: the bow button, weapon SHAFT01\n"), std::string::npos) << out;
    // Printed in the first frame the arrow is seen, with its distance from the member and from the
    // hound at that moment.
    const size_t arrowLeaves = out.find("FIGHT: arrow leaves ");
    ASSERT_NE(arrowLeaves, std::string::npos) << out;
    int fromMember = 0, toHound = 0, arrowInFlight = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + arrowLeaves, "FIGHT: arrow leaves %d from the member toward the hound %d away",
                          &fromMember, &toHound), 2) << out;
    // This distance is the straight line rounded down, not the sum of the two axes used for the
    // bolt.
    EXPECT_LE(fromMember, 64) << out;
    // Printed once the arrow has moved more than 8 units from where it was first seen, so the two
    // distances compared below come from two different points of its flight.
    const size_t flight = out.find("FIGHT: arrow in flight ");
    ASSERT_NE(flight, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + flight, "FIGHT: arrow in flight %d from the hound", &arrowInFlight), 1) << out;
    // An arrow first seen 200 from the hound must be nearer than that later on; one that flew the
    // wrong way or past its target would show the same distance or a greater one.
    EXPECT_LT(arrowInFlight, toHound) << out;

    // The fallen party meets the death screen: time stopped, state word 0x1000, the game-over text;
    // its load button opens the load screen in state 2 with the game destroyed.
    const size_t death = out.find("FIGHT: death screen at ");
    // The position is used below as the start of the search, because the number of frames the
    // death took stands between this text and the rest of the line and differs from run to run.
    ASSERT_NE(death, std::string::npos) << out;
    // The state is printed in hexadecimal, so the 1000 in the text is 0x1000. The closing line
    // break pins the last number to its full length.
    EXPECT_NE(out.find(" running false paused 1 open 1 state 1000 game over 1 text 15730477\n", death), std::string::npos)
        << out;
    // The "false" comes from asking for the current area after the load screen has opened: there
    // is none any more. The harness waits at most 60 frames for that screen after pressing the
    // button.
    EXPECT_NE(out.find("FIGHT: load screen state 2 game false\n"), std::string::npos) << out;
    // The game-over text (the sample's string for it) shows on the death screen and the area's
    // game-over song (34) plays.
    EXPECT_NE(out.find("FIGHT: game over song 34 text shown true: "), std::string::npos) << out;
    // The harness prints the text itself after the colon, so a line break right behind it would
    // mean that the string was empty. An empty string might still be reported as shown, which the
    // check above would accept.
    EXPECT_EQ(out.find("FIGHT: game over song 34 text shown true: \n"), std::string::npos) << "an empty text\n" << out;

    // A creature of the sample uses the cone: the witch's script sprays the member, once.
    EXPECT_NE(out.find("FIGHT: the witch sprayed, the member hp "), std::string::npos) << out;
    // The harness sets the variable to 1 to let the witch begin and writes nothing else to it, so
    // the 2 read after the member was hurt shows that the game's side moved it on.
    EXPECT_NE(out.find(", her variable 2\n"), std::string::npos) << out;
}

}  // namespace
