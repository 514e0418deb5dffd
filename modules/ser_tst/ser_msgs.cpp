// The serial-port module's 42 texts in English, German, Spanish, French and Italian.
#include "modules/ser_tst/ser_tst.hpp"

namespace {

// Supplies the serial module's texts in five languages and packs the printer's line settings into
// one byte. Each language is an array of string pointers in the same order, and ser_lng_msg ties
// the arrays to their language codes. Since a text is known only by its position, a new one has to
// go into all five arrays at the same place and kSerMsgCount has to grow with them. Too many
// entries stop the build, but too few compile and leave null pointers at the end. The anonymous
// namespace lets the parallel module use the same array names.
const char* const kEnglish[kSerMsgCount] = {
    "ENTER = Continue",
    "Install The Serial Loopback Jumper ",
    "",
    "Connect Printer to the Serial Port",
    "",
    "Serial Port #%d",
    "Serial Port",
    "SERIAL PORT #%d TEST",
    "SERIAL PORT",
    "Serial Port #%d Not Configured",
    "Data Path Check",
    "Internal Loopback",
    "RTS to CTS Loopback",
    "DTR to DSR Loopback",
    "External Loopback",
    "Interrupt Test",
    "FIFO Test",
    "Printer Test",
    "Baud Rates",
    "Parity",
    "Stop Bits",
    "Word Length",
    "Odd",
    "None",
    "Even",
    "Line Control Register was - %x  S/B - %x",
    "XMT/RCV Error",
    "Receiver Timeout ",
    "XMT/RCV Data Compare Error",
    "RTS To CTS Error",
    "RTS To CD Error",
    "DTR To DSR Error",
    "Interrupt Test XMT/RCV Data Compare Error",
    "Unable to Print  -> CTS Status Error",
    "Unable to Print  -> DSR Status Error",
    "Printer Timeout",
    "- Baud %d",
    "Illegal Extra Interrupt",
    "FIFO Not Detected",
    "Transmitter Not Ready",
    "Receiver Not Ready",
    "Printer Not Connected",
};

// The literals are split after a hex escape because the escape takes in all hex digits behind it.
// Here "\x81" followed by "ckschleife" would become \x81c, and "\xE1" followed by "en" would
// become \xE1e. No comma may stand between the halves, or the later entries would move down by
// one.
const char* const kGerman[kSerMsgCount] = {
    "EINGABE = Weiter",
    "Seriellen Pr\x81"
    "fstecker anbringen ",
    "",
    "Drucker an die serielle Schnittstelle anschlie\xE1"
    "en",
    "",
    "Serielle Schnittstelle #%d",
    "Serielle Schnittstelle",
    "TEST SERIELLE SCHNITTSTELLE #%d",
    "SERIELLE SCHNITTSTELLE",
    "Serielle Schnittstelle #%d nicht konfiguriert",
    "Datenweg-Pr\x81"
    "fung",
    "Interne R\x81"
    "ckschleife",
    "R\x81"
    "ckschleife RTS an CTS",
    "R\x81"
    "ckschleife DTR an DSR",
    "Externe R\x81"
    "ckschleife",
    "Interrupt-Test",
    "FIFO-Test",
    "Druckertest",
    "Baudraten",
    "Parit\x84"
    "t",
    "Stoppbits",
    "Wortl\x84"
    "nge",
    "Ungerade",
    "Keine",
    "Gerade",
    "Leitungssteuerregister war - %x  soll - %x",
    "Sende-/Empfangsfehler",
    "Empfangszeit \x81"
    "berschritten ",
    "Sende-/Empfangsdaten ungleich",
    "Fehler RTS an CTS",
    "Fehler RTS an CD",
    "Fehler DTR an DSR",
    "Interrupt-Test: Sende-/Empfangsdaten ungleich",
    "Druck unm\x94"
    "glich  -> CTS-Statusfehler",
    "Druck unm\x94"
    "glich  -> DSR-Statusfehler",
    "Druckerzeit \x81"
    "berschritten",
    "- Baud %d",
    "Unzul\x84"
    "ssiger zus\x84"
    "tzlicher Interrupt",
    "Kein FIFO gefunden",
    "Sender nicht bereit",
    "Empf\x84"
    "nger nicht bereit",
    "Kein Drucker angeschlossen",
};

// The register text needs its split before the last "a": that letter is a hex digit and would be
// drawn into \xA1. Other splits, such as the one before "nea", are not forced by the language but
// follow the same pattern, which saves checking each next letter.
const char* const kSpanish[kSerMsgCount] = {
    "INTRO = Continuar",
    "Instale el conector de bucle serie ",
    "",
    "Conecte la impresora al puerto serie",
    "",
    "Puerto serie #%d",
    "Puerto serie",
    "PRUEBA DEL PUERTO SERIE #%d",
    "PUERTO SERIE",
    "Puerto serie #%d no configurado",
    "Prueba de ruta de datos",
    "Bucle interno",
    "Bucle RTS a CTS",
    "Bucle DTR a DSR",
    "Bucle externo",
    "Prueba de interrupci\xA2"
    "n",
    "Prueba de FIFO",
    "Prueba de impresora",
    "Velocidades",
    "Paridad",
    "Bits de parada",
    "Longitud de palabra",
    "Impar",
    "Ninguna",
    "Par",
    "Registro de control de l\xA1"
    "nea era - %x  deb\xA1"
    "a - %x",
    "Error de TX/RX",
    "Tiempo de recepci\xA2"
    "n agotado ",
    "Error de comparaci\xA2"
    "n de datos TX/RX",
    "Error RTS a CTS",
    "Error RTS a CD",
    "Error DTR a DSR",
    "Prueba de interrupci\xA2"
    "n: error de comparaci\xA2"
    "n TX/RX",
    "No se puede imprimir  -> error de estado CTS",
    "No se puede imprimir  -> error de estado DSR",
    "Tiempo de impresora agotado",
    "- Baudios %d",
    "Interrupci\xA2"
    "n adicional no v\xA0"
    "lida",
    "FIFO no detectada",
    "Transmisor no preparado",
    "Receptor no preparado",
    "Impresora no conectada",
};

// The baud text puts the number before the word, unlike the other languages. That is fine because
// it still has a single %d and takes the same argument. Where a text has two conversions, as in
// the line control register message, their order must stay: the value read, then the expected one.
const char* const kFrench[kSerMsgCount] = {
    "ENTREE = Continuer",
    "Installez le bouchon de bouclage s\x82"
    "rie ",
    "",
    "Connectez l'imprimante au port s\x82"
    "rie",
    "",
    "Port s\x82"
    "rie #%d",
    "Port s\x82"
    "rie",
    "TEST DU PORT SERIE #%d",
    "PORT SERIE",
    "Port s\x82"
    "rie #%d non configur\x82",
    "Test du chemin de donn\x82"
    "es",
    "Bouclage interne",
    "Bouclage RTS vers CTS",
    "Bouclage DTR vers DSR",
    "Bouclage externe",
    "Test d'interruption",
    "Test de la FIFO",
    "Test d'imprimante",
    "D\x82"
    "bits",
    "Parit\x82",
    "Bits d'arr\x88"
    "t",
    "Longueur de mot",
    "Impaire",
    "Aucune",
    "Paire",
    "Registre de contr\x93"
    "le de ligne lu - %x  attendu - %x",
    "Erreur \x82"
    "mission/r\x82"
    "ception",
    "D\x82"
    "lai de r\x82"
    "ception d\x82"
    "pass\x82 ",
    "Erreur de comparaison des donn\x82"
    "es \x82"
    "mises/re\x87"
    "ues",
    "Erreur RTS vers CTS",
    "Erreur RTS vers CD",
    "Erreur DTR vers DSR",
    "Test d'interruption : donn\x82"
    "es \x82"
    "mises/re\x87"
    "ues diff\x82"
    "rentes",
    "Impression impossible  -> erreur d'\x82"
    "tat CTS",
    "Impression impossible  -> erreur d'\x82"
    "tat DSR",
    "D\x82"
    "lai d'imprimante d\x82"
    "pass\x82",
    "- %d bauds",
    "Interruption suppl\x82"
    "mentaire ill\x82"
    "gale",
    "FIFO non d\x82"
    "tect\x82"
    "e",
    "Emetteur non pr\x88"
    "t",
    "R\x82"
    "cepteur non pr\x88"
    "t",
    "Imprimante non connect\x82"
    "e",
};

// The jumper prompt and the receiver timeout end in a space in all five languages. Keep that space
// when editing, as a text may be joined on behind it. The two texts ending in \x85 need no split,
// since nothing follows the escape.
const char* const kItalian[kSerMsgCount] = {
    "INVIO = Continua",
    "Installare il connettore di loopback seriale ",
    "",
    "Collegare la stampante alla porta seriale",
    "",
    "Porta seriale #%d",
    "Porta seriale",
    "TEST PORTA SERIALE #%d",
    "PORTA SERIALE",
    "Porta seriale #%d non configurata",
    "Controllo percorso dati",
    "Loopback interno",
    "Loopback da RTS a CTS",
    "Loopback da DTR a DSR",
    "Loopback esterno",
    "Test interrupt",
    "Test FIFO",
    "Test stampante",
    "Velocit\x85",
    "Parit\x85",
    "Bit di stop",
    "Lunghezza parola",
    "Dispari",
    "Nessuna",
    "Pari",
    "Registro di controllo linea era - %x  doveva - %x",
    "Errore di TX/RX",
    "Timeout del ricevitore ",
    "Errore di confronto dati TX/RX",
    "Errore da RTS a CTS",
    "Errore da RTS a CD",
    "Errore da DTR a DSR",
    "Test interrupt: errore di confronto dati TX/RX",
    "Impossibile stampare  -> errore di stato CTS",
    "Impossibile stampare  -> errore di stato DSR",
    "Timeout della stampante",
    "- Baud %d",
    "Interrupt supplementare non valido",
    "FIFO non rilevata",
    "Trasmettitore non pronto",
    "Ricevitore non pronto",
    "Stampante non collegata",
};

}  // namespace

// The last entry, with a null array, marks the end of the list for code that walks it without a
// count. New languages go before it.
const lng_msg ser_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

// Packs four selections into one byte: baud in bits 5 to 7, parity in bits 3 and 4, stop bits in
// bit 2 and word length in bits 0 and 1. This is the layout INT 14h function 0 takes, where length
// codes 2 and 3 mean 7 and 8 bits, hence the added 2. Baud 7, parity 3, stop 0 and length 1 give
// 224 + 24 + 0 + 3 = FBh.
uint8_t ser_printer_init_byte(int baud, int parity, int stop_bits, int word_length) {
    // The fields are added without a range check, so each must fit its bits: baud 0 to 7, parity 0
    // to 3, stop bits and word length 0 or 1. A word length of 2 would give 4 and spill into the
    // stop bit, and a baud of 8 would give 256, which the cast drops.
    return uint8_t(baud * 32 + parity * 8 + stop_bits * 4 + word_length + 2);
}
