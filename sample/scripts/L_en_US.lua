-- The labels of the sample's menus in English. A language folder (lang/<code>/override) may hold
-- its own L_en_US.lua with the same labels in its language.
uiLabels = {
	SAMPLE_NAME = "Ashcrest",
	START_TITLE = "Ashcrest",
	START_SUBTITLE = "A sample installation of the Velmora engine",
	START_NEW_GAME = "New Game",
	START_NEW_GAME_TIP = "Make a character and set out",
	START_CREATE_PARTY = "Create Party",
	START_CREATE_PARTY_TIP = "Set out with a party of up to six",
	PARTY_TITLE = "Your Party",
	PARTY_HINT = "Delete whom you will not take; Create makes a character of your own in an empty slot.",
	PARTY_EMPTY_SLOT = "(empty)",
	PARTY_BACK = "Back",
	PARTY_DONE = "Set Out",
	START_LOAD_GAME = "Load Game",
	START_LOAD_GAME_TIP = "Go on with a saved game",
	START_ABOUT = "About",
	START_ABOUT_TIP = "Who made this and why",
	START_QUIT_TIP = "Back to the desktop",
	ABOUT_TITLE = "About Ashcrest",
	ABOUT_BODY = "Everything here was made for the engine's own tests: the pictures are drawn by its tools, the music is synthesised and the texts are its own.",
	ABOUT_BACK = "Back",
	WELCOME_TITLE = "Welcome",
	WELCOME_BODY = "Ashcrest is small: one character, one glade and the engine's own pictures.",
	WELCOME_GO_ON = "Go on",
	POPUP_DONE = "Done",
	IDENTIFY_BUTTON = "Identify",
	DONE_BUTTON = "Done",
	INVENTORY_BUTTON = "Items",
	LOAD_TITLE = "Saved Games",
	LOAD_LOAD = "Load",
	GLADE_STIRS = "A breeze stirs the glade.",
	HALL_REACHED = "You stand in the middle of the hall.",
	AREA_TITLE_SAMPLE = "The Glade of Ashcrest",
	DIALOG_MORE_REPLIES = "More...",
	CONTAINER_CHEST = "In the chest",
	CONTAINER_GROUND = "On the ground",
	CONTAINER_PACK = "Your pack",
	-- The difficulty kinds, as the notice of a changed difficulty names them.
	DIFFICULTY_LABEL_STORYMODE_MIXED = "Story",
	DIFFICULTY_LABEL_EASY_MIXED = "Easy",
	DIFFICULTY_LABEL_NORMAL_MIXED = "Normal",
	DIFFICULTY_LABEL_CORERULES_MIXED = "Core rules",
	DIFFICULTY_LABEL_HARD_MIXED = "Hard",
	DIFFICULTY_LABEL_INSANE_MIXED = "Insane",
	DIFFICULTY_LABEL_LEGACYOFZULAR_MIXED = "Legacy",
}
-- The record's script panel: its three fixed entries and the smart script's description.
uiLabels.CHARACTER_SCRIPT_NONE = "No script"
uiLabels.CHARACTER_SCRIPT_SMART_SCRIPT = "Party script"
uiLabels.CHARACTER_SCRIPT_BLANK_SCRIPT = "Blank script"
uiLabels.CHARACTER_SCRIPT_SMART_SCRIPT_DESCRIPTION = "The script the member's class follows in the party, with the options chosen below."
-- The record's party-AI options.
uiLabels.CHARACTER_AI_OPTION_1 = "Attacks enemies"
uiLabels.CHARACTER_AI_OPTION_2 = "Picks the weakest enemy"
uiLabels.CHARACTER_AI_OPTION_3 = "Picks the strongest enemy"
uiLabels.CHARACTER_AI_OPTION_4 = "Uses items"
uiLabels.CHARACTER_AI_OPTION_5 = "Uses special abilities"
uiLabels.CHARACTER_AI_OPTION_6 = "Casts offensive spells"
uiLabels.CHARACTER_AI_OPTION_7 = "Casts defensive spells"
uiLabels.CHARACTER_AI_OPTION_8 = "Finds traps"
uiLabels.CHARACTER_AI_OPTION_9 = "Hides in shadows"
uiLabels.CHARACTER_AI_OPTION_10 = "Sings its song"
uiLabels.CHARACTER_AI_OPTION_11 = "Turns the dead"
