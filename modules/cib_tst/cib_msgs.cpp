// The console-board module's 55 texts in English, German, Spanish, French and Italian.
#include <cstdio>

#include "modules/cib_tst/cib_tst.hpp"

namespace {

// Keeps the module's wording as five parallel arrays, one per language, and a list that pairs each
// array with its language code. Callers hold one array and index it by message number, so an
// entry's position is its identity and has to be the same in all five. Several entries are printf
// formats, whose conversions must keep their number, type and order in a translation.
// cib_battery_text works on whichever array it is handed: it turns a raw battery reading into
// volts and tenths with integer arithmetic and fills in one of two formats.
const char* const kEnglish[kCibMsgCount] = {
    "cib_tst /h /v /c /i /n",
    "Console Interface Board",
    "cib_tst /h          Display help information.",
    "cib_tst /v          Display version.",
    "cib_tst /c          Display configuration.",
    "cib_tst /i          Test interactively.",
    "cib_tst /n          Test noninteractively.",
    "LCD Test",
    "LED Test",
    "Switch Test",
    "Display RAM Test",
    "Display Character Test",
    "Speaker Volume",
    "User Interface Test",
    "Is the entire LCD display off?",
    "Did all the console buttons work properly?",
    "Is the entire LCD display on?",
    "Is the Battery Low LED on?",
    "Is keyboard password LED on?",
    "Is the system password LED on?",
    "Is the network password LED on?",
    "Display RAM Error: Data was %x s/b %x",
    "No Response From Console",
    "Transmitter Error",
    "Receiver Error",
    "The volume level is %x",
    "Were the different volume ",
    "levels detectable?",
    "U S E R   I N T E R F A C E",
    "S W I T C H   T E S T",
    " RESET  VOLUME   F1     F2",
    "ESC = Quit                                F1 = Help",
    "Switch Status",
    "8751 Revision         %x.%x",
    "Volume Level          %x",
    "UPS Battery           %.2d.%d  VDC",
    "UPS Battery           Not Present",
    "UPS Battery           %.2d.%d+ VDC",
    "U S E R   H E L P",
    "V = Increase Volume",
    "v = Decrease Volume",
    "T = Turn On Speaker",
    "t = Turn Off Speaker",
    "S = Turn On System Password LED",
    "s = Turn Off System Password LED",
    "K = Turn On Keyboard Password LED",
    "k = Turn Off Keyboard Password LED",
    "N = Turn On Network Password LED",
    "n = Turn Off Network Password LED",
    "Press any Key to Continue",
    "ESC = Fail",
    CL_ENTER_GLYPH " = Continue",
    "Console Interface Board Not Configured",
    "Press each switch to test console switches.",
    " - Failed",
};

// Accented letters are single bytes of the DOS code page, such as 84h for a-umlaut. A hex escape
// takes in as many hex digits as follow it, so in "Bedienoberfl\x84" "chentest" the literal is
// split to keep the c out of the number. The halves join into one entry; only a comma ends it. A
// lost comma would merge two messages, move the later ones up one place and leave a null pointer
// last, and it would still compile.
const char* const kGerman[kCibMsgCount] = {
    "cib_tst /h /v /c /i /n",
    "Konsolen-Schnittstellenkarte",
    "cib_tst /h          Hilfeinformationen anzeigen.",
    "cib_tst /v          Version anzeigen.",
    "cib_tst /c          Konfiguration anzeigen.",
    "cib_tst /i          Interaktiv testen.",
    "cib_tst /n          Nicht interaktiv testen.",
    "LCD-Test",
    "LED-Test",
    "Tastentest",
    "Anzeige-RAM-Test",
    "Anzeige-Zeichentest",
    "Lautsprecherlautst\x84"
    "rke",
    "Bedienoberfl\x84"
    "chentest",
    "Ist die gesamte LCD-Anzeige aus?",
    "Haben alle Konsolentasten richtig funktioniert?",
    "Ist die gesamte LCD-Anzeige an?",
    "Leuchtet die LED f\x81"
    "r schwache Batterie?",
    "Leuchtet die LED des Tastaturkennworts?",
    "Leuchtet die LED des Systemkennworts?",
    "Leuchtet die LED des Netzwerkkennworts?",
    "Anzeige-RAM-Fehler: Daten waren %x soll %x",
    "Keine Antwort von der Konsole",
    "Senderfehler",
    "Empf\x84"
    "ngerfehler",
    "Die Lautst\x84"
    "rke ist %x",
    "Waren die verschiedenen ",
    "Lautst\x84"
    "rken zu unterscheiden?",
    "B E D I E N O B E R F L \x8E C H E",
    "T A S T E N T E S T",
    " RESET  VOLUME   F1     F2",
    "ESC = Ende                                F1 = Hilfe",
    "Tastenstatus",
    "8751-Version          %x.%x",
    "Lautst\x84"
    "rke            %x",
    "USV-Batterie          %.2d.%d  VDC",
    "USV-Batterie          nicht vorhanden",
    "USV-Batterie          %.2d.%d+ VDC",
    "H I L F E",
    "V = Lautst\x84"
    "rke erh\x94"
    "hen",
    "v = Lautst\x84"
    "rke verringern",
    "T = Lautsprecher ein",
    "t = Lautsprecher aus",
    "S = LED Systemkennwort ein",
    "s = LED Systemkennwort aus",
    "K = LED Tastaturkennwort ein",
    "k = LED Tastaturkennwort aus",
    "N = LED Netzwerkkennwort ein",
    "n = LED Netzwerkkennwort aus",
    "Weiter mit beliebiger Taste",
    "ESC = Fehler",
    CL_ENTER_GLYPH " = Weiter",
    "Konsolen-Schnittstellenkarte nicht konfiguriert",
    "Jede Taste dr\x81"
    "cken, um die Konsolentasten zu testen.",
    " - Fehler",
};

// E, F and a are hex digits too, hence the splits after the opening question mark A8h and after
// A4h in "contrase\xA4" "a". Messages 26 and 27 are two halves of one question: they are drawn on
// two lines but joined directly in the failure report, so 26 needs its trailing space.
const char* const kSpanish[kCibMsgCount] = {
    "cib_tst /h /v /c /i /n",
    "Tarjeta de interfaz de consola",
    "cib_tst /h          Mostrar la ayuda.",
    "cib_tst /v          Mostrar la versi\xA2"
    "n.",
    "cib_tst /c          Mostrar la configuraci\xA2"
    "n.",
    "cib_tst /i          Prueba interactiva.",
    "cib_tst /n          Prueba no interactiva.",
    "Prueba del LCD",
    "Prueba de los LED",
    "Prueba de pulsadores",
    "Prueba de la RAM de pantalla",
    "Prueba de caracteres",
    "Volumen del altavoz",
    "Prueba de la interfaz de usuario",
    "\xA8"
    "Est\xA0"
    " apagada toda la pantalla LCD?",
    "\xA8"
    "Funcionaron bien todos los pulsadores?",
    "\xA8"
    "Est\xA0"
    " encendida toda la pantalla LCD?",
    "\xA8"
    "Est\xA0"
    " encendido el LED de bater\xA1"
    "a baja?",
    "\xA8"
    "Est\xA0"
    " encendido el LED de contrase\xA4"
    "a de teclado?",
    "\xA8"
    "Est\xA0"
    " encendido el LED de contrase\xA4"
    "a del sistema?",
    "\xA8"
    "Est\xA0"
    " encendido el LED de contrase\xA4"
    "a de red?",
    "Error de RAM de pantalla: dato era %x deb\xA1"
    "a %x",
    "La consola no responde",
    "Error del transmisor",
    "Error del receptor",
    "El nivel de volumen es %x",
    "\xA8"
    "Se distinguieron los distintos ",
    "niveles de volumen?",
    "I N T E R F A Z   D E   U S U A R I O",
    "P R U E B A   D E   P U L S A D O R E S",
    " RESET  VOLUME   F1     F2",
    "ESC = Salir                               F1 = Ayuda",
    "Estado de los pulsadores",
    "Revisi\xA2"
    "n del 8751      %x.%x",
    "Nivel de volumen      %x",
    "Bater\xA1"
    "a del SAI       %.2d.%d  VCC",
    "Bater\xA1"
    "a del SAI       no presente",
    "Bater\xA1"
    "a del SAI       %.2d.%d+ VCC",
    "A Y U D A",
    "V = Subir el volumen",
    "v = Bajar el volumen",
    "T = Encender el altavoz",
    "t = Apagar el altavoz",
    "S = Encender LED de contrase\xA4"
    "a del sistema",
    "s = Apagar LED de contrase\xA4"
    "a del sistema",
    "K = Encender LED de contrase\xA4"
    "a de teclado",
    "k = Apagar LED de contrase\xA4"
    "a de teclado",
    "N = Encender LED de contrase\xA4"
    "a de red",
    "n = Apagar LED de contrase\xA4"
    "a de red",
    "Pulse una tecla para continuar",
    "ESC = Fallo",
    CL_ENTER_GLYPH " = Continuar",
    "Tarjeta de interfaz de consola no configurada",
    "Pulse cada pulsador para probarlos.",
    " - Fallo",
};

// The letters that begin messages 39 to 48 are the same in each language, because user() compares
// the key itself with V, v, T, t and so on. A translated letter would announce a key that does
// nothing.
const char* const kFrench[kCibMsgCount] = {
    "cib_tst /h /v /c /i /n",
    "Carte d'interface console",
    "cib_tst /h          Afficher l'aide.",
    "cib_tst /v          Afficher la version.",
    "cib_tst /c          Afficher la configuration.",
    "cib_tst /i          Test interactif.",
    "cib_tst /n          Test non interactif.",
    "Test de l'\x82"
    "cran LCD",
    "Test des voyants",
    "Test des boutons",
    "Test de la RAM d'affichage",
    "Test des caract\x8A"
    "res",
    "Volume du haut-parleur",
    "Test de l'interface utilisateur",
    "L'\x82"
    "cran LCD est-il enti\x8A"
    "rement \x82"
    "teint ?",
    "Tous les boutons ont-ils bien fonctionn\x82 ?",
    "L'\x82"
    "cran LCD est-il enti\x8A"
    "rement allum\x82 ?",
    "Le voyant de batterie faible est-il allum\x82 ?",
    "Le voyant du mot de passe clavier est-il allum\x82 ?",
    "Le voyant du mot de passe syst\x8A"
    "me est-il allum\x82 ?",
    "Le voyant du mot de passe r\x82"
    "seau est-il allum\x82 ?",
    "Erreur de RAM d'affichage : lu %x attendu %x",
    "La console ne r\x82"
    "pond pas",
    "Erreur de l'\x82"
    "metteur",
    "Erreur du r\x82"
    "cepteur",
    "Le niveau du volume est %x",
    "Les diff\x82"
    "rents niveaux ",
    "de volume \x82"
    "taient-ils audibles ?",
    "I N T E R F A C E   U T I L I S A T E U R",
    "T E S T   D E S   B O U T O N S",
    " RESET  VOLUME   F1     F2",
    "ESC = Quitter                             F1 = Aide",
    "Etat des boutons",
    "R\x82"
    "vision du 8751      %x.%x",
    "Niveau du volume      %x",
    "Batterie de l'onduleur %.2d.%d  VCC",
    "Batterie de l'onduleur absente",
    "Batterie de l'onduleur %.2d.%d+ VCC",
    "A I D E",
    "V = Monter le volume",
    "v = Baisser le volume",
    "T = Allumer le haut-parleur",
    "t = Eteindre le haut-parleur",
    "S = Allumer le voyant mot de passe syst\x8A"
    "me",
    "s = Eteindre le voyant mot de passe syst\x8A"
    "me",
    "K = Allumer le voyant mot de passe clavier",
    "k = Eteindre le voyant mot de passe clavier",
    "N = Allumer le voyant mot de passe r\x82"
    "seau",
    "n = Eteindre le voyant mot de passe r\x82"
    "seau",
    "Appuyez sur une touche pour continuer",
    "ESC = Echec",
    CL_ENTER_GLYPH " = Continuer",
    "Carte d'interface console non configur\x82"
    "e",
    "Appuyez sur chaque bouton pour les tester.",
    " - Echec",
};

// Message 30 is identical in the five arrays. button() draws its four marks at the fixed columns
// 30, 37, 44 and 51 below this centred line, so other spacing or another length would shift the
// names away from their marks.
const char* const kItalian[kCibMsgCount] = {
    "cib_tst /h /v /c /i /n",
    "Scheda di interfaccia console",
    "cib_tst /h          Visualizza la guida.",
    "cib_tst /v          Visualizza la versione.",
    "cib_tst /c          Visualizza la configurazione.",
    "cib_tst /i          Test interattivo.",
    "cib_tst /n          Test non interattivo.",
    "Test LCD",
    "Test LED",
    "Test pulsanti",
    "Test RAM del display",
    "Test caratteri del display",
    "Volume altoparlante",
    "Test interfaccia utente",
    "L'intero display LCD \x8A"
    " spento?",
    "Tutti i pulsanti hanno funzionato correttamente?",
    "L'intero display LCD \x8A"
    " acceso?",
    "Il LED di batteria scarica \x8A"
    " acceso?",
    "Il LED della password di tastiera \x8A"
    " acceso?",
    "Il LED della password di sistema \x8A"
    " acceso?",
    "Il LED della password di rete \x8A"
    " acceso?",
    "Errore RAM del display: dato era %x doveva %x",
    "Nessuna risposta dalla console",
    "Errore del trasmettitore",
    "Errore del ricevitore",
    "Il livello del volume \x8A"
    " %x",
    "I diversi livelli di volume ",
    "erano distinguibili?",
    "I N T E R F A C C I A   U T E N T E",
    "T E S T   P U L S A N T I",
    " RESET  VOLUME   F1     F2",
    "ESC = Esci                                F1 = Guida",
    "Stato dei pulsanti",
    "Revisione 8751        %x.%x",
    "Livello volume        %x",
    "Batteria UPS          %.2d.%d  VCC",
    "Batteria UPS          assente",
    "Batteria UPS          %.2d.%d+ VCC",
    "G U I D A",
    "V = Aumenta il volume",
    "v = Diminuisci il volume",
    "T = Accendi l'altoparlante",
    "t = Spegni l'altoparlante",
    "S = Accendi LED password di sistema",
    "s = Spegni LED password di sistema",
    "K = Accendi LED password di tastiera",
    "k = Spegni LED password di tastiera",
    "N = Accendi LED password di rete",
    "n = Spegni LED password di rete",
    "Premere un tasto per continuare",
    "ESC = Errore",
    CL_ENTER_GLYPH " = Continua",
    "Scheda di interfaccia console non configurata",
    "Premere ogni pulsante per provarli.",
    " - Errore",
};

}  // namespace

