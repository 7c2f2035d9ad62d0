#pragma once

// How many of `alivePlayers` racers may finish when `eliminationPercentage` of them (a share, 0.3
// for 30 %) are to be knocked out: the knocked-out number is the share of the racers rounded up,
// worked out in single precision (0.3 x 10 is exactly 3 there), and nobody is knocked out of a
// one-player race or with a share of 0 or less.
int RaceQuota(int alivePlayers, float eliminationPercentage);
