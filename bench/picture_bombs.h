#pragma once

// The growth of resident memory while the app decodes a picture of the service whose decoding
// would take far more memory than the picture shown (a 16-bit or grey PNG, an interlaced one, a
// GIF restoring its frames, a progressive JPEG, a baseline JPEG whose scan carries one
// component, a lossless WebP, all of 4096 × 4096: the tests' own,
// tests/support/test_pictures.h), and two ordinary ones for comparison. Each is decoded by the
// app's image loader, on the loader's thread, as each place that shows the service's pictures
// asks for it: a notice's picture (918 pixels wide, in at most 4 Mi pixels), the company's logo
// on the title bar (240 pixels wide) and the login picture (632). Prints one row per picture and
// place: the peak resident memory over what was resident just before (the kernel's high-water
// mark, reset before each decoding), the decoding's time, and whether the picture was shown or
// refused; the largest of `runs` runs. Returns 0, or 2 when a decoding did not end.
int measurePictureBombs(int runs);
