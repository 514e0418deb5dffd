// diskwait's messages in five languages, code page 437 (11h C4h D9h is the Enter-key sign, 18h and
// 19h the arrows).
#include "utilities/diskwait/diskwait_texts.hpp"

#include "utilities/typerate/form_utility.hpp"

namespace {

using formutil::kMessages;

// Entries are positional: the program picks them by index, as in msg[kMsgBanner], so each language
// keeps this same order, the blank line and the closing empty string included. The array bound
// rejects a surplus entry at compile time, but a missing one would shift those after it and leave
// a null pointer at the end.
const char* const kEnglish[kMessages] = {
    "DISKWAIT   1.00   08/23/90   VEBL",
    "ENG",
    "             SET HARD DISK BOOT DELAY",
    "Delay in seconds:",
    "%d s",
    "ENG",
    "    The selected delay has been saved.",
    "    When the system is reset, the new delay ",
    "    will take effect.",
    "                                ",
    "F1 = Help          \x11\xC4\xD9 = Save           ESC = Quit",
    "                    \x11\xC4\xD9 = Continue",
    "HELP",
    "\x18, \x19, PG DN, PG UP = Scroll                           ESC = Quit",
    "",
};

// 99h, 94h and 84h are capital O, small o and small a with umlaut. A hex escape takes in every hex
// digit that follows it, so these words can stay in one literal only because the next letter, such
// as g or h, is not one.
const char* const kGerman[kMessages] = {
    "DISKWAIT   1.00   23/08/90   VEBL",
    "DEU",
    "     STARTVERZ\x99GERUNG DER FESTPLATTE EINSTELLEN",
    "Verz\x94gerung (Sekunden):",
    "%d s",
    "DEU",
    "    Die gew\x84hlte Verz\x94gerung ist gespeichert.",
    "    Nach dem Neustart des Systems wird die neue",
    "    Verz\x94gerung wirksam.",
    "                                ",
    "F1 = Hilfe      \x11\xC4\xD9 = Speichern      ESC = Beenden",
    "                    \x11\xC4\xD9 = Fortfahren",
    "HILFE",
    "\x18, \x19, BILD AB, BILD AUF = Bl\x84ttern                  ESC = Beenden",
    "",
};

// A0h is an a with an acute accent. The leading spaces are part of each text, so new wording needs
// its padding counted again.
const char* const kSpanish[kMessages] = {
    "DISKWAIT   1.00   23/08/90   VEBL",
    "ESP",
    "     AJUSTAR LA ESPERA DE ARRANQUE DEL DISCO DURO",
    "Espera en segundos:",
    "%d s",
    "ESP",
    "    La espera elegida ha sido guardada.",
    "    Cuando se reinicie el sistema, la nueva espera",
    "    tendr\xA0 efecto.",
    "                                ",
    "F1 = Ayuda        \x11\xC4\xD9 = Guardar        ESC = Salir",
    "                    \x11\xC4\xD9 = Continuar",
    "AYUDA",
    "\x18, \x19, AV P\xA0G, RE P\xA0G = Desplazar                     ESC = Salir",
    "",
};

// In the scroll line an f follows 82h. In one literal the escape would read 82Fh, too large for a
// char, so the word is split into two literals that the compiler joins into one entry; a comma
// between them would shift the list.
const char* const kFrench[kMessages] = {
    "DISKWAIT   1.00   23/08/90   VEBL",
    "FRA",
    "    DELAI DE DEMARRAGE DU DISQUE DUR",
    "D\x82lai en secondes:",
    "%d s",
    "FRA",
    "    Le d\x82lai choisi est enregistr\x82.",
    "    Le nouveau d\x82lai prendra effet au prochain",
    "    red\x82marrage du syst\x8Ame.",
    "                                ",
    "F1 = Aide    \x11\xC4\xD9 = Enregistrer    ECHAP = Quitter",
    "                    \x11\xC4\xD9 = Continuer",
    "AIDE",
    "\x18, \x19, PG SUIV, PG PREC = D\x82"
    "filer                  ECHAP = Quitter",
    "",
};

// 8Ah, 85h and 97h are e, a and u with grave accents.
const char* const kItalian[kMessages] = {
    "DISKWAIT   1.00   23/08/90   VEBL",
    "ITA",
    "    ATTESA DI AVVIO DEL DISCO FISSO",
    "Attesa in secondi:",
    "%d s",
    "ITA",
    "    L'attesa scelta \x8A stata salvata.",
    "    Al riavvio del sistema la nuova attesa",
    "    avr\x85 effetto.",
    "                                ",
    "F1 = Aiuto        \x11\xC4\xD9 = Salva          ESC = Esce",
    "                    \x11\xC4\xD9 = Continua",
    "AIUTO",
    "\x18, \x19, PG GI\x97, PG SU = Scorrimento                   ESC = Esce",
    "",
};

}  // namespace

// The row with the null pointer ends the table, so a further language goes before it.
const lng_msg kDiskwaitText[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
