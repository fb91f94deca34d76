#pragma once

// Registers the behaviours of src/world/ with the loader and with by-name calls.
void RegisterWorldTypes();
