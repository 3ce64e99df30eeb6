#pragma once

namespace kv {

// Opens /dev/null onto whichever of the standard input, output and error the
// process was started without. Otherwise the next file, socket or event the
// process opens takes that number, and what is written to the standard error
// (or read from the input) goes to it instead. Call first thing in main.
void OpenMissingStandardStreams();

}  // namespace kv
