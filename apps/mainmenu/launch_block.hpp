#pragma once
// The launcher's shared block: the launcher owns it in a DOS memory block for its whole run and
// starts the shell with its far address; the shell keeps its menu position there between runs and
// leaves the command to run at offset 310.

#include <cstddef>
#include <cstdint>

namespace mainmenu {

inline constexpr int kMenuLevels = 10;
inline constexpr size_t kCommandSize = 130;
inline constexpr size_t kLaunchBlockSize = 600;  // as the launcher allocates it

struct [[gnu::packed]] MenuLevelRecord {
    int16_t selected;  // index into the level's table, -1 none
    int16_t handle;    // the level's dialog in the current run
    uint8_t rest[22];  // group definition and table pointer: zeros (host objects have no far address)
};
static_assert(sizeof(MenuLevelRecord) == 26);

struct [[gnu::packed]] LaunchBlock {
    uint16_t flags;
    int16_t depth;
    int16_t error;  // the launcher's failed start of the last command, while flag 0020h is set
    MenuLevelRecord levels[kMenuLevels];
    uint8_t unused[44];
    char command[kCommandSize];
    char config_path[kLaunchBlockSize - 440];  // the System Configuration diskette's directory
};
static_assert(offsetof(LaunchBlock, depth) == 2);
static_assert(offsetof(LaunchBlock, error) == 4);
static_assert(offsetof(LaunchBlock, levels) == 6);
static_assert(offsetof(LaunchBlock, unused) == 266);
static_assert(offsetof(LaunchBlock, command) == 310);
static_assert(offsetof(LaunchBlock, config_path) == 440);
static_assert(sizeof(LaunchBlock) == kLaunchBlockSize);

namespace launch_flag {
inline constexpr uint16_t kRunUnchanged = 0x0001;  // no " /p" suffix; Exit leaves with 130
inline constexpr uint16_t kMono = 0x0002;
inline constexpr uint16_t kMouse = 0x0004;
inline constexpr uint16_t kLongScreen = 0x0008;
inline constexpr uint16_t kDirectVideo = 0x0010;
inline constexpr uint16_t kLaunchFailed = 0x0020;
inline constexpr uint16_t kAdvanced = 0x0040;
inline constexpr uint16_t kFirstStart = 0x0080;
inline constexpr uint16_t kConfigProblem = 0x0100;
inline constexpr uint16_t kCommandUnchanged = 0x0200;
inline constexpr uint16_t kBackToConfigure = 0x0400;
inline constexpr uint16_t kBasicMethod = 0x0800;
inline constexpr uint16_t kModelItem = 0x1000;
}  // namespace launch_flag

// The shell's exit codes.
inline constexpr int kExitDone = 128;
inline constexpr int kExitLaunch = 129;
inline constexpr int kExitFatal = 130;

}  // namespace mainmenu
