// The texts are code page 437 bytes; a hex escape is closed by ending its literal.
#include "modules/wei_tst/weimsg.hpp"

namespace {

// The position of a text is its WeiMsg value, in this table and the other four. Subtest names and
// errors are also reached by adding 1 or 2 to the first index, so entries 2-4 and 6-8 must keep
// their order. A missing text would leave a null pointer at the end.
const char* const kEnglish[kWeiMessages] = {
    "Weitek Coprocessor",
    "WEITEK COPROCESSOR TEST",
    "Controller test",
    "Adder test",
    "Multiplier test",
    "Weitek coprocessor is not present.",
    "Weitek 4167 controller error.",
    "Weitek 4167 adder error.",
    "Weitek 4167 multiplier error.",
    "Weitek coprocessor error.",
};

// These texts keep to ASCII, so no escapes are needed.
const char* const kGerman[kWeiMessages] = {
    "Weitek-Coprozessor",
    "WEITEK-COPROZESSORTEST",
    "Steuerwerktest",
    "Addierwerktest",
    "Multipliziererwerktest",
    "Weitek-Coprozessor ist nicht vorhanden.",
    "Weitek 4167: Fehler im Steuerwerk.",
    "Weitek 4167: Fehler im Addierwerk.",
    "Weitek 4167: Fehler im Multiplizierwerk.",
    "Fehler im Weitek-Coprozessor.",
};

// A0h is an a with acute accent in code page 437. The two adjacent literals form one entry; a
// comma between them would shift all later messages by one.
const char* const kSpanish[kWeiMessages] = {
    "Coprocesador Weitek",
    "PRUEBA DEL COPROCESADOR WEITEK",
    "Prueba del controlador",
    "Prueba del sumador",
    "Prueba del multiplicador",
    "El coprocesador Weitek no est\xA0"
    " presente.",
    "Error del controlador del Weitek 4167.",
    "Error del sumador del Weitek 4167.",
    "Error del multiplicador del Weitek 4167.",
    "Error del coprocesador Weitek.",
};

// 93h is an o with circumflex; both split texts count as one entry each.
const char* const kFrench[kWeiMessages] = {
    "Coprocesseur Weitek",
    "TEST DU COPROCESSEUR WEITEK",
    "Test du contr\x93"
    "leur",
    "Test de l'additionneur",
    "Test du multiplieur",
    "Le coprocesseur Weitek est absent.",
    "Erreur du contr\x93"
    "leur du Weitek 4167.",
    "Erreur de l'additionneur du Weitek 4167.",
    "Erreur du multiplieur du Weitek 4167.",
    "Erreur du coprocesseur Weitek.",
};

// 8Ah is an e with grave accent.
const char* const kItalian[kWeiMessages] = {
    "Coprocessore Weitek",
    "PROVA DEL COPROCESSORE WEITEK",
    "Prova del controllore",
    "Prova del sommatore",
    "Prova del moltiplicatore",
    "Il coprocessore Weitek non \x8A"
    " presente.",
    "Errore del controllore del Weitek 4167.",
    "Errore del sommatore del Weitek 4167.",
    "Errore del moltiplicatore del Weitek 4167.",
    "Errore del coprocessore Weitek.",
};

}  // namespace

// The header declares this array without a size, so the row with the null pointer marks its end.
const lng_msg wei_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
