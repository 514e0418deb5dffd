// The module's 104 texts in the five languages (code page 437).

#include "modules/vid_tst/vid_msgs.hpp"

namespace {

// Holds the module's wording as five parallel tables, one per language, and a final list that ties
// each language code to its table. A text is found by its position, so the same number must mean
// the same message in each table; the mode test, for instance, asks for names by the literal
// numbers 23 to 31. The trailing numbers are only comments and the compiler does not check them.
// Neighbouring literals without a comma form one entry, so a lost comma joins two messages, moves
// the later ones down by one and leaves a null pointer at the end.
const char* const kEnglish[kVidMessageCount] = {
    "Video",                                         // 0
    "VIDEO TEST",                                    // 1
    "Video Test Module",                             // 2
    "",                                              // 3
    "Press \x11\xC4\xD9 if the screen is correct.",  // 4
    "Press \x11"
    "ESC\x10 if the screen is incorrect.",           // 5
    "Press \x11\xC4\xD9 if the screen is correct,",  // 6
    "or \x11"
    "ESC\x10 if it is incorrect.",                                           // 7
    "Testing",                                                               // 8
    "Passed",                                                                // 9
    "Failed",                                                                // 10
    "Aborted",                                                               // 11
    "The video test will run slowly unless you modify",                      // 12
    "the system configuration to allow shadowing of",                        // 13
    "video ROM",                                                             // 14
    "Video Mode Test",                                                       // 15
    "The number of pages in the next screen mode is %d.",                    // 16
    "Each page should contain %d rows, %d columns, and %d shades of gray.",  // 17
    "Each page should contain %d rows, %d columns, and %d colors.",          // 18
    "This is page %d of %d",                                                 // 19
    "You should see %d different colors",                                    // 20
    "You should see %d shades of gray",                                      // 21
    "You should see %d rows and %d columns",                                 // 22
    "40x25 Alphanumeric Mode",                                               // 23
    "80x25 Color Alphanumeric Mode",                                         // 24
    "80x25 Mono Alphanumeric Mode",                                          // 25
    "320x200 Graphics Mode",                                                 // 26
    "640x200 Graphics Mode",                                                 // 27
    "%dx%d Graphics Mode",                                                   // 28
    "640x350 Color Graphics Mode",                                           // 29
    "640x350 Mono Graphics Mode",                                            // 30
    "640x480 Graphics-Mode",                                                 // 31
    "Video Mode %02xh Error",                                                // 32
    "Video Extended Mode %02d Error",                                        // 33
    "Extended VGA Modes Test",                                               // 34
    "1024x768 Graphics Mode",                                                // 35
    "The next screen should contain 16 blocks.",                             // 36
    "The next screen should contain 256 blocks.",                            // 37
    "Each block should be a different shade of gray.",                       // 38
    "Each block should have a different color.",                             // 39
    "Video Font Test",                                                       // 40
    "Character Set %d",                                                      // 41
    "Video Font Error",                                                      // 42
    "Extended Registers Test",                                               // 43
    "Extended Registers Error",                                              // 44
    "DAC Palette Registers Test",                                            // 45
    "DAC Palette Registers Error",                                           // 46
    "Video Memory Test",                                                     // 47
    "The screen will be blank for a moment during this test.",               // 48
    "Video Memory Error",                                                    // 49
    "Video Memory Error at %04x:%04x",                                       // 50
    "Video Interrupt Test",                                                  // 51
    "Video Interrupt Error: No Interrupt",                                   // 52
    "Frame Rate Error: The frame rate is %d. It should be %d.",              // 53
    "Video Attribute Test",                                                  // 54
    "Each phrase describes the attribute displayed.",                        // 55
    "Video Attribute Error",                                                 // 56
    "Normal",                                                                // 57
    "Intense",                                                               // 58
    "Blink",                                                                 // 59
    "Blink Intense",                                                         // 60
    "Reverse",                                                               // 61
    "Intense Reverse",                                                       // 62
    "Blink Reverse",                                                         // 63
    "Blink Intense Reverse",                                                 // 64
    "Underline",                                                             // 65
    "Intense Underline",                                                     // 66
    "Blink Underline",                                                       // 67
    "Blink Intense Underline",                                               // 68
    "Invisible",                                                             // 69
    "Color Test",                                                            // 70
    "The next screen should contain 64 vertical stripes.",                   // 71
    "Each stripe should be a different shade of gray.",                      // 72
    "Press \x11\xC4\xD9 to display this screen.",                            // 73
    "Press \x11\xC4\xD9 to display these screens.",                          // 74
    "The next screen should contain 64 vertical stripes.",                   // 75
    "Each stripe should be a different shade of red.",                       // 76
    "Each stripe should be a different shade of green.",                     // 77
    "Each stripe should be a different shade of blue.",                      // 78
    "Color Error",                                                           // 79
    "Pattern Test",                                                          // 80
    "The next screen should contain a checkerboard",                         // 81
    "which is 80 squares wide by 60 squares high.",                          // 82
    "Each of the next three screens should show a globe",                    // 83
    "enclosed in a square.",                                                 // 84
    "Checkerboard Pattern Error",                                            // 85
    "Globe Pattern Error",                                                   // 86
    "Direct Access Mode Test",                                               // 87
    "Direct Access Mode Error",                                              // 88
    "%s CHIP SET",                                                           // 89
    "MONO MONITOR",                                                          // 90
    "COLOR MONITOR",                                                         // 91
    "CRT Registers Test",                                                    // 92
    "CRT controller registers error",                                        // 93
    "Sequencer Registers Test",                                              // 94
    "Sequencer registers error",                                             // 95
    "Graphics Registers Test",                                               // 96
    "Graphics controller registers error",                                   // 97
    "Attribute Registers Test",                                              // 98
    "Attribute controller registers error",                                  // 99
    "General Registers Test",                                                // 100
    "General registers error",                                               // 101
    "Video Board",                                                           // 102
    "Video Controller",                                                      // 103
};

// In code page 437, \x81 is u umlaut, \x84 a umlaut and \x94 o umlaut. A hex escape takes in every
// hex digit after it, so the literal is closed before a following a to f: \x84 directly before
// "chste" would be read as \x84c, too large for a char. "l\x84uft" needs no break, as u is not a
// hex digit. Translations must keep the conversions of the English text in type and order, because
// the callers pass the same arguments for every language: texts 17 and 18 take rows, columns and
// then the count, as vid_mode_text supplies them.
const char* const kGerman[kVidMessageCount] = {
    "Video",           // 0
    "VIDEOTEST",       // 1
    "Videotestmodul",  // 2
    "",                // 3
    "Dr\x81"
    "cken Sie \x11\xC4\xD9, wenn die Anzeige richtig ist.",  // 4
    "Dr\x81"
    "cken Sie \x11"
    "ESC\x10, wenn die Anzeige falsch ist.",  // 5
    "Dr\x81"
    "cken Sie \x11\xC4\xD9, wenn die Anzeige richtig ist,",  // 6
    "oder \x11"
    "ESC\x10, wenn sie falsch ist.",                          // 7
    "Test l\x84uft",                                          // 8
    "Bestanden",                                              // 9
    "Fehlgeschlagen",                                         // 10
    "Abgebrochen",                                            // 11
    "Der Videotest l\x84uft langsam, wenn Sie nicht in der",  // 12
    "Systemkonfiguration das Spiegeln (Shadowing) des",       // 13
    "Video-ROMs zulassen",                                    // 14
    "Videomodustest",                                         // 15
    "Der n\x84"
    "chste Bildschirmmodus hat %d Seiten.",                                  // 16
    "Jede Seite sollte %d Zeilen, %d Spalten und %d Graustufen enthalten.",  // 17
    "Jede Seite sollte %d Zeilen, %d Spalten und %d Farben enthalten.",      // 18
    "Dies ist Seite %d von %d",                                              // 19
    "Sie sollten %d verschiedene Farben sehen",                              // 20
    "Sie sollten %d Graustufen sehen",                                       // 21
    "Sie sollten %d Zeilen und %d Spalten sehen",                            // 22
    "Textmodus 40x25",                                                       // 23
    "Farbtextmodus 80x25",                                                   // 24
    "Monochromer Textmodus 80x25",                                           // 25
    "Grafikmodus 320x200",                                                   // 26
    "Grafikmodus 640x200",                                                   // 27
    "Grafikmodus %dx%d",                                                     // 28
    "Farbgrafikmodus 640x350",                                               // 29
    "Monochromer Grafikmodus 640x350",                                       // 30
    "Grafikmodus 640x480",                                                   // 31
    "Fehler im Videomodus %02xh",                                            // 32
    "Fehler im erweiterten Videomodus %02d",                                 // 33
    "Test der erweiterten VGA-Modi",                                         // 34
    "Grafikmodus 1024x768",                                                  // 35
    "Der n\x84"
    "chste Bildschirm sollte 16 Bl\x94"
    "cke enthalten.",  // 36
    "Der n\x84"
    "chste Bildschirm sollte 256 Bl\x94"
    "cke enthalten.",                                                    // 37
    "Jeder Block sollte eine andere Graustufe haben.",                   // 38
    "Jeder Block sollte eine andere Farbe haben.",                       // 39
    "Zeichensatztest",                                                   // 40
    "Zeichensatz %d",                                                    // 41
    "Zeichensatzfehler",                                                 // 42
    "Test der erweiterten Register",                                     // 43
    "Fehler in den erweiterten Registern",                               // 44
    "Test der DAC-Palettenregister",                                     // 45
    "Fehler in den DAC-Palettenregistern",                               // 46
    "Videospeichertest",                                                 // 47
    "Der Bildschirm bleibt w\x84hrend dieses Tests kurz dunkel.",        // 48
    "Videospeicherfehler",                                               // 49
    "Videospeicherfehler bei %04x:%04x",                                 // 50
    "Videointerrupttest",                                                // 51
    "Videointerruptfehler: kein Interrupt",                              // 52
    "Bildfrequenzfehler: Die Bildfrequenz ist %d. Sie sollte %d sein.",  // 53
    "Attributtest",                                                      // 54
    "Jede Angabe beschreibt das gezeigte Attribut.",                     // 55
    "Attributfehler",                                                    // 56
    "Normal",                                                            // 57
    "Hell",                                                              // 58
    "Blinkend",                                                          // 59
    "Blinkend hell",                                                     // 60
    "Invers",                                                            // 61
    "Hell invers",                                                       // 62
    "Blinkend invers",                                                   // 63
    "Blinkend hell invers",                                              // 64
    "Unterstrichen",                                                     // 65
    "Hell unterstrichen",                                                // 66
    "Blinkend unterstrichen",                                            // 67
    "Blinkend hell unterstrichen",                                       // 68
    "Unsichtbar",                                                        // 69
    "Farbtest",                                                          // 70
    "Der n\x84"
    "chste Bildschirm sollte 64 senkrechte Streifen zeigen.",  // 71
    "Jeder Streifen sollte eine andere Graustufe haben.",      // 72
    "Dr\x81"
    "cken Sie \x11\xC4\xD9, um diesen Bildschirm zu zeigen.",  // 73
    "Dr\x81"
    "cken Sie \x11\xC4\xD9, um diese Bildschirme zu zeigen.",  // 74
    "Der n\x84"
    "chste Bildschirm sollte 64 senkrechte Streifen zeigen.",  // 75
    "Jeder Streifen sollte ein anderes Rot haben.",            // 76
    "Jeder Streifen sollte ein anderes Gr\x81n haben.",        // 77
    "Jeder Streifen sollte ein anderes Blau haben.",           // 78
    "Farbfehler",                                              // 79
    "Mustertest",                                              // 80
    "Der n\x84"
    "chste Bildschirm sollte ein Schachbrett zeigen,",  // 81
    "80 Felder breit und 60 Felder hoch.",              // 82
    "Jeder der n\x84"
    "chsten drei Bildschirme sollte einen Globus",  // 83
    "in einem Quadrat zeigen.",                     // 84
    "Fehler im Schachbrettmuster",                  // 85
    "Fehler im Globusmuster",                       // 86
    "Test des Direktzugriffsmodus",                 // 87
    "Fehler im Direktzugriffsmodus",                // 88
    "%s CHIPSATZ",                                  // 89
    "MONOCHROMER MONITOR",                          // 90
    "FARBMONITOR",                                  // 91
    "CRT-Registertest",                             // 92
    "Fehler in den CRT-Controller-Registern",       // 93
    "Sequencer-Registertest",                       // 94
    "Fehler in den Sequencer-Registern",            // 95
    "Grafikregistertest",                           // 96
    "Fehler in den Grafikcontroller-Registern",     // 97
    "Attributregistertest",                         // 98
    "Fehler in den Attributcontroller-Registern",   // 99
    "Test der allgemeinen Register",                // 100
    "Fehler in den allgemeinen Registern",          // 101
    "Videokarte",                                   // 102
    "Videocontroller",                              // 103
};

// Here \xA0 is a acute, \xA1 i acute, \xA2 o acute and \x82 e acute in code page 437. The breaks
// are frequent because d, f and a are hex digits, as in "V\xA1" before "deo" or "gr\xA0" before
// "fico", while "p\xA0ginas" can stay whole. Some sentences run over several entries: 12 to 14 are
// one sentence, as are 6 and 7, 81 and 82, and 83 and 84. A translation may move the point where
// the sentence breaks, but it must fill the same number of entries. Text 89 may put %s last
// because it has only one argument.
const char* const kSpanish[kVidMessageCount] = {
    "V\xA1"
    "deo",              // 0
    "PRUEBA DE VIDEO",  // 1
    "M\xA2"
    "dulo de prueba de v\xA1"
    "deo",                                             // 2
    "",                                                // 3
    "Pulse \x11\xC4\xD9 si la pantalla es correcta.",  // 4
    "Pulse \x11"
    "ESC\x10 si la pantalla es incorrecta.",           // 5
    "Pulse \x11\xC4\xD9 si la pantalla es correcta,",  // 6
    "o \x11"
    "ESC\x10 si es incorrecta.",  // 7
    "Probando",                   // 8
    "Correcto",                   // 9
    "Fallo",                      // 10
    "Interrumpido",               // 11
    "La prueba de v\xA1"
    "deo ser\xA0 lenta si no modifica",                        // 12
    "la configuraci\xA2n del sistema para permitir la copia",  // 13
    "en RAM (shadow) de la ROM de v\xA1"
    "deo",  // 14
    "Prueba de modos de v\xA1"
    "deo",                                                                  // 15
    "El siguiente modo de pantalla tiene %d p\xA0ginas.",                   // 16
    "Cada p\xA0gina debe tener %d filas, %d columnas y %d tonos de gris.",  // 17
    "Cada p\xA0gina debe tener %d filas, %d columnas y %d colores.",        // 18
    "Esta es la p\xA0gina %d de %d",                                        // 19
    "Debe ver %d colores distintos",                                        // 20
    "Debe ver %d tonos de gris",                                            // 21
    "Debe ver %d filas y %d columnas",                                      // 22
    "Modo alfanum\x82rico 40x25",                                           // 23
    "Modo alfanum\x82rico en color 80x25",                                  // 24
    "Modo alfanum\x82rico monocromo 80x25",                                 // 25
    "Modo gr\xA0"
    "fico 320x200",  // 26
    "Modo gr\xA0"
    "fico 640x200",  // 27
    "Modo gr\xA0"
    "fico %dx%d",  // 28
    "Modo gr\xA0"
    "fico en color 640x350",  // 29
    "Modo gr\xA0"
    "fico monocromo 640x350",  // 30
    "Modo gr\xA0"
    "fico 640x480",  // 31
    "Error en el modo de v\xA1"
    "deo %02xh",                        // 32
    "Error en el modo extendido %02d",  // 33
    "Prueba de modos VGA extendidos",   // 34
    "Modo gr\xA0"
    "fico 1024x768",                                     // 35
    "La siguiente pantalla debe tener 16 bloques.",      // 36
    "La siguiente pantalla debe tener 256 bloques.",     // 37
    "Cada bloque debe tener un tono de gris distinto.",  // 38
    "Cada bloque debe tener un color distinto.",         // 39
    "Prueba de juegos de caracteres",                    // 40
    "Juego de caracteres %d",                            // 41
    "Error en el juego de caracteres",                   // 42
    "Prueba de registros extendidos",                    // 43
    "Error en los registros extendidos",                 // 44
    "Prueba de registros de paleta del DAC",             // 45
    "Error en los registros de paleta del DAC",          // 46
    "Prueba de memoria de v\xA1"
    "deo",                                                               // 47
    "La pantalla quedar\xA0 en blanco un momento durante esta prueba.",  // 48
    "Error en la memoria de v\xA1"
    "deo",  // 49
    "Error en la memoria de v\xA1"
    "deo en %04x:%04x",  // 50
    "Prueba de interrupci\xA2n de v\xA1"
    "deo",  // 51
    "Error de interrupci\xA2n de v\xA1"
    "deo: no hay interrupci\xA2n",  // 52
    "Error de frecuencia: la frecuencia es %d. Deber\xA1"
    "a ser %d.",  // 53
    "Prueba de atributos de v\xA1"
    "deo",                                        // 54
    "Cada frase describe el atributo mostrado.",  // 55
    "Error en los atributos de v\xA1"
    "deo",                                                       // 56
    "Normal",                                                    // 57
    "Intenso",                                                   // 58
    "Parpadeo",                                                  // 59
    "Parpadeo intenso",                                          // 60
    "Inverso",                                                   // 61
    "Inverso intenso",                                           // 62
    "Parpadeo inverso",                                          // 63
    "Parpadeo inverso intenso",                                  // 64
    "Subrayado",                                                 // 65
    "Subrayado intenso",                                         // 66
    "Parpadeo subrayado",                                        // 67
    "Parpadeo intenso subrayado",                                // 68
    "Invisible",                                                 // 69
    "Prueba de colores",                                         // 70
    "La siguiente pantalla debe tener 64 franjas verticales.",   // 71
    "Cada franja debe tener un tono de gris distinto.",          // 72
    "Pulse \x11\xC4\xD9 para ver esta pantalla.",                // 73
    "Pulse \x11\xC4\xD9 para ver estas pantallas.",              // 74
    "La siguiente pantalla debe tener 64 franjas verticales.",   // 75
    "Cada franja debe tener un tono de rojo distinto.",          // 76
    "Cada franja debe tener un tono de verde distinto.",         // 77
    "Cada franja debe tener un tono de azul distinto.",          // 78
    "Error de color",                                            // 79
    "Prueba de patrones",                                        // 80
    "La siguiente pantalla debe mostrar un tablero de ajedrez",  // 81
    "de 80 casillas de ancho por 60 de alto.",                   // 82
    "Cada una de las tres pantallas siguientes debe mostrar",    // 83
    "un globo dentro de un cuadrado.",                           // 84
    "Error en el patr\xA2n de tablero",                          // 85
    "Error en el patr\xA2n de globo",                            // 86
    "Prueba del modo de acceso directo",                         // 87
    "Error en el modo de acceso directo",                        // 88
    "JUEGO DE CHIPS %s",                                         // 89
    "MONITOR MONOCROMO",                                         // 90
    "MONITOR EN COLOR",                                          // 91
    "Prueba de registros CRT",                                   // 92
    "Error en los registros del controlador CRT",                // 93
    "Prueba de registros del secuenciador",                      // 94
    "Error en los registros del secuenciador",                   // 95
    "Prueba de registros gr\xA0"
    "ficos",  // 96
    "Error en los registros del controlador gr\xA0"
    "fico",                                                 // 97
    "Prueba de registros de atributos",                     // 98
    "Error en los registros del controlador de atributos",  // 99
    "Prueba de registros generales",                        // 100
    "Error en los registros generales",                     // 101
    "Tarjeta de v\xA1"
    "deo",  // 102
    "Controlador de v\xA1"
    "deo",  // 103
};

// The accents are \x82 for e acute, \x8A for e grave, \x88 for e circumflex, \x85 for a grave and
// \x93 for o circumflex. Literals are broken here in two cases: after \x82 when a c follows, as in
// the word for screen, and after the arrow \x11 before ESC, whose E is a hex digit too. Length
// matters as well as wording: vid_mode_text keeps 80 characters of each line it formats and cuts
// the rest. Text 17 filled in with 25, 40 and 256 comes to 69 characters, so there is little room
// for a longer phrase.
const char* const kFrench[kVidMessageCount] = {
    "Vid\x82o",                 // 0
    "TEST VIDEO",               // 1
    "Module de test vid\x82o",  // 2
    "",                         // 3
    "Appuyez sur \x11\xC4\xD9 si l'\x82"
    "cran est correct.",  // 4
    "Appuyez sur \x11"
    "ESC\x10 si l'\x82"
    "cran est incorrect.",  // 5
    "Appuyez sur \x11\xC4\xD9 si l'\x82"
    "cran est correct,",  // 6
    "ou sur \x11"
    "ESC\x10 s'il est incorrect.",                             // 7
    "Test en cours",                                           // 8
    "R\x82ussi",                                               // 9
    "Echec",                                                   // 10
    "Interrompu",                                              // 11
    "Le test vid\x82o sera lent si vous ne modifiez pas",      // 12
    "la configuration du syst\x8Ame pour autoriser la copie",  // 13
    "en m\x82moire vive (shadow) de la ROM vid\x82o",          // 14
    "Test des modes vid\x82o",                                 // 15
    "Le mode d'\x82"
    "cran suivant a %d pages.",                                              // 16
    "Chaque page doit avoir %d lignes, %d colonnes et %d niveaux de gris.",  // 17
    "Chaque page doit avoir %d lignes, %d colonnes et %d couleurs.",         // 18
    "Ceci est la page %d sur %d",                                            // 19
    "Vous devez voir %d couleurs diff\x82rentes",                            // 20
    "Vous devez voir %d niveaux de gris",                                    // 21
    "Vous devez voir %d lignes et %d colonnes",                              // 22
    "Mode alphanum\x82rique 40x25",                                          // 23
    "Mode alphanum\x82rique couleur 80x25",                                  // 24
    "Mode alphanum\x82rique mono 80x25",                                     // 25
    "Mode graphique 320x200",                                                // 26
    "Mode graphique 640x200",                                                // 27
    "Mode graphique %dx%d",                                                  // 28
    "Mode graphique couleur 640x350",                                        // 29
    "Mode graphique mono 640x350",                                           // 30
    "Mode graphique 640x480",                                                // 31
    "Erreur du mode vid\x82o %02xh",                                         // 32
    "Erreur du mode \x82tendu %02d",                                         // 33
    "Test des modes VGA \x82tendus",                                         // 34
    "Mode graphique 1024x768",                                               // 35
    "L'\x82"
    "cran suivant doit contenir 16 blocs.",  // 36
    "L'\x82"
    "cran suivant doit contenir 256 blocs.",                   // 37
    "Chaque bloc doit avoir un niveau de gris diff\x82rent.",  // 38
    "Chaque bloc doit avoir une couleur diff\x82rente.",       // 39
    "Test des jeux de caract\x8Ares",                          // 40
    "Jeu de caract\x8Ares %d",                                 // 41
    "Erreur du jeu de caract\x8Ares",                          // 42
    "Test des registres \x82tendus",                           // 43
    "Erreur des registres \x82tendus",                         // 44
    "Test des registres de palette du DAC",                    // 45
    "Erreur des registres de palette du DAC",                  // 46
    "Test de la m\x82moire vid\x82o",                          // 47
    "L'\x82"
    "cran restera vide un instant pendant ce test.",                              // 48
    "Erreur de m\x82moire vid\x82o",                                              // 49
    "Erreur de m\x82moire vid\x82o \x85 %04x:%04x",                               // 50
    "Test de l'interruption vid\x82o",                                            // 51
    "Erreur d'interruption vid\x82o : pas d'interruption",                        // 52
    "Erreur de fr\x82quence : la fr\x82quence est %d. Elle devrait \x88tre %d.",  // 53
    "Test des attributs vid\x82o",                                                // 54
    "Chaque phrase d\x82"
    "crit l'attribut affich\x82.",     // 55
    "Erreur des attributs vid\x82o",   // 56
    "Normal",                          // 57
    "Intense",                         // 58
    "Clignotant",                      // 59
    "Clignotant intense",              // 60
    "Inverse",                         // 61
    "Inverse intense",                 // 62
    "Clignotant inverse",              // 63
    "Clignotant inverse intense",      // 64
    "Soulign\x82",                     // 65
    "Soulign\x82 intense",             // 66
    "Clignotant soulign\x82",          // 67
    "Clignotant intense soulign\x82",  // 68
    "Invisible",                       // 69
    "Test des couleurs",               // 70
    "L'\x82"
    "cran suivant doit contenir 64 bandes verticales.",         // 71
    "Chaque bande doit avoir un niveau de gris diff\x82rent.",  // 72
    "Appuyez sur \x11\xC4\xD9 pour afficher cet \x82"
    "cran.",  // 73
    "Appuyez sur \x11\xC4\xD9 pour afficher ces \x82"
    "crans.",  // 74
    "L'\x82"
    "cran suivant doit contenir 64 bandes verticales.",  // 75
    "Chaque bande doit avoir un rouge diff\x82rent.",    // 76
    "Chaque bande doit avoir un vert diff\x82rent.",     // 77
    "Chaque bande doit avoir un bleu diff\x82rent.",     // 78
    "Erreur de couleur",                                 // 79
    "Test des motifs",                                   // 80
    "L'\x82"
    "cran suivant doit montrer un damier",         // 81
    "de 80 cases de large sur 60 cases de haut.",  // 82
    "Chacun des trois \x82"
    "crans suivants doit montrer un globe",               // 83
    "inscrit dans un carr\x82.",                          // 84
    "Erreur du motif en damier",                          // 85
    "Erreur du motif en globe",                           // 86
    "Test du mode d'acc\x8As direct",                     // 87
    "Erreur du mode d'acc\x8As direct",                   // 88
    "JEU DE PUCES %s",                                    // 89
    "MONITEUR MONOCHROME",                                // 90
    "MONITEUR COULEUR",                                   // 91
    "Test des registres CRT",                             // 92
    "Erreur des registres du contr\x93leur CRT",          // 93
    "Test des registres du s\x82quenceur",                // 94
    "Erreur des registres du s\x82quenceur",              // 95
    "Test des registres graphiques",                      // 96
    "Erreur des registres du contr\x93leur graphique",    // 97
    "Test des registres d'attributs",                     // 98
    "Erreur des registres du contr\x93leur d'attributs",  // 99
    "Test des registres g\x82n\x82raux",                  // 100
    "Erreur des registres g\x82n\x82raux",                // 101
    "Carte vid\x82o",                                     // 102
    "Contr\x93leur vid\x82o",                             // 103
};

// Only two accents occur, \x8A for e grave and \x85 for a grave, and each is followed by a space,
// so the only broken literals are those with ESC. The key pictures are the same bytes in every
// language: \x11\xC4\xD9 draws the bent arrow of the Enter key, and \x11 and \x10 are the
// arrowheads on either side of ESC. Texts 71 and 75 read the same in all five tables but are
// separate numbers, one leading into the grey stripes and one into the coloured ones, so a change
// of wording usually belongs in both.
const char* const kItalian[kVidMessageCount] = {
    "Video",                                              // 0
    "TEST VIDEO",                                         // 1
    "Modulo di test video",                               // 2
    "",                                                   // 3
    "Premere \x11\xC4\xD9 se lo schermo \x8A corretto.",  // 4
    "Premere \x11"
    "ESC\x10 se lo schermo non \x8A corretto.",           // 5
    "Premere \x11\xC4\xD9 se lo schermo \x8A corretto,",  // 6
    "o \x11"
    "ESC\x10 se non \x8A corretto.",                                         // 7
    "Test in corso",                                                         // 8
    "Superato",                                                              // 9
    "Fallito",                                                               // 10
    "Interrotto",                                                            // 11
    "Il test video sar\x85 lento se non si modifica",                        // 12
    "la configurazione del sistema per consentire la copia",                 // 13
    "in RAM (shadow) della ROM video",                                       // 14
    "Test dei modi video",                                                   // 15
    "Il prossimo modo dello schermo ha %d pagine.",                          // 16
    "Ogni pagina deve contenere %d righe, %d colonne e %d toni di grigio.",  // 17
    "Ogni pagina deve contenere %d righe, %d colonne e %d colori.",          // 18
    "Questa \x8A la pagina %d di %d",                                        // 19
    "Si dovrebbero vedere %d colori diversi",                                // 20
    "Si dovrebbero vedere %d toni di grigio",                                // 21
    "Si dovrebbero vedere %d righe e %d colonne",                            // 22
    "Modo alfanumerico 40x25",                                               // 23
    "Modo alfanumerico a colori 80x25",                                      // 24
    "Modo alfanumerico monocromatico 80x25",                                 // 25
    "Modo grafico 320x200",                                                  // 26
    "Modo grafico 640x200",                                                  // 27
    "Modo grafico %dx%d",                                                    // 28
    "Modo grafico a colori 640x350",                                         // 29
    "Modo grafico monocromatico 640x350",                                    // 30
    "Modo grafico 640x480",                                                  // 31
    "Errore nel modo video %02xh",                                           // 32
    "Errore nel modo esteso %02d",                                           // 33
    "Test dei modi VGA estesi",                                              // 34
    "Modo grafico 1024x768",                                                 // 35
    "Il prossimo schermo deve contenere 16 blocchi.",                        // 36
    "Il prossimo schermo deve contenere 256 blocchi.",                       // 37
    "Ogni blocco deve avere un tono di grigio diverso.",                     // 38
    "Ogni blocco deve avere un colore diverso.",                             // 39
    "Test dei set di caratteri",                                             // 40
    "Set di caratteri %d",                                                   // 41
    "Errore nel set di caratteri",                                           // 42
    "Test dei registri estesi",                                              // 43
    "Errore nei registri estesi",                                            // 44
    "Test dei registri di tavolozza del DAC",                                // 45
    "Errore nei registri di tavolozza del DAC",                              // 46
    "Test della memoria video",                                              // 47
    "Lo schermo rester\x85 vuoto per un momento durante il test.",           // 48
    "Errore nella memoria video",                                            // 49
    "Errore nella memoria video a %04x:%04x",                                // 50
    "Test dell'interrupt video",                                             // 51
    "Errore dell'interrupt video: nessun interrupt",                         // 52
    "Errore di frequenza: la frequenza \x8A %d. Dovrebbe essere %d.",        // 53
    "Test degli attributi video",                                            // 54
    "Ogni frase descrive l'attributo mostrato.",                             // 55
    "Errore negli attributi video",                                          // 56
    "Normale",                                                               // 57
    "Intenso",                                                               // 58
    "Lampeggiante",                                                          // 59
    "Lampeggiante intenso",                                                  // 60
    "Inverso",                                                               // 61
    "Inverso intenso",                                                       // 62
    "Lampeggiante inverso",                                                  // 63
    "Lampeggiante inverso intenso",                                          // 64
    "Sottolineato",                                                          // 65
    "Sottolineato intenso",                                                  // 66
    "Lampeggiante sottolineato",                                             // 67
    "Lampeggiante intenso sottolineato",                                     // 68
    "Invisibile",                                                            // 69
    "Test dei colori",                                                       // 70
    "Il prossimo schermo deve contenere 64 strisce verticali.",              // 71
    "Ogni striscia deve avere un tono di grigio diverso.",                   // 72
    "Premere \x11\xC4\xD9 per mostrare questo schermo.",                     // 73
    "Premere \x11\xC4\xD9 per mostrare questi schermi.",                     // 74
    "Il prossimo schermo deve contenere 64 strisce verticali.",              // 75
    "Ogni striscia deve avere un rosso diverso.",                            // 76
    "Ogni striscia deve avere un verde diverso.",                            // 77
    "Ogni striscia deve avere un blu diverso.",                              // 78
    "Errore di colore",                                                      // 79
    "Test dei motivi",                                                       // 80
    "Il prossimo schermo deve mostrare una scacchiera",                      // 81
    "larga 80 caselle e alta 60 caselle.",                                   // 82
    "Ognuno dei prossimi tre schermi deve mostrare un globo",                // 83
    "racchiuso in un quadrato.",                                             // 84
    "Errore nel motivo a scacchiera",                                        // 85
    "Errore nel motivo a globo",                                             // 86
    "Test del modo ad accesso diretto",                                      // 87
    "Errore nel modo ad accesso diretto",                                    // 88
    "CHIP SET %s",                                                           // 89
    "MONITOR MONOCROMATICO",                                                 // 90
    "MONITOR A COLORI",                                                      // 91
    "Test dei registri CRT",                                                 // 92
    "Errore nei registri del controller CRT",                                // 93
    "Test dei registri del sequencer",                                       // 94
    "Errore nei registri del sequencer",                                     // 95
    "Test dei registri grafici",                                             // 96
    "Errore nei registri del controller grafico",                            // 97
    "Test dei registri degli attributi",                                     // 98
    "Errore nei registri del controller degli attributi",                    // 99
    "Test dei registri generali",                                            // 100
    "Errore nei registri generali",                                          // 101
    "Scheda video",                                                          // 102
    "Controller video",                                                      // 103
};

}  // namespace

// The tables have internal linkage, so this list is the way other code reaches them. Each row
// pairs a language code with a table of kVidMessageCount pointers, and the row with a null table
// marks the end, so a reader needs no separate count. A new language needs a full table in the
// same order as the English one and a row placed before the end mark. A table that is too short
// still compiles, with null pointers in its last places, while one that is too long is rejected by
// the compiler.
const lng_msg vid_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
