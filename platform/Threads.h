// Whether the program may start threads of its own. The web build runs on the
// browser's one thread: there the decoders and writers do their work on the
// calling thread instead (the track decoded whole before it plays).
#pragma once

namespace platform {

bool threadsAvailable();

}  // namespace platform
