-- The labels of the sample's menus in English. A language folder (lang/<code>/override) may hold
-- its own L_en_US.lua with the same labels in its language.
uiLabels = {
	SAMPLE_NAME = "Ashcrest",
	START_TITLE = "Ashcrest",
	START_SUBTITLE = "A sample installation of the Velmora engine",
	START_ABOUT = "About",
	START_ABOUT_TIP = "Who made this and why",
	START_QUIT_TIP = "Back to the desktop",
	ABOUT_TITLE = "About Ashcrest",
	ABOUT_BODY = "Everything here was made for the engine's own tests: the pictures are drawn by its tools, the music is synthesised and the texts are its own.",
	ABOUT_BACK = "Back",
}
