-- The UI script functions the world screen calls, recording each call in `calls`.
calls = {}
local function record(text) calls[#calls + 1] = text end

areaItems = {AREA_MAP_BACKGROUND = {0, 0, 1024, 100}}
areaScreens = {AREA_MAP_TARGET = {112, 84, 800, 600}}

local function rect(list, name)
  local r = list[name]
  if r == nil then return 0, 0, 0, 0 end
  return r[1], r[2], r[3], r[4]
end

function checkAreaTitlePop() record("checkAreaTitlePop") end
function popSidebars() record("popSidebars") end
-- In place of the engine's own global functions, which the catalog's start registers: the fixture
-- installs these again after it.
function installStandIns()
  function Velmora_GetArea(name) record("Velmora_GetArea " .. name) return rect(areaItems, name) end
  function Velmora_GetAreaScreen(name) record("Velmora_GetAreaScreen " .. name) return rect(areaScreens, name) end
  function Velmora_SetBackground(name) record("Velmora_SetBackground " .. tostring(name)) end
  function Velmora_Log(value) record("Velmora_Log " .. tostring(value)) end
end
installStandIns()

-- The message box's, the conversation panel's and the chat's functions record their arguments
-- as they arrive.
function addCombatLogLine(text) record("addCombatLogLine " .. text) end
function addDialogMessage(line, marker, flag)
  record("addDialogMessage " .. line .. "|" .. tostring(marker) .. "|" .. tostring(flag))
end
function resizeDialog() record("resizeDialog") end
function updateMPChatPreview(text) record("updateMPChatPreview " .. text) end
function updateChatViewed() record("updateChatViewed") end
