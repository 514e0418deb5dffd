// nvsave's messages in five languages, code page 437; the banner and usage lines are English only.
#include "utilities/nvsave/nvsave_texts.hpp"

namespace {

// The strings follow the order of the message indexes in the header, in this and the other
// language tables. A missing one would leave a null pointer at the end, not a compile error.
const char* const kEnglish[kNvsaveMessages] = {
    "Backing up configuration. Please wait.",
    "The configuration backup is done.",
    "File creation error.",
    "File write error.",
};

const char* const kGerman[kNvsaveMessages] = {
    "Konfiguration wird gesichert. Bitte warten.",
    "Die Konfiguration ist gesichert.",
    "Fehler beim Anlegen der Datei.",
    "Fehler beim Schreiben der Datei.",
};

// A2h is the accented o of code page 437.
const char* const kSpanish[kNvsaveMessages] = {
    "Guardando la configuraci\xa2n. Espere, por favor.",
    "La copia de la configuraci\xa2n ha terminado.",
    "Error al crear el fichero.",
    "Error al escribir el fichero.",
};

// The literals are split after \x82 because a hex escape takes in each hex digit that follows: the
// e, a or c of the next letter would become part of the number.
const char* const kFrench[kNvsaveMessages] = {
    "Sauvegarde de la configuration. Veuillez patienter.",
    "La sauvegarde de la configuration est termin\x82"
    "e.",
    "Erreur de cr\x82"
    "ation du fichier.",
    "Erreur d'\x82"
    "criture du fichier.",
};

// 8Ah is followed by a blank, which ends the escape, so no split is needed.
const char* const kItalian[kNvsaveMessages] = {
    "Salvataggio della configurazione. Attendere prego.",
    "Il salvataggio della configurazione \x8A terminato.",
    "Errore nella creazione del file.",
    "Errore nella scrittura del file.",
};

}  // namespace

// The null entry ends the list, which carries no count.
const lng_msg kNvsaveText[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};

const char* const kNvsaveBanner = "NVSAVE     1.06    01/31/90     VEBL";

const char* const kNvsaveUsage[kNvUsageLines] = {
    "NVSAVE /H               DISPLAY HELP INFORMATION.",
    "NVSAVE /V               DISPLAY VERSION INFORMATION.",
    "NVSAVE /N [FILE_NAME]   STORE AUTOMATICALLY.",
    "NVSAVE /I [FILE_NAME]   STORE INTERACTIVELY.",
    "NVSAVE [FILE_NAME]      STORE INTERACTIVELY.",
};
