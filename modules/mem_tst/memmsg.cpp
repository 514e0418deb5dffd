// The texts are code page 437 bytes; a hex escape is closed by ending its literal.
#include "modules/mem_tst/memmsg.hpp"

namespace {

// Holds the memory test's texts in five languages, one array per language, joined by the table at
// the end that pairs each array with its language code. A text is found by its MemMsg number, so
// the five arrays must keep the same order. Adjacent literals with no comma between them form one
// entry: a dropped comma would merge two messages, shift those after it and leave the last pointer
// null. Entries 7 to 14 end in a space because the location text can follow on the same line.
const char* const kEnglish[kMemMessages] = {
    "Memory",
    "MEMORY TEST",
    "Addressing test",
    "Pattern test",
    "Marching test",
    "Bus noise test",
    "Refresh test",
    "Base memory write/read error. ",
    "Addressing test error. ",
    "Pattern test error. ",
    "Marching test error. ",
    "Bus noise test error. ",
    "Refresh test error. ",
    "Adapter memory parity error. ",
    "Motherboard memory parity error. ",
    "No Extended Memory present in the system.",
    "Loc %lX W %lX R %lX",
};

// The last entry is a printf format for three unsigned long values in a fixed order: address,
// written, read. Translate the labels, but keep three %lX in that order.
const char* const kGerman[kMemMessages] = {
    "Speicher",
    "SPEICHERTEST",
    "Adressierungstest",
    "Mustertest",
    "Marschtest",
    "Busrauschtest",
    "Auffrischungstest",
    "Schreib-/Lesefehler im Basisspeicher. ",
    "Fehler im Adressierungstest. ",
    "Fehler im Mustertest. ",
    "Fehler im Marschtest. ",
    "Fehler im Busrauschtest. ",
    "Fehler im Auffrischungstest. ",
    "Parit\x84"
    "tsfehler im Adapterspeicher. ",
    "Parit\x84"
    "tsfehler im Hauptplatinenspeicher. ",
    "Kein Erweiterungsspeicher im System vorhanden.",
    "Adr %lX S %lX L %lX",
};

const char* const kSpanish[kMemMessages] = {
    "Memoria",
    "PRUEBA DE MEMORIA",
    "Prueba de direccionamiento",
    "Prueba de patrones",
    "Prueba de marcha",
    "Prueba de ruido de bus",
    "Prueba de refresco",
    "Error de escritura/lectura en memoria base. ",
    "Error en la prueba de direccionamiento. ",
    "Error en la prueba de patrones. ",
    "Error en la prueba de marcha. ",
    "Error en la prueba de ruido de bus. ",
    "Error en la prueba de refresco. ",
    "Error de paridad en la memoria del adaptador. ",
    "Error de paridad en la memoria de la placa base. ",
    "No hay memoria extendida en el sistema.",
    "Dir %lX E %lX L %lX",
};

// Closing the literal matters where the next letter is a hex digit: in "\x82" "criture" the c
// would otherwise be read as part of the escape.
const char* const kFrench[kMemMessages] = {
    "M\x82"
    "moire",
    "TEST DE LA M\x90"
    "MOIRE",
    "Test d'adressage",
    "Test des motifs",
    "Test de marche",
    "Test de bruit du bus",
    "Test de rafra\x8C"
    "chissement",
    "Erreur d'\x82"
    "criture/lecture en m\x82"
    "moire de base. ",
    "Erreur du test d'adressage. ",
    "Erreur du test des motifs. ",
    "Erreur du test de marche. ",
    "Erreur du test de bruit du bus. ",
    "Erreur du test de rafra\x8C"
    "chissement. ",
    "Erreur de parit\x82"
    " de la m\x82"
    "moire d'adaptateur. ",
    "Erreur de parit\x82"
    " de la m\x82"
    "moire de la carte m\x8A"
    "re. ",
    "Aucune m\x82"
    "moire \x82"
    "tendue dans le syst\x8A"
    "me.",
    "Adr %lX E %lX L %lX",
};

const char* const kItalian[kMemMessages] = {
    "Memoria",
    "PROVA DELLA MEMORIA",
    "Prova di indirizzamento",
    "Prova dei modelli",
    "Prova a marcia",
    "Prova del rumore sul bus",
    "Prova di rinfresco",
    "Errore di scrittura/lettura nella memoria di base. ",
    "Errore nella prova di indirizzamento. ",
    "Errore nella prova dei modelli. ",
    "Errore nella prova a marcia. ",
    "Errore nella prova del rumore sul bus. ",
    "Errore nella prova di rinfresco. ",
    "Errore di parit\x85"
    " nella memoria dell'adattatore. ",
    "Errore di parit\x85"
    " nella memoria della scheda madre. ",
    "Nessuna memoria estesa presente nel sistema.",
    "Ind %lX S %lX L %lX",
};

}  // namespace

// The header declares this array without a size, so the {0, nullptr} row marks its end and must
// stay last. The header's extern declaration also gives this const array external linkage.
const lng_msg mem_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
