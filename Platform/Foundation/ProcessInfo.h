// The system clock that event timestamps are taken on (touches, key commands, motion samples):
// seconds since an arbitrary start, never going back. On Linux it is SDL's tick clock, the clock of
// SDL's event timestamps; tests may replace it.
#pragma once

double ProcessInfoSystemUptime();
// Null restores the default clock.
void SetProcessInfoUptimeClock(double (*clock)());
