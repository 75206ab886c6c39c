#pragma once

// For the start-up benchmark: when the environment names a file descriptor in
// QUELVAN_FIRST_PAINT_FD, writes one line to it, "<monotonic clock in ns> <peak resident kB>",
// at the moment the first screen has been painted. The benchmark compares the time with the
// moment it started the process, and the peak (VmHWM) is the memory the process needed up to
// that picture. Does nothing without the variable. Shared by QuelvanDesktop and the bare window
// it is compared with, so both are measured by the same code at the same step.
void reportFirstPaint();
