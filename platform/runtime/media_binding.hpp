#pragma once
// A state belongs to the machine directory it lies in. One last used in another directory (the
// machine copied or moved, or the state file copied from another machine) takes its own
// directory's profile for its drives again, so it never reaches another machine's media.

#include <string>

#include "platform/machine/machine.hpp"

namespace pcsim {

enum class MediaBinding {
    bound,    // the state was last used here
    rebound,  // it came from elsewhere: its drives are this machine's profile's again
    foreign,  // it came from elsewhere and was left so (a read-only look writes nothing)
};

// Checks where the state was last used and, unless `read_only`, binds it to this directory: the
// drives read from the profile again when it came from elsewhere, with a note on standard error.
MediaBinding bind_media_to_machine_dir(Machine& m, bool read_only);

// Records this directory as the state's without touching the drives (a machine just powered on).
void record_machine_dir(Machine& m);

}  // namespace pcsim
