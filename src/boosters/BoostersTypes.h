#pragma once

// Registers the behaviours of src/boosters/ with the loader and with by-name calls.
void RegisterBoostersTypes();
