#pragma once
// The four services as the set-up menu shell supplies them: texts are their own references, and
// the allocation ends the program when it cannot be met (a request above 65535 bytes, or memory
// exhausted): the library is shut down, INT 24h given back, text mode 3 set, the message shown, a
// key waited for, and the program ends with exit code 130.

#include "cui/cui.hpp"

cui_services cui_shell_services();
// Bytes the allocator may still hand out; -1 (the default) for no limit but the host's.
void cui_shell_set_budget(long bytes);
// Called on the failure path before the message: the shell gives INT 24h back to DOS here.
void cui_shell_set_before_exit(void (*fn)());
