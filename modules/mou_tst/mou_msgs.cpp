// The pointing-device module's texts in English, German, Spanish, French and Italian.
#include "modules/mou_tst/mou_tst.hpp"

namespace {

// Position is meaning: mou_tst.cpp picks texts by index, 11 for the absent mouse, so the empty
// entries 1 and 12 must stay to keep later ones in place, and every language needs the same order.
const char* const kEnglish[kMouMsgCount] = {
    "Mouse",
    "",
    "Self Test",
    "Click and Move Test",
    "Reset Scaling Error",
    "Set Sampling Error",
    "Interrupt Test",
    "Interrupt Error Extra Interrupt",
    "Interrupt Error No Interrupt",
    "Keyboard Controller Error",
    "Mouse Self Test Error",
    "Mouse Is Not Present",
    "",
    "    Fail    ",
    "    PASS    ",
};

// Accented letters are single bytes of the PC's DOS character set, such as \x81 for u umlaut. That
// literal is split because a hex escape takes in every hex digit after it, and the "c" of
// "cksetzen" is one.
const char* const kGerman[kMouMsgCount] = {
    "Maus",
    "",
    "Selbsttest",
    "Klick- und Bewegungstest",
    "Fehler beim Zur\x81"
    "cksetzen der Skalierung",
    "Fehler beim Setzen der Abtastrate",
    "Interrupt-Test",
    "Interrupt-Fehler: zus\x84tzlicher Interrupt",
    "Interrupt-Fehler: kein Interrupt",
    "Fehler des Tastatur-Controllers",
    "Fehler beim Selbsttest der Maus",
    "Maus nicht vorhanden",
    "",
    "   FEHLER   ",
    "  BESTANDEN ",
};

// No split is needed here, as no escape is followed by a hex digit.
const char* const kSpanish[kMouMsgCount] = {
    "Rat\xA2n",
    "",
    "Autoprueba",
    "Prueba de pulsar y mover",
    "Error al restablecer la escala",
    "Error al fijar la frecuencia de muestreo",
    "Prueba de interrupci\xA2n",
    "Error de interrupci\xA2n: interrupci\xA2n de m\xA0s",
    "Error de interrupci\xA2n: ninguna interrupci\xA2n",
    "Error del controlador del teclado",
    "Error en la autoprueba del rat\xA2n",
    "El rat\xA2n no est\xA0 presente",
    "",
    "    Falla   ",
    "    BIEN    ",
};

// Two literals are split after \x82 because "c" follows.
const char* const kFrench[kMouMsgCount] = {
    "Souris",
    "",
    "Autotest",
    "Test de clic et de d\x82placement",
    "Erreur de remise \x85 z\x82ro de l'\x82"
    "chelle",
    "Erreur de r\x82glage de l'\x82"
    "chantillonnage",
    "Test d'interruption",
    "Erreur d'interruption : interruption en trop",
    "Erreur d'interruption : aucune interruption",
    "Erreur du contr\x93leur de clavier",
    "Erreur d'autotest de la souris",
    "Souris absente",
    "",
    "    Echec   ",
    "   REUSSI   ",
};

// As in the other tables, the last two texts are padded to 12 characters, so each language fills
// the same cells on the operator screen.
const char* const kItalian[kMouMsgCount] = {
    "Mouse",
    "",
    "Autotest",
    "Test di clic e movimento",
    "Errore di ripristino della scala",
    "Errore di impostazione della frequenza di campionamento",
    "Test di interrupt",
    "Errore di interrupt: interrupt in pi\x97",
    "Errore di interrupt: nessun interrupt",
    "Errore del controller della tastiera",
    "Errore nell'autotest del mouse",
    "Mouse non presente",
    "",
    "  Difettoso ",
    "   PASSATO  ",
};

}  // namespace

// The null entry marks the end, as the table is handed over without a count.
const lng_msg mou_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
