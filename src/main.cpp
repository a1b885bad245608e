// Process entry.
#include <SDL.h>

int main(int argc, char** argv) {
    SDL_Log("Velmora engine: the foundation is built; start-up ends here until the application object exists");
    return 0;
}
