// Code page 437 texts.
#include "window/winlang.hpp"

const char* const kWinTextError[kLanguages] = {"Error", "Fehler", "Error", "Erreur", "Errore"};
// \x9A is U umlaut. The literal is split there because the following C is a hex digit and would be
// read as part of the escape.
const char* const kWinTextBackspace[kLanguages] = {"BACKSPACE",
                                                   "R\x9A"
                                                   "CKSCHRITT",
                                                   "BACKSPACE", "RETOUR ARRIERE", "TASTO ALL'INDIETRO"};
const char* const kWinTextEsc[kLanguages] = {"ESC", "ESC", "ESC", "ECHAP", "ESC"};
