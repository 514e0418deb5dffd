// tlock's texts in five languages, code page 437.
#include "utilities/tlock/tlock_texts.hpp"

namespace {

// Entries are found by position, so their order must follow the enum in the header: title, prompt,
// five help lines, Esc line. The bound of 8 makes a ninth string fail to compile, but a forgotten
// one only leaves a null pointer at the end.
const char* const kEnglish[kTlockMessages] = {
    "Keyboard Lock Password",
    "Enter Password :",
    "Enter up to 7 characters.   The password",
    "stored reflects the physical key pressed,",
    "and not  the characters shown on the key-",
    "cap (ex.  '8' and '*' cause the same code",
    "to be  stored  as  part of the password).",
    "ESC = Quit",
};

// A hex escape takes in every hex digit after it, so the literal is split after \x81; unsplit, the
// "c" of "ckte" would join the escape. The compiler joins the two pieces again, and only a comma
// ends an entry.
const char* const kGerman[kTlockMessages] = {
    "Tastatursperre - Kennwort",
    "Kennwort eingeben :",
    "Bis zu 7 Zeichen eingeben.  Gespeichert",
    "wird die gedr\x81"
    "ckte Taste selbst, nicht",
    "das Zeichen auf der Tastenkappe (z. B.",
    "ergeben '8' und '*' denselben Code im",
    "Kennwort).",
    "ESC = Ende",
};

// The splits before "a", "cter" and "digo" are needed for the same reason: a, c and d are hex
// digits.
const char* const kSpanish[kTlockMessages] = {
    "Contrase\xA4"
    "a de bloqueo del teclado",
    "Contrase\xA4"
    "a :",
    "Escriba hasta 7 caracteres.  Se guarda",
    "la tecla f\xA1sica pulsada y no el car\xA0"
    "cter",
    "que muestra la tecla (p. ej. '8' y '*'",
    "guardan el mismo c\xA2"
    "digo como parte de",
    "la contrase\xA4"
    "a).",
    "ESC = Salir",
};

const char* const kFrench[kTlockMessages] = {
    "Mot de passe du verrouillage clavier",
    "Mot de passe :",
    "Tapez jusqu'\x85"
    " 7 caract\x8A"
    "res.  Le mot de",
    "passe retient la touche frapp\x82"
    "e et non",
    "le caract\x8A"
    "re grav\x82"
    " sur la touche (ex.",
    "'8' et '*' donnent le m\x88"
    "me code dans",
    "le mot de passe).",
    "ESC = Quitter",
};

const char* const kItalian[kTlockMessages] = {
    "Parola d'ordine blocco tastiera",
    "Parola d'ordine :",
    "Immettere fino a 7 caratteri.  Viene",
    "memorizzato il tasto premuto e non il",
    "carattere indicato sul tasto (es. '8' e",
    "'*' danno lo stesso codice nella parola",
    "d'ordine).",
    "ESC = Uscita",
};

}  // namespace

// The row with the null pointer ends the table. The header declares the array without a size, so a
// reader there has no other way to find the end; new languages go before that row.
const lng_msg kTlockText[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
