// nvload's messages in five languages, code page 437; the banner and usage lines are English only.
#include "utilities/nvload/nvload_texts.hpp"

namespace {

// Indexed by the kNvload message numbers, so the order must follow that enum in each language. A
// forgotten entry would still compile and leave a null pointer at the end.
const char* const kEnglish[kNvloadMessages] = {
    "Restoring configuration. Please wait.",
    "The configuration is restored.",
    "File open error.",
    "File read error.",
    "EISA configuration memory write error.",
};

// 99h is the capital O with umlaut. The literal is split after it because the following "ff" are
// hex digits and would be taken into the escape.
const char* const kGerman[kNvloadMessages] = {
    "Konfiguration wird wiederhergestellt. Bitte warten.",
    "Die Konfiguration ist wiederhergestellt.",
    "Fehler beim \x99"
    "ffnen der Datei.",
    "Fehler beim Lesen der Datei.",
    "Fehler beim Schreiben des EISA-Konfigurationsspeichers.",
};

// A2h is the accented o; the n after it is no hex digit, so no split is needed.
const char* const kSpanish[kNvloadMessages] = {
    "Restaurando la configuraci\xa2n. Espere, por favor.",
    "La configuraci\xa2n ha sido restaurada.",
    "Error al abrir el fichero.",
    "Error al leer el fichero.",
    "Error al escribir la memoria de configuraci\xa2n EISA.",
};

// 82h is the accented e, split off before "e" and "c", which are hex digits, but not before "m".
const char* const kFrench[kNvloadMessages] = {
    "Restauration de la configuration. Veuillez patienter.",
    "La configuration est restaur\x82"
    "e.",
    "Erreur d'ouverture du fichier.",
    "Erreur de lecture du fichier.",
    "Erreur d'\x82"
    "criture de la m\x82moire de configuration EISA.",
};

const char* const kItalian[kNvloadMessages] = {
    "Ripristino della configurazione. Attendere prego.",
    "La configurazione \x8A ripristinata.",
    "Errore nell'apertura del file.",
    "Errore nella lettura del file.",
    "Errore di scrittura della memoria di configurazione EISA.",
};

}  // namespace

// The table is passed to cl_msg_get without a length; the entry with the null pointer marks its
// end.
const lng_msg kNvloadText[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

const char* const kNvloadBanner = "NVLOAD     1.06    01/31/90     VEBL";

// Printed in this order, one print_line each, with exit code 1.
const char* const kNvloadUsage[kNvloadUsageLines] = {
    "NVLOAD /H               DISPLAY HELP INFORMATION.",
    "NVLOAD /V               DISPLAY VERSION INFORMATION.",
    "NVLOAD /N [FILE_NAME]   RESTORE AUTOMATICALLY.",
    "NVLOAD /I [FILE_NAME]   RESTORE INTERACTIVELY.",
    "NVLOAD [FILE_NAME]      RESTORE INTERACTIVELY.",
};
