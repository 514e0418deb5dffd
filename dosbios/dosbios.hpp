#pragma once
// The BIOS video and keyboard wrappers and the BIOS data area record.

#include "dosbios/clearscr.hpp"
#include "dosbios/readcurs.hpp"
#include "dosbios/readkb.hpp"
#include "dosbios/readvgad.hpp"
#include "dosbios/readvide.hpp"
#include "dosbios/s40.hpp"
#include "dosbios/scrolldo.hpp"
#include "dosbios/scrollup.hpp"
#include "dosbios/setposit.hpp"
#include "dosbios/setsizec.hpp"
#include "dosbios/writeatt.hpp"
#include "dosbios/writecha.hpp"
