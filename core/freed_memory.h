#pragma once

// The pictures of a record (the camera's capture, a notice's picture) take megabytes while they
// are decoded, scaled and encoded on worker threads. The C library keeps what they free in its
// allocation arenas for later, so a process that has done that work once would stay that much
// larger for the rest of the day.
namespace freed_memory {

// Hands the unused pages of every arena back to the system, a second later and on a thread of
// its own: it takes a few milliseconds, which neither the interface thread nor the photo's way
// to its file should wait for. A call while one is still pending adds nothing. Call it on the
// interface thread once a large picture has been freed.
void returnToSystemSoon();

} // namespace freed_memory
