#pragma once

// Registers the behaviours of the scenes between levels.
void RegisterShopTypes();
