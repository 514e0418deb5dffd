// The monitor module's texts in English, German, Spanish, French and Italian.
#include "modules/mon_tst/mon_tst.hpp"

namespace {

// Holds the monitor module's texts, one array per language in one shared order, and the table that
// pairs each array with its language code. module_msgs_load() is given that table and sets the
// pointer through which the screens fetch texts by number. Entries 2 to 8 are the subtest names,
// which the subtest table in mon_tst.cpp picks by plain numbers, so moving them here means
// changing them there. Characters beyond ASCII are single code page 437 bytes; mon_prompt() counts
// bytes as columns, so a multi-byte encoding would upset its layout. The bytes 11h, C4h and D9h
// draw the Enter key's arrow, and 11h and 10h the arrowheads around ESC.
const char* const kEnglish[kMonMsgCount] = {
    "MONITOR CALIBRATION",
    "Monitor",
    "Check Linearity",
    "Check Intensity and Color",
    "Check Hatch With Circle",
    "640x200x16 Graphics",
    "640x350x16 Graphics",
    "640x480x16 Graphics",
    "1024x768x16 Graphics",
    "%s CHIP SET",
    "MONO MONITOR",
    "COLOR MONITOR",
    "CHECK LINEARITY",
    "CROSS HATCH WITH CIRCLE AT CENTER OF SCREEN",
    "HIGH INTENSITY RED (OR GREY2) FIELD",
    "HIGH INTENSITY GREEN (OR GREY4) FIELD",
    "HIGH INTENSITY BLUE (OR GREY1) FIELD",
    "640 BY 200 GRAPHICS (MODE 0Eh)",
    "640 BY 350 GRAPHICS (MODE 10h)",
    "640 BY 480 GRAPHICS (MODE 12h)",
    "1024 BY 768 GRAPHICS (MODE 72h)",
    "PRESS \x11\xC4\xD9 IF CORRECT OR \x11"
    "ESC\x10 IF INCORRECT",
    "Press \x11\xC4\xD9 if the screen is correct.",
    "Press \x11"
    "ESC\x10 if the screen is incorrect.",
    "Press \x11\xC4\xD9 to display this screen.",
};

// A literal is split after an escape where the next letter is a hex digit: "pr\x81" "fen" would
// otherwise read on through f and e. In "Linearit\x84t" the t ends the escape by itself, so no
// split is needed.
const char* const kGerman[kMonMsgCount] = {
    "MONITORKALIBRIERUNG",
    "Monitor",
    "Linearit\x84t pr\x81"
    "fen",
    "Helligkeit und Farbe pr\x81"
    "fen",
    "Gitter mit Kreis pr\x81"
    "fen",
    "Grafik 640x200x16",
    "Grafik 640x350x16",
    "Grafik 640x480x16",
    "Grafik 1024x768x16",
    "%s CHIPSATZ",
    "MONOCHROMMONITOR",
    "FARBMONITOR",
    "LINEARIT\x8ET PR\x9A"
    "FEN",
    "GITTERMUSTER MIT KREIS IN DER BILDSCHIRMMITTE",
    "ROTES FELD HOHER INTENSIT\x8ET (ODER GRAU2)",
    "GR\x9ANES FELD HOHER INTENSIT\x8ET (ODER GRAU4)",
    "BLAUES FELD HOHER INTENSIT\x8ET (ODER GRAU1)",
    "GRAFIK 640 MAL 200 (MODUS 0Eh)",
    "GRAFIK 640 MAL 350 (MODUS 10h)",
    "GRAFIK 640 MAL 480 (MODUS 12h)",
    "GRAFIK 1024 MAL 768 (MODUS 72h)",
    "BEI RICHTIG \x11\xC4\xD9 DR\x9A"
    "CKEN, BEI FALSCH \x11"
    "ESC\x10",
    "\x11\xC4\xD9 dr\x81"
    "cken, wenn das Bild richtig ist.",
    "\x11"
    "ESC\x10 dr\x81"
    "cken, wenn das Bild falsch ist.",
    "\x11\xC4\xD9 dr\x81"
    "cken, um dieses Bild anzuzeigen.",
};

// The chip set text needs exactly one %s, at its start: the argument brings its own separator, so
// " - 82C452" gives " - 82C452 JUEGO DE CHIPS". Code page 437 has no capital O with an acute
// accent, so CALIBRACION goes without.
const char* const kSpanish[kMonMsgCount] = {
    "CALIBRACION DEL MONITOR",
    "Monitor",
    "Comprobar linealidad",
    "Comprobar intensidad y color",
    "Comprobar trama con c\xA1rculo",
    "Gr\xA0"
    "ficos 640x200x16",
    "Gr\xA0"
    "ficos 640x350x16",
    "Gr\xA0"
    "ficos 640x480x16",
    "Gr\xA0"
    "ficos 1024x768x16",
    "%s JUEGO DE CHIPS",
    "MONITOR MONOCROMO",
    "MONITOR EN COLOR",
    "COMPROBAR LINEALIDAD",
    "TRAMA CON CIRCULO EN EL CENTRO DE LA PANTALLA",
    "CAMPO ROJO DE ALTA INTENSIDAD (O GRIS2)",
    "CAMPO VERDE DE ALTA INTENSIDAD (O GRIS4)",
    "CAMPO AZUL DE ALTA INTENSIDAD (O GRIS1)",
    "GRAFICOS DE 640 POR 200 (MODO 0Eh)",
    "GRAFICOS DE 640 POR 350 (MODO 10h)",
    "GRAFICOS DE 640 POR 480 (MODO 12h)",
    "GRAFICOS DE 1024 POR 768 (MODO 72h)",
    "PULSE \x11\xC4\xD9 SI ES CORRECTO O \x11"
    "ESC\x10 SI ES INCORRECTO",
    "Pulse \x11\xC4\xD9 si la pantalla es correcta.",
    "Pulse \x11"
    "ESC\x10 si la pantalla es incorrecta.",
    "Pulse \x11\xC4\xD9 para mostrar esta pantalla.",
};

// The two keys in the answer line have fixed meanings in every language, Enter for correct and ESC
// for incorrect, so a translation may reword the line but not swap them.
const char* const kFrench[kMonMsgCount] = {
    "CALIBRAGE DU MONITEUR",
    "Moniteur",
    "Contr\x93le de la lin\x82"
    "arit\x82",
    "Contr\x93le de l'intensit\x82 et de la couleur",
    "Contr\x93le de la mire avec cercle",
    "Graphiques 640x200x16",
    "Graphiques 640x350x16",
    "Graphiques 640x480x16",
    "Graphiques 1024x768x16",
    "%s JEU DE CIRCUITS",
    "MONITEUR MONOCHROME",
    "MONITEUR COULEUR",
    "CONTROLE DE LA LINEARITE",
    "MIRE AVEC CERCLE AU CENTRE DE L'ECRAN",
    "CHAMP ROUGE HAUTE INTENSITE (OU GRIS2)",
    "CHAMP VERT HAUTE INTENSITE (OU GRIS4)",
    "CHAMP BLEU HAUTE INTENSITE (OU GRIS1)",
    "GRAPHIQUES 640 SUR 200 (MODE 0Eh)",
    "GRAPHIQUES 640 SUR 350 (MODE 10h)",
    "GRAPHIQUES 640 SUR 480 (MODE 12h)",
    "GRAPHIQUES 1024 SUR 768 (MODE 72h)",
    "APPUYEZ SUR \x11\xC4\xD9 SI CORRECT OU SUR \x11"
    "ESC\x10 SI INCORRECT",
    "Appuyez sur \x11\xC4\xD9 si l'\x82"
    "cran est correct.",
    "Appuyez sur \x11"
    "ESC\x10 si l'\x82"
    "cran est incorrect.",
    "Appuyez sur \x11\xC4\xD9 pour afficher cet \x82"
    "cran.",
};

// Capitals write the final accent as an apostrophe, LINEARITA', because code page 437 has no
// capital A with a grave accent; small letters use \x85.
const char* const kItalian[kMonMsgCount] = {
    "CALIBRAZIONE DEL MONITOR",
    "Monitor",
    "Controllo linearit\x85",
    "Controllo intensit\x85 e colore",
    "Controllo reticolo con cerchio",
    "Grafica 640x200x16",
    "Grafica 640x350x16",
    "Grafica 640x480x16",
    "Grafica 1024x768x16",
    "%s CHIP SET",
    "MONITOR MONOCROMATICO",
    "MONITOR A COLORI",
    "CONTROLLO LINEARITA'",
    "RETICOLO CON CERCHIO AL CENTRO DELLO SCHERMO",
    "CAMPO ROSSO AD ALTA INTENSITA' (O GRIGIO2)",
    "CAMPO VERDE AD ALTA INTENSITA' (O GRIGIO4)",
    "CAMPO BLU AD ALTA INTENSITA' (O GRIGIO1)",
    "GRAFICA 640 PER 200 (MODO 0Eh)",
    "GRAFICA 640 PER 350 (MODO 10h)",
    "GRAFICA 640 PER 480 (MODO 12h)",
    "GRAFICA 1024 PER 768 (MODO 72h)",
    "PREMERE \x11\xC4\xD9 SE CORRETTO O \x11"
    "ESC\x10 SE NON CORRETTO",
    "Premere \x11\xC4\xD9 se lo schermo \x8A corretto.",
    "Premere \x11"
    "ESC\x10 se lo schermo non \x8A corretto.",
    "Premere \x11\xC4\xD9 per visualizzare questo schermo.",
};

}  // namespace

// The loader gets no count, so the {0, nullptr} row marks the end and must stay last. A new
// language needs a full array above and a row before that one.
const lng_msg mon_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
