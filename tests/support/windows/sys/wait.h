#pragma once
// The Windows build of the tests: what the POSIX header would declare is in posix-for-tests.h.
#include "../posix-for-tests.h"
