#pragma once

// Registers the behaviours of src/services/ with the loader and with by-name calls.
void RegisterServicesTypes();
