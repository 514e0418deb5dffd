// The keyboard module's texts in English, German, Spanish, French and Italian.
#include "modules/kbd_tst/kbd_tst.hpp"

namespace {

// The position in the table is the message number, which kbd_tst.cpp uses as an index, so the
// empty strings hold places and must not be removed. Some texts are reached by counting on from
// another: 10 to 13 are four lines of help, 17 and 18 a pair, 30 and 31 another. An entry too many
// fails to compile, but a missing one shifts those after it and leaves a null pointer at the end.
// \x18 and \x19 are the up and down arrows of the PC character set.
const char* const kEnglish[kKbdMsgCount] = {
    "Keyboard",
    "",
    "Keyboard Self Test",
    "Keyboard Interrupt Test",
    "Key Strokes Test",
    "Typematic Rate Test",
    "",
    "Keyboard Self Test error",
    "Keyboard Interrupt Test error",
    "Interactive Key Stroke Test error",
    "Press each key to check its operation.",
    "Hold down each key to check repeat function.",
    "Press F1, then Enter if there are no errors.",
    "Press F2, then Enter to record an error.",
    "Do not touch any keys during this test.",
    "101 Key Keyboard",
    "102 Key Keyboard",
    "Press \x18 and \x19 keys to highlight desired keyboard.",
    "Press " CL_ENTER_GLYPH " to select.",
    "",
    "Typematic Rate Test Error",
    "",
    "",
    "All rates were checked, press ENTER to continue.",
    "Characters/second",
    "",
    "",
    "",
    "",
    "",
    "Press down the SPACE BAR for 10 seconds or longer,",
    "and then release.",
};

// Umlauts are single bytes of the PC character set: \x81 is u umlaut and \x84 a umlaut. A hex
// escape takes in as many hex digits as follow, so the literal is closed before a letter from a to
// f: "dr\x81" "cken" would otherwise read 81C as one number. Before h, as in "ber\x81hren", no
// break is needed. Pieces with no comma between them form one entry.
const char* const kGerman[kKbdMsgCount] = {
    "Tastatur",
    "",
    "Tastatur-Selbsttest",
    "Tastatur-Interrupt-Test",
    "Tastenanschlag-Test",
    "Test der Wiederholrate",
    "",
    "Fehler beim Tastatur-Selbsttest",
    "Fehler beim Tastatur-Interrupt-Test",
    "Fehler beim interaktiven Tastenanschlag-Test",
    "Jede Taste dr\x81"
    "cken, um ihre Funktion zu pr\x81"
    "fen.",
    "Jede Taste gedr\x81"
    "ckt halten, um die Wiederholung zu pr\x81"
    "fen.",
    "F1 und dann Eingabe dr\x81"
    "cken, wenn kein Fehler auftrat.",
    "F2 und dann Eingabe dr\x81"
    "cken, um einen Fehler festzuhalten.",
    "W\x84hrend dieses Tests keine Taste ber\x81hren.",
    "Tastatur mit 101 Tasten",
    "Tastatur mit 102 Tasten",
    "Mit den Tasten \x18 und \x19 die Tastatur markieren.",
    "Zum Ausw\x84hlen " CL_ENTER_GLYPH
    " dr\x81"
    "cken.",
    "",
    "Fehler beim Test der Wiederholrate",
    "",
    "",
    "Alle Raten gepr\x81"
    "ft, zum Fortfahren EINGABE dr\x81"
    "cken.",
    "Zeichen/Sekunde",
    "",
    "",
    "",
    "",
    "",
    "Die LEERTASTE mindestens 10 Sekunden gedr\x81"
    "ckt halten",
    "und dann loslassen.",
};

// \xA0, \x82 and \xA2 are a, e and o with an acute accent. None of them stands before a hex digit
// here (n, t, l and s follow), so no literal has to be split; a new text with such a letter after
// the accent would need it.
const char* const kSpanish[kKbdMsgCount] = {
    "Teclado",
    "",
    "Autoprueba del teclado",
    "Prueba de interrupci\xA2n del teclado",
    "Prueba de pulsaciones",
    "Prueba de repetici\xA2n autom\xA0tica",
    "",
    "Error en la autoprueba del teclado",
    "Error en la prueba de interrupci\xA2n del teclado",
    "Error en la prueba interactiva de pulsaciones",
    "Pulse cada tecla para comprobar su funcionamiento.",
    "Mantenga pulsada cada tecla para comprobar la repetici\xA2n.",
    "Pulse F1 y luego Intro si no hay errores.",
    "Pulse F2 y luego Intro para anotar un error.",
    "No toque ninguna tecla durante esta prueba.",
    "Teclado de 101 teclas",
    "Teclado de 102 teclas",
    "Pulse las teclas \x18 y \x19 para marcar el teclado deseado.",
    "Pulse " CL_ENTER_GLYPH " para seleccionar.",
    "",
    "Error en la prueba de repetici\xA2n autom\xA0tica",
    "",
    "",
    "Comprobadas todas las frecuencias, pulse INTRO para continuar.",
    "Caracteres/segundo",
    "",
    "",
    "",
    "",
    "",
    "Mantenga pulsada la BARRA ESPACIADORA 10 segundos o m\xA0s",
    "y luego su\x82ltela.",
};

// \x82 is e acute, \x8A e grave and \x83 a circumflex. The e that often follows \x82 is a hex
// digit, hence the many split literals. Entries 10 to 13 are drawn from column 6 of an 80-column
// screen, so a translation has 74 columns at most.
const char* const kFrench[kKbdMsgCount] = {
    "Clavier",
    "",
    "Autotest du clavier",
    "Test d'interruption du clavier",
    "Test des touches",
    "Test de la r\x82p\x82tition automatique",
    "",
    "Erreur d'autotest du clavier",
    "Erreur du test d'interruption du clavier",
    "Erreur du test interactif des touches",
    "Appuyez sur chaque touche pour v\x82rifier son fonctionnement.",
    "Maintenez chaque touche enfonc\x82"
    "e pour v\x82rifier la r\x82p\x82tition.",
    "Appuyez sur F1, puis Entr\x82"
    "e s'il n'y a pas d'erreur.",
    "Appuyez sur F2, puis Entr\x82"
    "e pour noter une erreur.",
    "Ne touchez aucune touche pendant ce test.",
    "Clavier 101 touches",
    "Clavier 102 touches",
    "Appuyez sur \x18 et \x19 pour choisir le clavier.",
    "Appuyez sur " CL_ENTER_GLYPH " pour s\x82lectionner.",
    "",
    "Erreur du test de r\x82p\x82tition automatique",
    "",
    "",
    "Toutes les vitesses sont v\x82rifi\x82"
    "es, appuyez sur ENTREE.",
    "Caract\x8Ares/seconde",
    "",
    "",
    "",
    "",
    "",
    "Maintenez la BARRE D'ESPACE enfonc\x82"
    "e 10 secondes ou plus,",
    "puis rel\x83"
    "chez-la.",
};

// \x85 is a grave; the space after it ends the escape. Entries 30 and 31 are written from column
// 10 of a window opened with columns 4 to 75, which limits their length as well.
const char* const kItalian[kKbdMsgCount] = {
    "Tastiera",
    "",
    "Autotest della tastiera",
    "Test di interrupt della tastiera",
    "Test dei tasti",
    "Test della ripetizione automatica",
    "",
    "Errore nell'autotest della tastiera",
    "Errore nel test di interrupt della tastiera",
    "Errore nel test interattivo dei tasti",
    "Premere ogni tasto per verificarne il funzionamento.",
    "Tenere premuto ogni tasto per verificare la ripetizione.",
    "Premere F1, poi Invio se non ci sono errori.",
    "Premere F2, poi Invio per registrare un errore.",
    "Non toccare alcun tasto durante questo test.",
    "Tastiera a 101 tasti",
    "Tastiera a 102 tasti",
    "Premere i tasti \x18 e \x19 per evidenziare la tastiera.",
    "Premere " CL_ENTER_GLYPH " per selezionare.",
    "",
    "Errore nel test della ripetizione automatica",
    "",
    "",
    "Tutte le velocit\x85 verificate, premere INVIO per continuare.",
    "Caratteri/secondo",
    "",
    "",
    "",
    "",
    "",
    "Tenere premuta la BARRA SPAZIATRICE per almeno 10 secondi,",
    "quindi rilasciarla.",
};

}  // namespace

// Pairs a language number with its table. The array is handed over without a count, so the row
// with the null table must stay last. A new language needs a full table in the same order, because
// the callers index whichever table they get without checking it.
const lng_msg kbd_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
