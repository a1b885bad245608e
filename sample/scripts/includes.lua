-- UI scripts of the sample installation, run once the resource catalog has started.

-- Writes the settings table back as one SetPrivateProfileString call per key, in a stable order,
-- so that the file rebuilds the table when run after the engine's bootstrap definitions.
function printIni(file)
	local sections = {}
	for name, entries in pairs(options) do
		if type(name) == "string" and type(entries) == "table" then
			sections[#sections + 1] = name
		end
	end
	table.sort(sections)
	for _, section in ipairs(sections) do
		local keys = {}
		for key, value in pairs(options[section]) do
			if type(key) == "string" and (type(value) == "string" or type(value) == "number") then
				keys[#keys + 1] = key
			end
		end
		table.sort(keys)
		for _, key in ipairs(keys) do
			Velmora_WriteINILine(file, string.format("SetPrivateProfileString(%q, %q, %q)\n",
				section, key, tostring(options[section][key])))
		end
	end
end

-- The game's reset calls these once per new or loaded game: the journal's quest list and the
-- bestiary start empty and ordered.
quests = quests or {}
bestiary = bestiary or {}
function initQuests()
	quests = {}
end
function sortBestiary()
	table.sort(bestiary, function(a, b) return tostring(a) < tostring(b) end)
end
-- The engine calls this when the protagonist changes: quest texts carry its tokens, so the list is
-- made again (the sample has no quests of its own yet, and keeps the ones scripts added).
function buildQuestsTable()
	questsBuilt = (questsBuilt or 0) + 1
	local rebuilt = {}
	for i, quest in ipairs(quests) do rebuilt[i] = quest end
	quests = rebuilt
end
