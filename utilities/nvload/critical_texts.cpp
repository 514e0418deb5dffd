// The critical-error dialog's texts, code page 437: the title, the device and drive lines, the
// keys, then DOS's error codes 0-13 in words.
#include "utilities/nvload/critical_texts.hpp"

namespace {

// The order is fixed by the enum in the header: an error's text stands at kCritFirstError plus
// DOS's code, so code 2 is entry 6, "Drive not ready". A string too many does not compile, but one
// too few leaves a null pointer at the end without a message.
const char* const kEnglish[kCriticalTexts] = {
    "ERROR",
    "Non-disk error on device %s",
    "Disk error on drive %c:",
    "F2 = Retry, F10 = Fail, ESC = Abort",
    "Write-protected disk",
    "Unknown unit",
    "Drive not ready",
    "Invalid command",
    "Data error (CRC)",
    "Length of request invalid",
    "Seek error",
    "Non-MS-DOS disk",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
    "Invalid disk change line",
};

// Entry 1 must keep its %s and entry 2 its %c in each language, as these take the device name and
// the drive letter. In code page 437, 81h is u umlaut and 84h a umlaut.
const char* const kGerman[kCriticalTexts] = {
    "FEHLER",
    "Fehler am Ger\x84t %s",
    "Fehler auf Laufwerk %c:",
    "F2 = Wiederholen, F10 = Fehler melden, ESC = Abbruch",
    "Diskette schreibgesch\x81tzt",
    "Unbekannte Einheit",
    "Laufwerk nicht bereit",
    "Ung\x81ltiger Befehl",
    "Datenfehler (CRC)",
    "Ung\x81ltige L\x84nge der Anforderung",
    "Suchfehler",
    "Kein MS-DOS-Datentr\x84ger",
    "Sektor nicht gefunden",
    "Drucker ohne Papier",
    "Schreibfehler",
    "Lesefehler",
    "Allgemeiner Fehler",
    "Ung\x81ltiger Diskettenwechsel",
};

// The accented letters are a0h for a, a2h for o and a3h for u, each with an acute accent.
const char* const kSpanish[kCriticalTexts] = {
    "ERROR",
    "Error en el dispositivo %s",
    "Error de disco en la unidad %c:",
    "F2 = Reintentar, F10 = Fallar, ESC = Anular",
    "Disco protegido contra escritura",
    "Unidad desconocida",
    "Unidad no preparada",
    "Orden no v\xa0lida",
    "Error de datos (CRC)",
    "Longitud de petici\xa2n no v\xa0lida",
    "Error de b\xa3squeda",
    "Disco no MS-DOS",
    "Sector no encontrado",
    "Impresora sin papel",
    "Error de escritura",
    "Error de lectura",
    "Fallo general",
    "Cambio de disco no v\xa0lido",
};

// A hex escape takes in all the hex digits after it, so a string is split where a letter from a to
// f follows: "R\x82" and "essayer" joined in one literal would read as the escape 82eh and more.
// The compiler joins the pieces, so a split text is still one entry, and the comma alone ends it.
const char* const kFrench[kCriticalTexts] = {
    "ERREUR",
    "Erreur sur le p\x82riph\x82rique %s",
    "Erreur disque sur l'unit\x82 %c:",
    "F2 = R\x82"
    "essayer, F10 = Echec, ECHAP = Abandon",
    "Disque prot\x82g\x82 en \x82"
    "criture",
    "Unit\x82 inconnue",
    "Unit\x82 non pr\x88te",
    "Commande incorrecte",
    "Erreur de donn\x82"
    "es (CRC)",
    "Longueur de requ\x88te incorrecte",
    "Erreur de positionnement",
    "Disque non MS-DOS",
    "Secteur introuvable",
    "Imprimante sans papier",
    "Erreur d'\x82"
    "criture",
    "Erreur de lecture",
    "Erreur g\x82n\x82rale",
    "Changement de disque incorrect",
};

// No split is needed here, because 85h (a with a grave accent) is followed by a space each time.
const char* const kItalian[kCriticalTexts] = {
    "ERRORE",
    "Errore sul dispositivo %s",
    "Errore disco nell'unit\x85 %c:",
    "F2 = Riprova, F10 = Errore, ESC = Annulla",
    "Disco protetto da scrittura",
    "Unit\x85 sconosciuta",
    "Unit\x85 non pronta",
    "Comando non valido",
    "Errore dati (CRC)",
    "Lunghezza della richiesta non valida",
    "Errore di posizionamento",
    "Disco non MS-DOS",
    "Settore non trovato",
    "Stampante senza carta",
    "Errore di scrittura",
    "Errore di lettura",
    "Errore generale",
    "Cambio disco non valido",
};

}  // namespace

// Pairs each language with its texts. The entry with the null pointer marks the end, since the
// header declares the table without a length.
const lng_msg kCriticalTextTable[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
