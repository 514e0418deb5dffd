// typerate's messages in five languages, code page 437 (11h C4h D9h is the Enter-key sign, 18h and
// 19h the arrows).
#include "utilities/typerate/typerate_texts.hpp"

#include "utilities/typerate/form_utility.hpp"

namespace {

using formutil::kMessages;

// The positions must follow the kMsg indexes. The second entry is the extension given to helpopen,
// so ENG goes with HELP.ENG. Leading blanks are part of the layout, since each mask starts at a
// fixed column whatever the language. The tests compare the English banner character by character.
const char* const kEnglish[kMessages] = {
    "TYPERATE   1.09   06/08/90   VEBL",
    "ENG",
    "            SET KEYBOARD SPEED",
    "         Keyboard Speed:",
    " Normal ",
    " Fast ",
    "    The selected keyboard speed has been saved.",
    "    The system must be reset before the new speed ",
    "    will take effect.",
    "                   Move to desired option using \x18 or \x19 arrow                 ",
    "                   F1 = Help      \x11\xC4\xD9 = Select     ESC = Quit               ",
    "                    \x11\xC4\xD9 = Continue              ",
    "HELP",
    "\x18, \x19, PG DN, PG UP = Scroll                           ESC = Quit",
    "",
};

// Two limits show here. The prompt starts at column 19 and the fields at column 45, so it has 26
// columns, and the German one fills them. The confirmation lines start at column 12 in a box whose
// right edge is column 69, so they have 57; the first of them fills those.
const char* const kGerman[kMessages] = {
    "TYPERATE   1.09   08/06/90   VEBL",
    "DEU",
    "       TASTATURGESCHWINDIGKEIT EINSTELLEN",
    "  Tastaturgeschwindigkeit:",
    "Normal ",
    "Schnell",
    "    Die gew\x84hlte Tastaturgeschwindigkeit ist gespeichert.",
    "    Das System mu\xE1 neu gestartet werden, damit die",
    "    neue Geschwindigkeit wirksam wird.",
    "               Mit \x18 oder \x19 zur gew\x81nschten Auswahl gehen",
    "                   F1 = Hilfe      \x11\xC4\xD9 = Ausw\x84hlen     ESC = Beenden",
    "                    \x11\xC4\xD9 = Fortfahren",
    "HILFE",
    "\x18, \x19, BILD AB, BILD AUF = Bl\x84ttern                  ESC = Beenden",
    "",
};

// "P\xA0G" needs no split, because G is not a hex digit and ends the escape. The field text for
// Fast has eight characters here and is shown without its last blank.
const char* const kSpanish[kMessages] = {
    "TYPERATE   1.09   08/06/90   VEBL",
    "ESP",
    "        AJUSTAR LA VELOCIDAD DEL TECLADO",
    "    Velocidad del teclado:",
    " Normal ",
    " R\xA0pida ",
    "    La velocidad de teclado elegida ha sido guardada.",
    "    Hay que reiniciar el sistema para que la nueva",
    "    velocidad tenga efecto.",
    "               Elegir la opci\xA2n deseada con la flecha \x18 o \x19",
    "                   F1 = Ayuda      \x11\xC4\xD9 = Elegir     ESC = Salir",
    "                    \x11\xC4\xD9 = Continuar",
    "AYUDA",
    "\x18, \x19, AV P\xA0G, RE P\xA0G = Desplazar                     ESC = Salir",
    "",
};

// Literals are split where a hex digit follows an accented letter, as in "\x82" before "e." or
// "filer" and "\x8A" before "che". Without the split those letters would be read as part of the
// escape. No comma may stand between the pieces, or every later message would move up one index.
const char* const kFrench[kMessages] = {
    "TYPERATE   1.09   08/06/90   VEBL",
    "FRA",
    "          REGLAGE DE LA VITESSE DU CLAVIER",
    "      Vitesse du clavier:",
    "Normale",
    " Rapide ",
    "    La vitesse de clavier choisie est enregistr\x82"
    "e.",
    "    Le syst\x8Ame doit \x88tre r\x82initialis\x82 pour que la",
    "    nouvelle vitesse prenne effet.",
    "               Choisir l'option voulue avec la fl\x8A"
    "che \x18 ou \x19",
    "                   F1 = Aide      \x11\xC4\xD9 = Choisir     ECHAP = Quitter",
    "                    \x11\xC4\xD9 = Continuer",
    "AIDE",
    "\x18, \x19, PG SUIV, PG PREC = D\x82"
    "filer                  ECHAP = Quitter",
    "",
};

// The accented letters here are followed by a blank or a comma, which end the escape, so these
// literals stay whole.
const char* const kItalian[kMessages] = {
    "TYPERATE   1.09   08/06/90   VEBL",
    "ITA",
    "        IMPOSTAZIONE VELOCITA' DELLA TASTIERA",
    "    Velocit\x85 tastiera:",
    "Normale",
    " Veloce ",
    "    La velocit\x85 di tastiera scelta \x8A stata salvata.",
    "    Il sistema deve essere riavviato perch\x82 la nuova",
    "    velocit\x85 abbia effetto.",
    "               Scegliere l'opzione voluta con la freccia \x18 o \x19",
    "                   F1 = Aiuto      \x11\xC4\xD9 = Sceglie     ESC = Esce",
    "                    \x11\xC4\xD9 = Continua",
    "AIUTO",
    "\x18, \x19, PG GI\x97, PG SU = Scorrimento                   ESC = Esce",
    "",
};

}  // namespace

// program_main passes this table to cl_msg_get and indexes the array it gets back. The row with
// the null pointer marks the end, so a new language goes before it.
const lng_msg kTyperateText[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
