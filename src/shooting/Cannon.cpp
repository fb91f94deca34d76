#include "shooting/Cannon.h"
