// The simulator's clock: every time it keeps (motor, line, reactions) is on it.
#pragma once

#include <chrono>

using THorloge = std::chrono::steady_clock;
using TInstant = THorloge::time_point;
