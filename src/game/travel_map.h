#pragma once

// The world map the party travels on between areas. It holds nothing until a world map is loaded.
class CTravelMap {};