// The list is handed to tm_msg_get without a length, so the null entry has to stay last. A new
// language needs its array above and a pair before that entry.
const lng_msg cib_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

// One count of the reading is worth 0.1214 V, kept here as 1214 ten-thousandths so that no
// floating point is needed. The largest product, 255 * 1214 = 309570, fits easily. A reading of
// 100 gives 121400, which is 12 V and a remainder of 1400, and prints as 12.1. A reading of 0
// prints as 00.0.
std::string cib_battery_text(const char* const* msg, uint8_t reading) {
    const unsigned scaled = unsigned(reading) * 1214u;
    unsigned volts = scaled / 10000u;
    const unsigned hundredths = (scaled % 10000u) / 100u;
    // Rounds half up to tenths: 14 hundredths give 1 tenth, 17 give 2. Cutting the remainder to
    // hundredths beforehand does not change the result, since the hundredths digit alone decides.
    unsigned tenths = hundredths / 10u + (hundredths % 10u >= 5u ? 1u : 0u);
    // From 95 hundredths on, the rounding yields ten tenths, which must carry into the volts. A
    // reading of 8 is 0.9712 V and becomes 01.0; without the carry it would print as 00.10.
    if (tenths == 10u) {
        ++volts;
        tenths = 0;
    }
    // The longest battery text in the five arrays is well below 96 characters, and snprintf would
    // cut a longer one and still terminate it.
    char out[96];
    // FFh is the top of the scale, so the real voltage may be higher; message 37 shows that with a
    // plus sign, as 31.0+. Message 35 has a space in the plus sign's place, which keeps both texts
    // equally long, so user() can redraw one over the other without leftovers. The casts match the
    // formats' %d, which takes an int.
    std::snprintf(out, sizeof out, msg[reading == 0xFF ? 37 : 35], int(volts), int(tenths));
    return out;
}
