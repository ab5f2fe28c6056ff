#pragma once

#include <cstdint>
#include <string>

// Pictures for the seeded album, drawn here so that no photograph of anyone else's ships
// with the program: block-world scenes of flat shapes and gradients, as packed PNG files.
namespace postpictures {

constexpr int sceneCount = 8;

// Scene `scene` (0 to sceneCount - 1, taken modulo): 0 sunset over the sea, 1 a block house
// in a meadow, 2 cherry trees, 3 a night sky with the moon, 4 a cave with ores, 5 snowy
// mountains by a lake, 6 a farm, 7 a slime. `variant` shifts colours and placement.
std::string draw(int scene, int width, int height, std::uint32_t variant);

} // namespace postpictures
