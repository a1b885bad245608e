#pragma once

class CResourceFactory;

// Puts the picture, font and movie resource classes into a factory's core table. The application
// calls it once at start-up on the factory it installs; until then those types load as plain
// resources.
void RegisterMediaResourceTypes(CResourceFactory& factory);
