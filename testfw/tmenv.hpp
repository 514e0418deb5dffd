#pragma once
// The program's environment as the framework reads and writes it.

#include <optional>
#include <string>

// The value of a variable (name matched without regard to case), or nothing when it is not set.
std::optional<std::string> tm_getenv(const char* name);

// Puts "NAME=value" into the environment through a copy kept in one of 20 slots; a full
// environment ends the program with "Out of Environment Space". Without "=" or with an empty name
// nothing is done.
void tm_env_put(const char* assignment);

// The slots' strings, for inspection: null for an empty slot.
const char* tm_env_slot(int index);
