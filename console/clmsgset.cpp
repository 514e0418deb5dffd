// The console library's own texts, code page 437.
#include "console/clmsg.hpp"

namespace {

// The kClMsg numbers index these arrays by position, so a text inserted or moved here must move in
// all five languages and in the enumeration.
const char* const kEnglish[kClMsgCount] = {
    CL_ENTER_GLYPH " = Continue",
    "F2 = Continue",
    "Passed",
    "Failed",
    "ERROR",
    "F2 = Continue, ESC = Quit",
    "ESC = Quit",
    "WARNING",
    "Press any key to continue.",
};

// The byte 81h is u with umlaut in code page 437. Its literal ends right after the escape, because
// the following c is a hex digit and would be taken into it.
const char* const kGerman[kClMsgCount] = {
    CL_ENTER_GLYPH " = Fortfahren",
    "F2 = Fortfahren",
    "in Ordnung",
    "nicht in Ordnung",
    "Fehler",
    "F2 = Fortfahren, ESC = Abbruch",
    "ESC = Beenden",
    "WARNUNG",
    "Zum Fortfahren beliebige Taste dr\x81"
    "cken.",
};

const char* const kSpanish[kClMsgCount] = {
    CL_ENTER_GLYPH " = Continuar",
    "F2 = Continuar",
    "Superado",
    "No superado",
    "ERROR",
    "F2 = Continuar, ESC = Salir",
    "ESC = Salir",
    "ATENCION",
    "Pulsar cualquier tecla para continuar.",
};

// The byte 82h is e with acute accent; the u after it is no hex digit, so the literal needs no
// split.
const char* const kFrench[kClMsgCount] = {
    CL_ENTER_GLYPH " = Continuer",
    "F2 = Continuer",
    "R\x82ussi",
    "Echou\x82",
    "ERREUR",
    "F2 = Continuer, ECHAP = Quitter",
    "ECHAP = Quitter",
    "ATTENTION",
    "Appuyez sur une touche quelconque pour continuer.",
};

const char* const kItalian[kClMsgCount] = {
    CL_ENTER_GLYPH " = Continua",
    "F2 = Continua",
    "Superato",
    "Fallito",
    "ERRORE",
    "F2 = Continua, ESC = Esce",
    "ESC = Esce",
    "ATTENZIONE",
    "Premere un tasto qualsiasi per continuare.",
};

}  // namespace

// Rows stand in order of language number, and the null msg ends the search.
const lng_msg cl_msg_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

const char* const* cl_msg_set() {
    return cl_msg_get(cl_msg_lng_msg);
}
