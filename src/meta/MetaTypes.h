#pragma once

// Registers the behaviours of src/meta/ with the loader and with by-name calls.
void RegisterMetaTypes();
