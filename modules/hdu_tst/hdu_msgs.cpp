// The module's 95 texts in the five languages (code page 437). Messages 4, 5, 9-12, 34, 36, 37 and 50
// are not used.

#include "modules/hdu_tst/hdu_msgs.hpp"

namespace {

// Text tables for a hard disk test module, one per language, gathered into the list at the end,
// which is their only way out of the unnamed namespace. A text is found in two steps: the list
// entry gives a language's table, and the message number indexes that table. The tables run in
// parallel, so a number must mean the same message in each, with the same printf conversions in
// the same order. Everything is constant data pointing at string literals, so nothing here is
// allocated, freed or written to.
const char* const kEnglish[kHduMessageCount] = {
    "Hard Disk #%d",                                                                // 0
    "Hard Disk #%d, QBA %d%s",                                                      // 1
    "Hard Disk #%d, ESDI %d%s",                                                     // 2
    "MB",                                                                           // 3
    "",                                                                             // 4
    "",                                                                             // 5
    "Cylinder:",                                                                    // 6
    "Head:",                                                                        // 7
    "of",                                                                           // 8
    "",                                                                             // 9
    "",                                                                             // 10
    "",                                                                             // 11
    "",                                                                             // 12
    "BAD COMMAND PASSED TO CONTROLLER",                                             // 13
    "ADDRESS MARK NOT FOUND",                                                       // 14
    "SECTOR NOT FOUND",                                                             // 15
    "RESET FAILED",                                                                 // 16
    "BAD SECTOR FLAG",                                                              // 17
    "UNCORRECTABLE ECC ERROR",                                                      // 18
    "ECC CORRECTED ERROR",                                                          // 19
    "CONTROLLER FAILURE",                                                           // 20
    "SEEK OPERATION FAILED",                                                        // 21
    "CONTROLLER TIMEOUT",                                                           // 22
    "TIMEOUT BEFORE CONTROLLER UNBUSY",                                             // 23
    "DRIVE NOT READY",                                                              // 24
    "UNDEFINED ERROR OCCURRED",                                                     // 25
    "WRITE FAULT ON SELECTED DRIVE",                                                // 26
    "STATUS ERROR",                                                                 // 27
    "[C-H-S] %4d-%2d-%2d  [CMD-STAT] %2x-%2x",                                      // 28
    "UNKNOWN ERROR OCCURRED",                                                       // 29
    "CMOS ERROR, RUN AUTOMATIC CONFIGURATION",                                      // 30
    "No HDUs present in this system.",                                              // 31
    "Hard Disk #2 is not present in system.",                                       // 32
    "No QBA/AT adapter in system.",                                                 // 33
    "",                                                                             // 34
    "Error reading QBA configuration information.",                                 // 35
    "",                                                                             // 36
    "",                                                                             // 37
    "Cannot allocate space for W/R buffer.",                                        // 38
    "HDU Drive Type does not match CMOS.",                                          // 39
    "Error verifying the Diagnostic Cylinder.",                                     // 40
    "Error writing to Diagnostic Cylinder.",                                        // 41
    "Error reading Diagnostic Cylinder.",                                           // 42
    "DATA COMPARE ERROR:[C-H-S] %4d-%2d-%2d, Offset %d should be %02X found %02X",  // 43
    "Max Bad Blocks Limit Exceeded.",                                               // 44
    "Max New Bad Blocks Limit Exceeded.",                                           // 45
    "Max Soft Errors Limit Exceeded.",                                              // 46
    "Error found in an Error Free Cylinder.",                                       // 47
    "Cannot allocate more space for the Bad Block Table.",                          // 48
    "Cannot allocate more space for the Soft Error Table.",                         // 49
    "",                                                                             // 50
    "Cannot write to %s.",                                                          // 51
    "Reading the Drive Capacity Error",                                             // 52
    "Existing defects are greater than maximum bad blocks.",                        // 53
    "Hard Disk",                                                                    // 54
    "Display Drive Information",                                                    // 55
    "Controller Check",                                                             // 56
    "Diagnostic Write/Read (DD)",                                                   // 57
    "Surface Write/Read (DD)",                                                      // 58
    "Sequential Write/Read (DD)",                                                   // 59
    "Sequential Write/Random Read(DD)",                                             // 60
    "Funnel Seek",                                                                  // 61
    "Sequential Seek/Verify",                                                       // 62
    "Memory Test (DD)",                                                             // 63
    "Write Retries",                                                                // 64
    "Read Retries",                                                                 // 65
    "Data Pattern List",                                                            // 66
    "Data Pattern",                                                                 // 67
    "Max Bad Blocks",                                                               // 68
    "Max New Bad Blocks",                                                           // 69
    "Error Free Cylinders",                                                         // 70
    "Max Soft Errors",                                                              // 71
    "Number of Writes for Sequential Write/Read",                                   // 72
    "Number of Writes for Random Read",                                             // 73
    "Number of Reads",                                                              // 74
    "Report Media Errors",                                                          // 75
    "Write BBT to Floppy",                                                          // 76
    "QBA Access Mode",                                                              // 77
    "Write Operation:  %d of %d",                                                   // 78
    "Read Operation:  %d of %d",                                                    // 79
    "Data Pattern: %s,  %d of %d",                                                  // 80
    "Data Destructive Tests have been selected.",                                   // 81
    "MEDIA DEFECT",                                                                 // 82
    "ESC = Quit",                                                                   // 83
    "\x11\xC4\xD9 = Continue, ESC = Quit",                                          // 84
    "Current Drive Information",                                                    // 85
    "SCSI ID",                                                                      // 86
    "Slot Number",                                                                  // 87
    "Capacity",                                                                     // 88
    "Cylinders",                                                                    // 89
    "Heads",                                                                        // 90
    "Sectors Per Track",                                                            // 91
    "Defects",                                                                      // 92
    "Loc %lX W %lX R %lX",                                                          // 93
    "Loc. - %lX",                                                                   // 94
};

// Accented letters are code page bytes written as hex escapes, and an escape swallows each hex
// digit after it, letters a to f included. In message 16 the byte 9A is followed by C, so the
// literal is closed and reopened there; unsplit, it would read as 9AC, which does not fit a char.
// In message 13 an L follows the same byte, so no split is needed. The pieces are joined after the
// escapes are converted, with no comma between them. One message can thus span several source
// lines, so find a message by its trailing number, not by counting lines.
const char* const kGerman[kHduMessageCount] = {
    "Festplatte #%d",                          // 0
    "Festplatte #%d, QBA %d%s",                // 1
    "Festplatte #%d, ESDI %d%s",               // 2
    "MB",                                      // 3
    "",                                        // 4
    "",                                        // 5
    "Zylinder:",                               // 6
    "Kopf:",                                   // 7
    "von",                                     // 8
    "",                                        // 9
    "",                                        // 10
    "",                                        // 11
    "",                                        // 12
    "UNG\x9ALTIGER BEFEHL AN DEN CONTROLLER",  // 13
    "ADRESSMARKE NICHT GEFUNDEN",              // 14
    "SEKTOR NICHT GEFUNDEN",                   // 15
    "R\x9A"
    "CKSETZEN FEHLGESCHLAGEN",          // 16
    "SEKTOR ALS FEHLERHAFT MARKIERT",   // 17
    "NICHT KORRIGIERBARER ECC-FEHLER",  // 18
    "ECC-FEHLER KORRIGIERT",            // 19
    "CONTROLLERFEHLER",                 // 20
    "SUCHVORGANG FEHLGESCHLAGEN",       // 21
    "ZEIT\x9A"
    "BERSCHREITUNG DES CONTROLLERS",  // 22
    "ZEIT\x9A"
    "BERSCHREITUNG, CONTROLLER BLEIBT BESCH\x8E"
    "FTIGT",                                                 // 23
    "LAUFWERK NICHT BEREIT",                                 // 24
    "UNDEFINIERTER FEHLER AUFGETRETEN",                      // 25
    "SCHREIBFEHLER AM GEW\x8EHLTEN LAUFWERK",                // 26
    "STATUSFEHLER",                                          // 27
    "[Z-K-S] %4d-%2d-%2d  [BEF-STAT] %2x-%2x",               // 28
    "UNBEKANNTER FEHLER AUFGETRETEN",                        // 29
    "CMOS-FEHLER, AUTOMATISCHE KONFIGURATION AUSF\x9AHREN",  // 30
    "Keine Festplatten in diesem System.",                   // 31
    "Festplatte #2 ist im System nicht vorhanden.",          // 32
    "Kein QBA/AT-Adapter im System.",                        // 33
    "",                                                      // 34
    "Fehler beim Lesen der QBA-Konfiguration.",              // 35
    "",                                                      // 36
    "",                                                      // 37
    "Kein Speicher f\x81r den Schreib-/Lesepuffer.",         // 38
    "Festplattentyp stimmt nicht mit dem CMOS \x81"
    "berein.",  // 39
    "Fehler beim Pr\x81"
    "fen des Diagnosezylinders.",                                                     // 40
    "Fehler beim Schreiben des Diagnosezylinders.",                                   // 41
    "Fehler beim Lesen des Diagnosezylinders.",                                       // 42
    "DATENVERGLEICHSFEHLER:[Z-K-S] %4d-%2d-%2d, Offset %d soll %02X sein, ist %02X",  // 43
    "Grenze f\x81r fehlerhafte Bl\x94"
    "cke \x81"
    "berschritten.",  // 44
    "Grenze f\x81r neue fehlerhafte Bl\x94"
    "cke \x81"
    "berschritten.",  // 45
    "Grenze f\x81r behebbare Fehler \x81"
    "berschritten.",                                    // 46
    "Fehler in einem fehlerfreien Zylinder gefunden.",  // 47
    "Kein Speicher mehr f\x81r die Tabelle fehlerhafter Bl\x94"
    "cke.",                                                      // 48
    "Kein Speicher mehr f\x81r die Tabelle behebbarer Fehler.",  // 49
    "",                                                          // 50
    "%s kann nicht geschrieben werden.",                         // 51
    "Fehler beim Lesen der Laufwerkskapazit\x84t",               // 52
    "Vorhandene Defekte \x81"
    "bersteigen die maximalen fehlerhaften Bl\x94"
    "cke.",                           // 53
    "Festplatte",                     // 54
    "Laufwerksinformation anzeigen",  // 55
    "Controllerpr\x81"
    "fung",                           // 56
    "Diagnose Schreiben/Lesen (DD)",  // 57
    "Oberfl\x84"
    "che Schreiben/Lesen (DD)",                     // 58
    "Sequentiell Schreiben/Lesen (DD)",             // 59
    "Sequentiell Schreiben/Zuf\x84llig Lesen(DD)",  // 60
    "Trichtersuche",                                // 61
    "Sequentiell Suchen/Pr\x81"
    "fen",                    // 62
    "Speichertest (DD)",      // 63
    "Schreibwiederholungen",  // 64
    "Lesewiederholungen",     // 65
    "Liste der Datenmuster",  // 66
    "Datenmuster",            // 67
    "Max. fehlerhafte Bl\x94"
    "cke",  // 68
    "Max. neue fehlerhafte Bl\x94"
    "cke",                                                        // 69
    "Fehlerfreie Zylinder",                                       // 70
    "Max. behebbare Fehler",                                      // 71
    "Schreibdurchg\x84nge f\x81r sequentielles Schreiben/Lesen",  // 72
    "Schreibdurchg\x84nge f\x81r zuf\x84lliges Lesen",            // 73
    "Lesedurchg\x84nge",                                          // 74
    "Medienfehler melden",                                        // 75
    "Fehlertabelle auf Diskette",                                 // 76
    "QBA-Zugriffsart",                                            // 77
    "Schreiben:  %d von %d",                                      // 78
    "Lesen:  %d von %d",                                          // 79
    "Datenmuster: %s,  %d von %d",                                // 80
    "Datenzerst\x94rende Tests wurden gew\x84hlt.",               // 81
    "MEDIENDEFEKT",                                               // 82
    "ESC = Beenden",                                              // 83
    "\x11\xC4\xD9 = Weiter, ESC = Beenden",                       // 84
    "Aktuelle Laufwerksinformation",                              // 85
    "SCSI-ID",                                                    // 86
    "Steckplatz",                                                 // 87
    "Kapazit\x84t",                                               // 88
    "Zylinder",                                                   // 89
    "K\x94pfe",                                                   // 90
    "Sektoren pro Spur",                                          // 91
    "Defekte",                                                    // 92
    "Adr %lX S %lX L %lX",                                        // 93
    "Adr. - %lX",                                                 // 94
};

// Capital texts such as 14 and 30 go without accents because code page 437 has no capital A, I, O
// or U with an acute accent, while lower-case texts use A0, A2 and A3 for the accented a, o and u.
// Message 38 is the one place here where an escape meets a hex letter, the f after A3, so its
// literal is split. In messages 28 and 43 cylinder and head both shorten to C, so only the order
// tells them apart: cylinder first, then head, then sector, which the caller's arguments must
// follow.
const char* const kSpanish[kHduMessageCount] = {
    "Disco duro #%d",                                       // 0
    "Disco duro #%d, QBA %d%s",                             // 1
    "Disco duro #%d, ESDI %d%s",                            // 2
    "MB",                                                   // 3
    "",                                                     // 4
    "",                                                     // 5
    "Cilindro:",                                            // 6
    "Cabeza:",                                              // 7
    "de",                                                   // 8
    "",                                                     // 9
    "",                                                     // 10
    "",                                                     // 11
    "",                                                     // 12
    "ORDEN INCORRECTA PASADA AL CONTROLADOR",               // 13
    "MARCA DE DIRECCION NO ENCONTRADA",                     // 14
    "SECTOR NO ENCONTRADO",                                 // 15
    "FALLO AL REINICIALIZAR",                               // 16
    "INDICADOR DE SECTOR DEFECTUOSO",                       // 17
    "ERROR ECC NO CORREGIBLE",                              // 18
    "ERROR ECC CORREGIDO",                                  // 19
    "FALLO DEL CONTROLADOR",                                // 20
    "FALLO EN LA BUSQUEDA",                                 // 21
    "TIEMPO DE ESPERA DEL CONTROLADOR AGOTADO",             // 22
    "TIEMPO AGOTADO ANTES DE QUEDAR LIBRE EL CONTROLADOR",  // 23
    "UNIDAD NO PREPARADA",                                  // 24
    "ERROR NO DEFINIDO",                                    // 25
    "FALLO DE ESCRITURA EN LA UNIDAD SELECCIONADA",         // 26
    "ERROR DE ESTADO",                                      // 27
    "[C-C-S] %4d-%2d-%2d  [ORD-EST] %2x-%2x",               // 28
    "ERROR DESCONOCIDO",                                    // 29
    "ERROR DE CMOS, EJECUTE LA CONFIGURACION AUTOMATICA",   // 30
    "No hay discos duros en este sistema.",                 // 31
    "El disco duro #2 no est\xA0 presente en el sistema.",  // 32
    "No hay adaptador QBA/AT en el sistema.",               // 33
    "",                                                     // 34
    "Error al leer la configuraci\xA2n del QBA.",           // 35
    "",                                                     // 36
    "",                                                     // 37
    "No hay memoria para el b\xA3"
    "fer de E/L.",                                                                        // 38
    "El tipo de disco duro no coincide con el CMOS.",                                     // 39
    "Error al verificar el cilindro de diagn\xA2stico.",                                  // 40
    "Error al escribir en el cilindro de diagn\xA2stico.",                                // 41
    "Error al leer el cilindro de diagn\xA2stico.",                                       // 42
    "ERROR DE COMPARACION:[C-C-S] %4d-%2d-%2d, desplazamiento %d debe ser %02X es %02X",  // 43
    "Superado el m\xA0ximo de bloques defectuosos.",                                      // 44
    "Superado el m\xA0ximo de bloques defectuosos nuevos.",                               // 45
    "Superado el m\xA0ximo de errores recuperables.",                                     // 46
    "Error en un cilindro libre de errores.",                                             // 47
    "No hay m\xA0s memoria para la tabla de bloques defectuosos.",                        // 48
    "No hay m\xA0s memoria para la tabla de errores recuperables.",                       // 49
    "",                                                                                   // 50
    "No se puede escribir en %s.",                                                        // 51
    "Error al leer la capacidad de la unidad",                                            // 52
    "Los defectos existentes superan el m\xA0ximo de bloques defectuosos.",               // 53
    "Disco duro",                                                                         // 54
    "Mostrar informaci\xA2n de la unidad",                                                // 55
    "Comprobaci\xA2n del controlador",                                                    // 56
    "Escritura/lectura de diagn\xA2stico (DD)",                                           // 57
    "Escritura/lectura de superficie (DD)",                                               // 58
    "Escritura/lectura secuencial (DD)",                                                  // 59
    "Escritura secuencial/lectura aleatoria(DD)",                                         // 60
    "B\xA3squeda en embudo",                                                              // 61
    "B\xA3squeda/verificaci\xA2n secuencial",                                             // 62
    "Prueba de memoria (DD)",                                                             // 63
    "Reintentos de escritura",                                                            // 64
    "Reintentos de lectura",                                                              // 65
    "Lista de patrones de datos",                                                         // 66
    "Patr\xA2n de datos",                                                                 // 67
    "M\xA0x. bloques defectuosos",                                                        // 68
    "M\xA0x. bloques defectuosos nuevos",                                                 // 69
    "Cilindros libres de errores",                                                        // 70
    "M\xA0x. errores recuperables",                                                       // 71
    "N\xA3mero de escrituras de escritura/lectura secuencial",                            // 72
    "N\xA3mero de escrituras de lectura aleatoria",                                       // 73
    "N\xA3mero de lecturas",                                                              // 74
    "Informar de errores del medio",                                                      // 75
    "Escribir tabla en disquete",                                                         // 76
    "Modo de acceso al QBA",                                                              // 77
    "Escritura:  %d de %d",                                                               // 78
    "Lectura:  %d de %d",                                                                 // 79
    "Patr\xA2n de datos: %s,  %d de %d",                                                  // 80
    "Se han seleccionado pruebas que destruyen datos.",                                   // 81
    "DEFECTO DEL MEDIO",                                                                  // 82
    "ESC = Salir",                                                                        // 83
    "\x11\xC4\xD9 = Continuar, ESC = Salir",                                              // 84
    "Informaci\xA2n de la unidad actual",                                                 // 85
    "ID SCSI",                                                                            // 86
    "N\xA3mero de ranura",                                                                // 87
    "Capacidad",                                                                          // 88
    "Cilindros",                                                                          // 89
    "Cabezas",                                                                            // 90
    "Sectores por pista",                                                                 // 91
    "Defectos",                                                                           // 92
    "Dir %lX E %lX L %lX",                                                                // 93
    "Dir. - %lX",                                                                         // 94
};

// Many literals are split here because e with an acute accent, byte 82 or capital 90, often comes
// before a, c, e or f, which would be read as more hex digits. Message 26 needs three pieces: one
// break before CRITURE and one before the final E. After T, L, P or R no break is needed, as in
// message 22. Capital E with an acute accent exists in the code page, but capital O and E with a
// circumflex do not, hence the plain CONTROLEUR and PRETE beside the accented lower-case forms in
// messages 56 and 90.
const char* const kFrench[kHduMessageCount] = {
    "Disque dur #%d",                               // 0
    "Disque dur #%d, QBA %d%s",                     // 1
    "Disque dur #%d, ESDI %d%s",                    // 2
    "Mo",                                           // 3
    "",                                             // 4
    "",                                             // 5
    "Cylindre :",                                   // 6
    "T\x88te :",                                    // 7
    "sur",                                          // 8
    "",                                             // 9
    "",                                             // 10
    "",                                             // 11
    "",                                             // 12
    "COMMANDE INCORRECTE TRANSMISE AU CONTROLEUR",  // 13
    "MARQUE D'ADRESSE INTROUVABLE",                 // 14
    "SECTEUR INTROUVABLE",                          // 15
    "\x90"
    "CHEC DE LA R\x90INITIALISATION",  // 16
    "INDICATEUR DE SECTEUR D\x90"
    "FECTUEUX",                   // 17
    "ERREUR ECC NON CORRIGIBLE",  // 18
    "ERREUR ECC CORRIG\x90"
    "E",  // 19
    "D\x90"
    "FAILLANCE DU CONTROLEUR",  // 20
    "\x90"
    "CHEC DE LA RECHERCHE",                                         // 21
    "D\x90LAI DU CONTROLEUR D\x90PASS\x90",                         // 22
    "D\x90LAI D\x90PASS\x90 AVANT LA LIB\x90RATION DU CONTROLEUR",  // 23
    "UNIT\x90 NON PRETE",                                           // 24
    "ERREUR NON D\x90"
    "FINIE",  // 25
    "ERREUR D'\x90"
    "CRITURE SUR L'UNIT\x90 S\x90LECTIONN\x90"
    "E",                                           // 26
    "ERREUR D'\x90TAT",                            // 27
    "[C-T-S] %4d-%2d-%2d  [CMD-\x90TAT] %2x-%2x",  // 28
    "ERREUR INCONNUE",                             // 29
    "ERREUR CMOS, EX\x90"
    "CUTEZ LA CONFIGURATION AUTOMATIQUE",                    // 30
    "Aucun disque dur dans ce syst\x8Ame.",                  // 31
    "Le disque dur #2 est absent du syst\x8Ame.",            // 32
    "Aucun adaptateur QBA/AT dans le syst\x8Ame.",           // 33
    "",                                                      // 34
    "Erreur de lecture de la configuration du QBA.",         // 35
    "",                                                      // 36
    "",                                                      // 37
    "M\x82moire insuffisante pour le tampon E/L.",           // 38
    "Le type du disque dur ne correspond pas au CMOS.",      // 39
    "Erreur de v\x82rification du cylindre de diagnostic.",  // 40
    "Erreur d'\x82"
    "criture sur le cylindre de diagnostic.",        // 41
    "Erreur de lecture du cylindre de diagnostic.",  // 42
    "ERREUR DE COMPARAISON :[C-T-S] %4d-%2d-%2d, d\x82"
    "calage %d attendu %02X lu %02X",  // 43
    "Limite de blocs d\x82"
    "fectueux d\x82pass\x82"
    "e.",  // 44
    "Limite de nouveaux blocs d\x82"
    "fectueux d\x82pass\x82"
    "e.",  // 45
    "Limite d'erreurs r\x82"
    "cup\x82rables d\x82pass\x82"
    "e.",                                    // 46
    "Erreur dans un cylindre sans erreur.",  // 47
    "M\x82moire insuffisante pour la table des blocs d\x82"
    "fectueux.",  // 48
    "M\x82moire insuffisante pour la table des erreurs r\x82"
    "cup\x82rables.",  // 49
    "",                // 50
    "\x90"
    "criture impossible dans %s.",                        // 51
    "Erreur de lecture de la capacit\x82 de l'unit\x82",  // 52
    "Les d\x82"
    "fauts existants d\x82passent le maximum de blocs d\x82"
    "fectueux.",                                 // 53
    "Disque dur",                                // 54
    "Affichage des informations de l'unit\x82",  // 55
    "Contr\x93le du contr\x93leur",              // 56
    "\x90"
    "criture/lecture de diagnostic (DD)",  // 57
    "\x90"
    "criture/lecture de surface (DD)",  // 58
    "\x90"
    "criture/lecture s\x82quentielle (DD)",  // 59
    "\x90"
    "criture s\x82q./lecture al\x82"
    "atoire(DD)",                                 // 60
    "Recherche en entonnoir",                     // 61
    "Recherche/v\x82rification s\x82quentielle",  // 62
    "Test de la m\x82moire (DD)",                 // 63
    "Essais d'\x82"
    "criture",            // 64
    "Essais de lecture",  // 65
    "Liste des motifs de donn\x82"
    "es",  // 66
    "Motif de donn\x82"
    "es",  // 67
    "Max. blocs d\x82"
    "fectueux",  // 68
    "Max. nouveaux blocs d\x82"
    "fectueux",               // 69
    "Cylindres sans erreur",  // 70
    "Max. erreurs r\x82"
    "cup\x82rables",  // 71
    "Nombre d'\x82"
    "critures en \x82"
    "criture/lecture s\x82quentielle",  // 72
    "Nombre d'\x82"
    "critures en lecture al\x82"
    "atoire",              // 73
    "Nombre de lectures",  // 74
    "Signaler les d\x82"
    "fauts du support",  // 75
    "\x90"
    "crire la table sur disquette",  // 76
    "Mode d'acc\x8As au QBA",        // 77
    "\x90"
    "criture :  %d sur %d",    // 78
    "Lecture :  %d sur %d",    // 79
    "Motif : %s,  %d sur %d",  // 80
    "Des tests destructeurs de donn\x82"
    "es ont \x82t\x82 choisis.",  // 81
    "D\x90"
    "FAUT DU SUPPORT",                          // 82
    "ESC = Quitter",                            // 83
    "\x11\xC4\xD9 = Continuer, ESC = Quitter",  // 84
    "Informations sur l'unit\x82 courante",     // 85
    "ID SCSI",                                  // 86
    "Num\x82ro d'emplacement",                  // 87
    "Capacit\x82",                              // 88
    "Cylindres",                                // 89
    "T\x88tes",                                 // 90
    "Secteurs par piste",                       // 91
    "D\x82"
    "fauts",                   // 92
    "Adr %lX \x90 %lX L %lX",  // 93
    "Adr. - %lX",              // 94
};

// No literal is split here, since the escapes 85 and 8A are followed by a space or the closing
// quote, and those in message 84 by a backslash or a space. Rewording a text so that a letter from
// a to f or a digit follows an escape would call for a split. Capital texts 24 and 26 write UNITA
// with an apostrophe because the code page has no capital A with a grave accent. Message 84
// starts, as in the other tables, with three glyph bytes that draw the bent arrow of the Enter
// key, so they must be kept when the words change.
const char* const kItalian[kHduMessageCount] = {
    "Disco fisso #%d",                                                            // 0
    "Disco fisso #%d, QBA %d%s",                                                  // 1
    "Disco fisso #%d, ESDI %d%s",                                                 // 2
    "MB",                                                                         // 3
    "",                                                                           // 4
    "",                                                                           // 5
    "Cilindro:",                                                                  // 6
    "Testina:",                                                                   // 7
    "di",                                                                         // 8
    "",                                                                           // 9
    "",                                                                           // 10
    "",                                                                           // 11
    "",                                                                           // 12
    "COMANDO ERRATO INVIATO AL CONTROLLER",                                       // 13
    "MARCATORE DI INDIRIZZO NON TROVATO",                                         // 14
    "SETTORE NON TROVATO",                                                        // 15
    "AZZERAMENTO NON RIUSCITO",                                                   // 16
    "INDICATORE DI SETTORE DIFETTOSO",                                            // 17
    "ERRORE ECC NON CORREGGIBILE",                                                // 18
    "ERRORE ECC CORRETTO",                                                        // 19
    "GUASTO DEL CONTROLLER",                                                      // 20
    "RICERCA NON RIUSCITA",                                                       // 21
    "TEMPO SCADUTO PER IL CONTROLLER",                                            // 22
    "TEMPO SCADUTO PRIMA CHE IL CONTROLLER SI LIBERASSE",                         // 23
    "UNITA' NON PRONTA",                                                          // 24
    "ERRORE NON DEFINITO",                                                        // 25
    "ERRORE DI SCRITTURA SULL'UNITA' SELEZIONATA",                                // 26
    "ERRORE DI STATO",                                                            // 27
    "[C-T-S] %4d-%2d-%2d  [CMD-STATO] %2x-%2x",                                   // 28
    "ERRORE SCONOSCIUTO",                                                         // 29
    "ERRORE CMOS, ESEGUIRE LA CONFIGURAZIONE AUTOMATICA",                         // 30
    "Nessun disco fisso in questo sistema.",                                      // 31
    "Il disco fisso #2 non \x8A presente nel sistema.",                           // 32
    "Nessun adattatore QBA/AT nel sistema.",                                      // 33
    "",                                                                           // 34
    "Errore nella lettura della configurazione del QBA.",                         // 35
    "",                                                                           // 36
    "",                                                                           // 37
    "Memoria insufficiente per il buffer di S/L.",                                // 38
    "Il tipo di disco fisso non corrisponde al CMOS.",                            // 39
    "Errore nella verifica del cilindro diagnostico.",                            // 40
    "Errore nella scrittura del cilindro diagnostico.",                           // 41
    "Errore nella lettura del cilindro diagnostico.",                             // 42
    "ERRORE DI CONFRONTO:[C-T-S] %4d-%2d-%2d, offset %d atteso %02X letto %02X",  // 43
    "Superato il limite di blocchi difettosi.",                                   // 44
    "Superato il limite di nuovi blocchi difettosi.",                             // 45
    "Superato il limite di errori recuperabili.",                                 // 46
    "Errore in un cilindro senza errori.",                                        // 47
    "Memoria insufficiente per la tabella dei blocchi difettosi.",                // 48
    "Memoria insufficiente per la tabella degli errori recuperabili.",            // 49
    "",                                                                           // 50
    "Impossibile scrivere in %s.",                                                // 51
    "Errore nella lettura della capacit\x85 dell'unit\x85",                       // 52
    "I difetti esistenti superano il massimo di blocchi difettosi.",              // 53
    "Disco fisso",                                                                // 54
    "Visualizza informazioni sull'unit\x85",                                      // 55
    "Controllo del controller",                                                   // 56
    "Scrittura/lettura diagnostica (DD)",                                         // 57
    "Scrittura/lettura della superficie (DD)",                                    // 58
    "Scrittura/lettura sequenziale (DD)",                                         // 59
    "Scrittura sequenz./lettura casuale(DD)",                                     // 60
    "Ricerca a imbuto",                                                           // 61
    "Ricerca/verifica sequenziale",                                               // 62
    "Test della memoria (DD)",                                                    // 63
    "Tentativi di scrittura",                                                     // 64
    "Tentativi di lettura",                                                       // 65
    "Elenco dei modelli di dati",                                                 // 66
    "Modello di dati",                                                            // 67
    "Max blocchi difettosi",                                                      // 68
    "Max nuovi blocchi difettosi",                                                // 69
    "Cilindri senza errori",                                                      // 70
    "Max errori recuperabili",                                                    // 71
    "Numero di scritture per scrittura/lettura sequenziale",                      // 72
    "Numero di scritture per lettura casuale",                                    // 73
    "Numero di letture",                                                          // 74
    "Segnala difetti del supporto",                                               // 75
    "Scrivi tabella su dischetto",                                                // 76
    "Modo di accesso al QBA",                                                     // 77
    "Scrittura:  %d di %d",                                                       // 78
    "Lettura:  %d di %d",                                                         // 79
    "Modello: %s,  %d di %d",                                                     // 80
    "Sono stati selezionati test che distruggono i dati.",                        // 81
    "DIFETTO DEL SUPPORTO",                                                       // 82
    "ESC = Esci",                                                                 // 83
    "\x11\xC4\xD9 = Continua, ESC = Esci",                                        // 84
    "Informazioni sull'unit\x85 corrente",                                        // 85
    "ID SCSI",                                                                    // 86
    "Numero di slot",                                                             // 87
    "Capacit\x85",                                                                // 88
    "Cilindri",                                                                   // 89
    "Testine",                                                                    // 90
    "Settori per traccia",                                                        // 91
    "Difetti",                                                                    // 92
    "Ind %lX S %lX L %lX",                                                        // 93
    "Ind. - %lX",                                                                 // 94
};

}  // namespace

// Pairs each language number with its table. The closing entry repeats number 0, which English
// also uses, so the number cannot mark the end; only the null table pointer can. A scan has to
// test the pointer before comparing numbers, or a search for an unlisted language would run past
// the array. For number 3 it passes 0, 1 and 2 and stops at the French table. A new language goes
// before the closing entry and needs a full table, because an entry carries no length. Being
// const, the array is visible to other source files only if an extern declaration comes before it.
const lng_msg hdu_lng_msg[] = {
    {0, kEnglish}, {1, kGerman}, {2, kSpanish}, {3, kFrench}, {4, kItalian}, {0, nullptr},
};
