-- The labels of the sample's menus in English. A language folder (lang/<code>/override) may hold
-- its own L_en_US.lua with the same labels in its language.
uiLabels = {
	SAMPLE_NAME = "Ashcrest",
	START_TITLE = "Ashcrest",
	START_SUBTITLE = "A sample installation of the Velmora engine",
	START_NEW_GAME = "New Game",
	START_NEW_GAME_TIP = "Make a character and set out",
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
	LOAD_TITLE = "Saved Games",
	LOAD_LOAD = "Load",
	GLADE_STIRS = "A breeze stirs the glade.",
}
