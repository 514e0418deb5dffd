// The TOML parser's compiled part, built into this library so that programs need no shared copy.
#define TOML_IMPLEMENTATION
#include "platform/machine/toml.hpp"
