#pragma once
// The verbs of the pcsim command, one source file each.

#include <string_view>

#include "tools/pcsim/cli.hpp"

namespace pcsim::tool {

struct Verb {
    std::string_view name;
    std::string_view summary;  // one line for pcsim --help
    std::string_view usage;    // the verb's full help: usage line, options, exit status
    int (*run)(Invocation&);
};

extern const Verb kNewVerb;
extern const Verb kRunVerb;
extern const Verb kBootVerb;
extern const Verb kScreenVerb;
extern const Verb kCmosVerb;
extern const Verb kTraceVerb;
extern const Verb kDiskVerb;
extern const Verb kEisaVerb;
extern const Verb kCibVerb;
extern const Verb kBoardVerb;
extern const Verb kTapeVerb;
extern const Verb kKbcVerb;

}  // namespace pcsim::tool
