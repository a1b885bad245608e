// Process entry: the command line arrives already split, as UTF-8.
#include "core/game_main.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
