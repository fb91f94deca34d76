#pragma once

// Registers the behaviours of src/shooting/ with the loader and with by-name calls.
void RegisterShootingTypes();
