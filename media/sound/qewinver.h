// qewinver.h: which family of the original platform the program runs on; the
// engine chose its wave reader by it. Here the answer is always 3, the
// family with the full set of services.
#pragma once

// 1, 2 (the family whose wave reader read AVI files), 3 or 4.
int qeWinGetPlatform();
