#pragma once
// The CFG text read back: functions in record order, each with its choices, or for Special Regions
// its subfunctions with theirs.

#include <string>
#include <vector>

namespace boardovl {

struct CfgChoiceList {
    std::string name;  // the subfunction's name; the function's own for a function without any
    std::vector<std::string> choices;
};

struct CfgFunction {
    std::string name;
    std::string group;                 // "" outside a group
    std::vector<CfgChoiceList> lists;  // one, or one per subfunction
};

std::vector<CfgFunction> parse_cfg(const std::string& text);

}  // namespace boardovl
