/*
 * Declares typerate's message table, whose length only its closing row tells.
 */
#pragma once
#include "console/clmsg.hpp"

extern const lng_msg kTyperateText[];
