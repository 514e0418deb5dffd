// The parallel-port module's 37 texts in English, German, Spanish, French and Italian.
#include "modules/par_tst/par_tst.hpp"

namespace {

// Holds the module's texts as one array of string pointers per language, and turns a difference of
// status bits into readable labels. The module reaches a text by its position alone, so entry n
// must mean the same in all five arrays. par_lng_msg pairs each array with its language for
// module_msgs_load, and par_status_bits works on whichever array was loaded. A dropped comma joins
// two neighbouring literals without a compile error, moves the later texts up by one and leaves a
// null pointer at the end.
const char* const kEnglish[kParMsgCount] = {
    "ENTER = Continue",
    "LPT #%d",
    "LPT",
    "LPT",
    "Data Port Test",
    "Extended Mode Test",
    "Command Port Test",
    "Status Port Test",
    "Interrupt Test",
    "Printer",
    "Install The Parallel Loopback Jumper",
    "",
    "Connect Printer To The Parallel Port",
    "",
    "Disconnect Printer If Attached To The Parallel Port",
    "",
    "Interrupt Error Extra Interrupt",
    "Interrupt Error No Interrupt",
    "Printer Error",
    "Error While Printing Character",
    "Data Compare Error Was - %x     S/B    -%x",
    "Status Line Error",
    " BUSY",
    " ACK",
    " PE",
    " SLCT",
    " ERROR",
    "Command Line Error",
    " STROBE",
    " AUTO_FDX",
    " INIT",
    " SLCTIN",
    " PAPER",
    "Interrupt Occured While Tri-Stated",
    "LPT #%d (%x) TEST",
    "LPT #%d Not Configured",
    " (Printer not connected)",
};

// Accented letters are single bytes written as hex escapes. A hex escape swallows every hex digit
// that follows, so the literal is closed after it: "\x81" directly followed by "fstecker" would be
// read as \x81f. The two halves still form one entry.
const char* const kGerman[kParMsgCount] = {
    "EINGABE = Weiter",
    "LPT #%d",
    "LPT",
    "LPT",
    "Datenport-Test",
    "Test erweiterter Modus",
    "Steuerport-Test",
    "Statusport-Test",
    "Interrupt-Test",
    "Drucker",
    "Parallelen Pr\x81"
    "fstecker anbringen",
    "",
    "Drucker an die parallele Schnittstelle anschlie\xE1"
    "en",
    "",
    "Angeschlossenen Drucker von der parallelen Schnittstelle trennen",
    "",
    "Interruptfehler: zus\x84"
    "tzlicher Interrupt",
    "Interruptfehler: kein Interrupt",
    "Druckerfehler",
    "Fehler beim Drucken eines Zeichens",
    "Datenvergleichsfehler war - %x     soll   -%x",
    "Statusleitungsfehler",
    " BUSY",
    " ACK",
    " PE",
    " SLCT",
    " ERROR",
    "Steuerleitungsfehler",
    " STROBE",
    " AUTO_FDX",
    " INIT",
    " SLCTIN",
    " PAPIER",
    "Interrupt im hochohmigen Zustand",
    "TEST LPT #%d (%x)",
    "LPT #%d nicht konfiguriert",
    " (Drucker nicht angeschlossen)",
};

// Each text keeps the conversions of its English counterpart in the same order, because the
// callers pass the same arguments for every language. The compare text, for example, gets the
// value read first and the expected one second.
const char* const kSpanish[kParMsgCount] = {
    "INTRO = Continuar",
    "LPT #%d",
    "LPT",
    "LPT",
    "Prueba del puerto de datos",
    "Prueba del modo extendido",
    "Prueba del puerto de control",
    "Prueba del puerto de estado",
    "Prueba de interrupci\xA2"
    "n",
    "Impresora",
    "Instale el conector de bucle paralelo",
    "",
    "Conecte la impresora al puerto paralelo",
    "",
    "Desconecte la impresora si est\xA0"
    " conectada al puerto paralelo",
    "",
    "Error de interrupci\xA2"
    "n: interrupci\xA2"
    "n adicional",
    "Error de interrupci\xA2"
    "n: sin interrupci\xA2"
    "n",
    "Error de impresora",
    "Error al imprimir un car\xA0"
    "cter",
    "Error de comparaci\xA2"
    "n era - %x     deb\xA1"
    "a -%x",
    "Error de l\xA1"
    "nea de estado",
    " BUSY",
    " ACK",
    " PE",
    " SLCT",
    " ERROR",
    "Error de l\xA1"
    "nea de control",
    " STROBE",
    " AUTO_FDX",
    " INIT",
    " SLCTIN",
    " PAPEL",
    "Interrupci\xA2"
    "n en estado de alta impedancia",
    "PRUEBA LPT #%d (%x)",
    "LPT #%d no configurado",
    " (Impresora no conectada)",
};

// The status and command labels begin with a space in every language because they are appended to
// a title or to one another with no separator.
const char* const kFrench[kParMsgCount] = {
    "ENTREE = Continuer",
    "LPT #%d",
    "LPT",
    "LPT",
    "Test du port de donn\x82"
    "es",
    "Test du mode \x82"
    "tendu",
    "Test du port de commande",
    "Test du port d'\x82"
    "tat",
    "Test d'interruption",
    "Imprimante",
    "Installez le bouchon de bouclage parall\x8A"
    "le",
    "",
    "Connectez l'imprimante au port parall\x8A"
    "le",
    "",
    "D\x82"
    "connectez l'imprimante du port parall\x8A"
    "le",
    "",
    "Erreur d'interruption : interruption en trop",
    "Erreur d'interruption : pas d'interruption",
    "Erreur d'imprimante",
    "Erreur \x85"
    " l'impression d'un caract\x8A"
    "re",
    "Erreur de comparaison lu - %x     attendu -%x",
    "Erreur de ligne d'\x82"
    "tat",
    " BUSY",
    " ACK",
    " PE",
    " SLCT",
    " ERROR",
    "Erreur de ligne de commande",
    " STROBE",
    " AUTO_FDX",
    " INIT",
    " SLCTIN",
    " PAPIER",
    "Interruption en haute imp\x82"
    "dance",
    "TEST LPT #%d (%x)",
    "LPT #%d non configur\x82",
    " (Imprimante non connect\x82"
    "e)",
};

// An escape that ends its text, as in the extra interrupt message, needs no split because no
// further character can be taken into it.
const char* const kItalian[kParMsgCount] = {
    "INVIO = Continua",
    "LPT #%d",
    "LPT",
    "LPT",
    "Test porta dati",
    "Test modo esteso",
    "Test porta comandi",
    "Test porta di stato",
    "Test interrupt",
    "Stampante",
    "Installare il connettore di loopback parallelo",
    "",
    "Collegare la stampante alla porta parallela",
    "",
    "Scollegare la stampante dalla porta parallela",
    "",
    "Errore interrupt: interrupt in pi\x97",
    "Errore interrupt: nessun interrupt",
    "Errore stampante",
    "Errore durante la stampa di un carattere",
    "Errore confronto dati era - %x     doveva -%x",
    "Errore linea di stato",
    " BUSY",
    " ACK",
    " PE",
    " SLCT",
    " ERROR",
    "Errore linea comandi",
    " STROBE",
    " AUTO_FDX",
    " INIT",
    " SLCTIN",
    " CARTA",
    "Interrupt in alta impedenza",
    "TEST LPT #%d (%x)",
    "LPT #%d non configurata",
    " (Stampante non collegata)",
};

}  // namespace

// The header declares this array without a size, so the null entry marks its end and has to stay
// last. The tests take element 0 as English.
const lng_msg par_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

// Appends labels from the highest bit down, so C0h without a printer gives " BUSY ACK". With a
// printer bit 40h is passed over. A zero difference gives an empty string.
std::string par_status_bits(const char* const* msg, uint8_t difference, bool printer) {
    std::string out;
    if (difference & 0x80) out += msg[22];
    if (!printer && (difference & 0x40)) out += msg[23];
    // The same bit has two labels: entry 32 when a printer is tested, entry 24 with the plug.
    if (difference & 0x20) out += msg[printer ? 32 : 24];
    if (difference & 0x10) out += msg[25];
    if (difference & 0x08) out += msg[26];
    // The comparison is for equality, not a bit test: A8h also has BUSY and PAPER set but gets "
    // ERROR" and no note about the connection.
    if (printer && difference == 0xA0) out += msg[36];
    return out;
}
