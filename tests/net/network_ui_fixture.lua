-- The UI scripts' side of the network object in the network tests: the slot-clearing calls are
-- recorded, and a session entry reads back as one line.
cleared = {}

function clearCharacterSlot(n, hosting)
  cleared[#cleared + 1] = "character " .. n .. " " .. tostring(hosting)
end

function clearPlayerSlot(n, hosting)
  cleared[#cleared + 1] = "player " .. n .. " " .. tostring(hosting)
end

function Velmora_SetOverlay(overlay)
end

-- The recorded calls since the last take, comma-separated.
function takeCleared()
  local text = table.concat(cleared, ",")
  cleared = {}
  return text
end

-- mp_sessions[index] as "field=value" words; the password shows only whether there is one.
function describeSession(index)
  local entry = type(mp_sessions) == "table" and mp_sessions[index] or nil
  if type(entry) ~= "table" then
    return "none"
  end
  local password = entry.password == nil and "nil" or (entry.password == "" and "empty" or "set")
  return string.format("name=%s password=%s description=%s flags=%s max_players=%s port=%s players=%s",
    tostring(entry.name), password, tostring(entry.description), tostring(entry.flags),
    tostring(entry.max_players), tostring(entry.port), tostring(entry.players))
end

-- What the world screen calls as a chat line arrives.
function updateMPChatPreview(text)
end

function updateChatViewed()
end
