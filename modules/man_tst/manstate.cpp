// The module's state across subtests, its messages and its error reports.

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "testfw/testfw.hpp"

ManState& man_state() {
    static ManState s;
    return s;
}

const char* man_msg(int n) {
    return module_msgs()[n];
}

void man_report(int number, const std::string& text) {
    tm_report_error(text.c_str(), uint16_t(number), 0);
}
