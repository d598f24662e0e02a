// SPDX-License-Identifier: MIT
// One include, compiled as a source file of one floor is: found when that floor may see it,
// not found when it lies above or beside.
#include QUOREL_PROBE_HEADER
