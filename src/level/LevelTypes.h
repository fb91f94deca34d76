#pragma once

// Registers the behaviours of src/level/ with the loader and with by-name calls.
void RegisterLevelTypes();
