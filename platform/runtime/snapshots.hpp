#pragma once
// Snapshots of a run: at each point where the operator is shown the picture (a keyboard wait, a wait
// of 500 ms or more), the monitor's picture as DIR/NNNN.png when it differs from the last one there.
// The programs of a run find the directory in the host environment's PCSIM_SNAPSHOTS.

#include <string>

namespace pcsim {

class Machine;

inline constexpr const char* kSnapshotsVariable = "PCSIM_SNAPSHOTS";

void install_snapshot_writer(Machine& m, const std::string& dir);
// The next snapshot's number: one past the highest NNNN.png in the directory.
int next_snapshot_number(const std::string& dir);

}  // namespace pcsim
