#pragma once

// The kind of item a gift ball of the coin pusher unlocks.
enum class GiftType { Cannon = 0, HitEffect = 1, Trail = 2 };
