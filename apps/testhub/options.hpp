#pragma once
// The five test options that the test manager sets for every module it starts.

// Enter on "Set Test Options": the options read, edited and all five put into the environment.
void testhub_options();
// /E: the "rem set" lines with the built-in defaults.
void testhub_print_env();
