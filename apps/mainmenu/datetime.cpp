// The "Set Date & Time" dialog, which no menu item opens: DOS's date and time in the country's
// order and separators, set when a field is left or Ok is chosen, put back on Cancel.

#include <string>

#include "apps/mainmenu/dialogs.hpp"
#include "cui/cui.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/doscall/country.hpp"

namespace mainmenu {

namespace dc = pcsim::doscall;

namespace {

constexpr char kNoCountry[] =
    "\nThe country dependent information needed for setting the date and time cannot be read. The "
    "utility cannot be run.";
constexpr char kBadDate[] = "\nThe specified date is not valid. Type a new date and press [Enter].";
constexpr char kBadTime[] = "\nThe specified time is not valid.  Type a new time and press [Enter].";
constexpr int16_t kValueColumn = 6;  // where "%" stands in "Date  %..."

constexpr char kDateHelp[] =
    "\nType the date in month-day-year format.  Use the arrow keys to move between the date and time.  "
    "Type the time in hour-minute-second format.  When the date and time are correct, press [Enter].  "
    "Once you set the date and time, your computer will keep track of it, even when you turn your "
    "computer off. \n\nTo cancel, use [Tab] to select <Cancel>. \n\nIf the date and time are wrong every "
    "time you turn on your computer, your computer's batteries may need to be replaced.";
constexpr char kTimeHelp[] =
    "\nType the date in month-day-year format. Use the arrow keys to move between the date and time. "
    "Type the time in hour-minute-second format. When the date and time are correct, press [Enter]. "
    "Once you set the date and time, your computer will keep track of it, even when you turn your "
    "computer off. \n\nTo cancel, use [Tab] to select <Cancel>. \n\nIf the date and time are wrong every "
    "time you turn on your computer, your computer's batteries may need to be replaced.";

// The parts of a date in the country's order: m, d, y.
std::string date_order(uint16_t format) {
    // datetime_screen turns away formats above 2 first, so the last case stands for 2 alone.
    return format == 0 ? "mdy" : format == 1 ? "dmy" : "ymd";
}

std::string spelled(char part) {
    // 'm' gives "mm" and 'y' gives "yyyy"; with the order mdy and the separator '-', the label
    // ends in "(mm-dd-yyyy)".
    return part == 'y' ? "yyyy" : std::string(2, part);
}

cui_date read_date() {
    const dc::Date d = dc::get_date();
    return {d.day, d.month, int16_t(d.year)};
}

cui_time read_time() {
    const dc::Time t = dc::get_time();
    return {t.hour, t.minute, t.second};
}

bool set_date(const cui_date& d) {
    // The sign is tested before the cast, since a year of -1 would become 65535.
    return d.year > 0 && dc::set_date(uint16_t(d.year), d.month, d.day);
}

bool set_time(const cui_time& t) {
    return dc::set_time({t.hour, t.minute, t.second, 0});
}

}  // namespace

void datetime_screen() {
    const dc::Result<dc::CountryInfo> country = dc::country_info();
    // Without a usable country record there is no field order or separator to build the dialog
    // from, so it ends before anything is opened or changed.
    if (!country.ok() || country.value.date_format > 2) {
        msg_box(kBoxWarning, kNoCountry);
        return;
    }
    const char ds = country.value.date_separator[0], ts = country.value.time_separator[0];
    const std::string order = date_order(country.value.date_format);
    // Ten blanks keep the place where the value is drawn, from column 6 on: a date such as
    // 01-31-1992 fills all ten, a time uses eight.
    const std::string reserved(10, ' ');
    // The field definitions below point into these strings, so the strings have to outlive them.
    const std::string date_label = "Date  " + reserved + "  (" + spelled(order[0]) + ds + spelled(order[1]) +
                                   ds + spelled(order[2]) + ")";
    const std::string time_label = "Time  " + reserved + "  (hh" + ts + "mm" + ts + "ss)";
    const std::string date_template = std::string() + order[0] + ds + order[1] + ds + order[2];

    // Both variables are edited in place through the fields' value pointers, so they hold the
    // user's input when cui_run returns; the kept copies are what Cancel goes back to.
    cui_date date = read_date();
    cui_time time = read_time();
    const cui_date kept_date = date;
    const cui_time kept_time = time;
    // Records that the clock was changed here. Cancel puts the time back only then; otherwise it
    // would turn an untouched clock back to the moment the dialog opened.
    bool time_set = false;

    cui_field_def date_field{};
    date_field.type = kCuiDate;
    date_field.label_row = 1;
    date_field.label_col = 1;
    date_field.label = date_label.c_str();
    date_field.value_row = 0;
    date_field.value_col = kValueColumn;
    date_field.display_width = 10;
    date_field.value_width = 10;
    date_field.value = &date;
    date_field.extra = date_template.c_str();
    // Leaving the field makes cui_run return, which lets the loop below apply a changed value at
    // once.
    date_field.flags = kCuiReturnOnLeave;
    date_field.help = kDateHelp;
    cui_field_def time_field{};
    time_field.type = kCuiTime;
    time_field.label_row = 3;
    time_field.label_col = 1;
    time_field.label = time_label.c_str();
    time_field.value_row = 0;
    time_field.value_col = kValueColumn;
    time_field.display_width = 8;
    time_field.value_width = 8;
    time_field.value = &time;
    time_field.flags = kCuiReturnOnLeave | kCuiRunningClock;
    time_field.help = kTimeHelp;
    date_field.next = &time_field;
    time_field.previous = &date_field;
    cui_group_def group{};
    group.first = &date_field;
    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = 1;
    cancel.help = "\nSelect <Cancel> to cancel the current operation.\n ";
    cancel.hotkey = 0x011B;
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = 2;
    ok.help = "\nSelect <Ok> to continue.\n ";
    ok.hotkey = 0x1C0D;
    ok.link = &cancel;
    cancel.back = &ok;
    const cui_handle h = cui_create(kCuiDialog, 0, "Set Date & Time", nullptr, &group, &ok);
    if (h < 0) return;
    cui_display(h);

    // A refused value: the warning, the current value read back, redrawn (and focused).
    auto refuse_date = [&](bool focus) {
        msg_box(kBoxWarning, kBadDate);
        date = read_date();
        cui_set(h, kCuiSetField, &date_field);
        if (focus) cui_set(h, kCuiSetFocusField, &date_field);
    };
    auto refuse_time = [&](bool focus) {
        msg_box(kBoxWarning, kBadTime);
        time = read_time();
        cui_set(h, kCuiSetField, &time_field);
        if (focus) cui_set(h, kCuiSetFocusField, &time_field);
    };
    for (bool done = false; !done;) {
        // A fresh result for each run, so that no code or field of the previous pass is taken for
        // a new one.
        cui_result r{};
        cui_run(h, &r);
        // Leaving a field may already have set the DOS date or time, so Cancel has to write the
        // old values back rather than just close.
        if (r.code == 1) {
            (void)set_date(kept_date);
            if (time_set) (void)set_time(kept_time);
            done = true;
        } else if (r.code == 2) {
            // Ok tries both values even when the date is refused, and the dialog ends only when
            // both were taken. With a bad date and a good time, the time is set, the date is read
            // back and the loop goes on.
            const bool date_taken = set_date(date);
            if (!date_taken) refuse_date(false);
            if (set_time(time)) {
                time_set = true;
                done = date_taken;
            } else {
                refuse_time(true);
            }
        } else if (r.code == kCuiResultLeft && r.field && (r.field->flags & kCuiModified)) {
            // Clearing the flag keeps an unchanged field from being set again the next time it is
            // left. The cast drops the high bits that ~ yields after promotion to int.
            r.field->flags &= uint16_t(~kCuiModified);
            if (r.field == &time_field) {
                // The call in the condition both checks the value and changes the clock.
                if (set_time(time))
                    time_set = true;
                else
                    refuse_time(true);
            } else if (r.field == &date_field && !set_date(date)) {
                refuse_date(true);
            }
        }
    }
    cui_close(h);
}

}  // namespace mainmenu
