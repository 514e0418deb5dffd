// The module's 80 texts in the five languages (code page 437).

#include "modules/fdu_tst/fdu_msgs.hpp"

namespace {

// The position is the message number used in the code, so a text may be replaced but not inserted
// or removed in the middle. Messages 0-6 are the last column of kStates, 21-42 are the texts of
// fdu_failure and 60-66, 71, 74 and 75 name the subtests. A list that is too long does not
// compile, but one that is too short does, with null pointers at its end. The format specifiers
// are a contract with the callers: 43 takes a string and three integers, 45 two integers and 49
// one.
const char* const kEnglish[kFduMessageCount] = {
    "1.2 MB Media in 1.2 MB Drive",                        // 0
    "360 KB Media in 1.2 MB Drive",                        // 1
    "360 KB Media in 360 KB Drive",                        // 2
    "720 KB Media in 720 KB Drive",                        // 3
    "720 KB Media in 1.44 MB Drive",                       // 4
    "1.44 MB Media in 1.44 MB Drive",                      // 5
    "Media Unestablished",                                 // 6
    "FDU_TEST.FIL not found",                              // 7
    "cannot write",                                        // 8
    "cannot read",                                         // 9
    "Disk Change Error",                                   // 10
    "Failed to detect Wrt Prot.",                          // 11
    "Time Out Error",                                      // 12
    "Failed to detect Non Wrt Prot.",                      // 13
    "Used last track",                                     // 14
    "Write fail",                                          // 15
    "Formatting  last   track",                            // 16
    "Writing     last   track",                            // 17
    "Reading     last   track",                            // 18
    "Failed Track Format",                                 // 19
    "Failed Track Format Verify",                          // 20
    "NOT IMPLEMENTED",                                     // 21
    "STATUS ERROR",                                        // 22
    "WRITE FAULT",                                         // 23
    "UNDEFINED ERROR",                                     // 24
    "DRIVE NOT READY",                                     // 25
    "DRIVE TIMEOUT",                                       // 26
    "SEEK FAILED",                                         // 27
    "CONTROLLER FAILED",                                   // 28
    "ECC CORRECTED DATA",                                  // 29
    "READ FAILURE",                                        // 30
    "BAD TRACK",                                           // 31
    "BAD SECTOR",                                          // 32
    "DMA BOUNDARY",                                        // 33
    "DMA OVERRUN",                                         // 34
    "CAN'T WRT DRV PARAMS",                                // 35
    "DISK CHANGED",                                        // 36
    "BAD RESET",                                           // 37
    "RECORD NOT FOUND",                                    // 38
    "WRITE PROTECT",                                       // 39
    "ADDR MARK NOT FOUND",                                 // 40
    "BAD COMMAND TO BIOS",                                 // 41
    "UNKNOWN ERROR",                                       // 42
    "%s: [C-H-S] %4d-%2d-%2d ",                            // 43
    "COMPARE: [C-H-S] %4d-%2d-%2d, Ofs %d s/b %x is %x ",  // 44
    "Track %4d  Head %2d",                                 // 45
    "Floppy Disk",                                         // 46
    "Floppy Disk #%d",                                     // 47
    "Retries",                                             // 48
    "Floppy Disk #%d not configured",                      // 49
    "Floppy Disk #",                                       // 50
    "FLOPPY DISK TEST",                                    // 51
    "FLOPPY DISK TEST",                                    // 52
    "Insert Scratch Diskette into Drive A:",               // 53
    "Insert Scratch Diskette into Drive B:",               // 54
    "Diskette contents will be destroyed",                 // 55
    "Diskette is write protected",                         // 56
    "Hit any key to continue",                             // 57
    "Replace Scratch Diskette with User Diskette",         // 58
    "Remove Scratch Diskette",                             // 59
    "System Disk W/R",                                     // 60
    "Prepare Disk",                                        // 61
    "Verify disk",                                         // 62
    "Sequential Write",                                    // 63
    "Sequential Read",                                     // 64
    "Funnel Seek",                                         // 65
    "Random Read",                                         // 66
    "Insert Write Protected Diskette",                     // 67
    "Insert Non Write Protected Diskette",                 // 68
    "Insert System Diskette into Drive",                   // 69
    "Insert Original Diskette into Drive",                 // 70
    "Write Protect",                                       // 71
    "Remove Diskette from Drive",                          // 72
    "Remove and Reinsert Diskette from Drive",             // 73
    "Disk Change",                                         // 74
    "F/W/R Last Track",                                    // 75
    "360KB",                                               // 76
    "720KB",                                               // 77
    "1.2MB",                                               // 78
    "1.44MB",                                              // 79
};

// Umlauts are code page 437 bytes: 81h, 84h and 94h are the small u, a and o, and 9Ah is the
// capital U. A hex escape takes in every hex digit that follows, so "\x81" has to be cut off
// before the b of "berschreitung"; before the g of "glich" no cut is needed. The two literals join
// into one message, so a comma between them would shift each later number by one. Messages 16-18
// are padded to one common length, so each fully covers the one before when drawn in the same
// place.
const char* const kGerman[kFduMessageCount] = {
    "1,2-MB-Diskette in 1,2-MB-Laufwerk",    // 0
    "360-KB-Diskette in 1,2-MB-Laufwerk",    // 1
    "360-KB-Diskette in 360-KB-Laufwerk",    // 2
    "720-KB-Diskette in 720-KB-Laufwerk",    // 3
    "720-KB-Diskette in 1,44-MB-Laufwerk",   // 4
    "1,44-MB-Diskette in 1,44-MB-Laufwerk",  // 5
    "Diskettenart nicht bestimmt",           // 6
    "FDU_TEST.FIL nicht gefunden",           // 7
    "Schreiben nicht m\x94glich",            // 8
    "Lesen nicht m\x94glich",                // 9
    "Fehler beim Diskettenwechsel",          // 10
    "Schreibschutz nicht erkannt",           // 11
    "Zeit\x81"
    "berschreitung",                          // 12
    "Fehlender Schreibschutz nicht erkannt",  // 13
    "Letzte Spur benutzt",                    // 14
    "Schreibfehler",                          // 15
    "Formatiere letzte Spur",                 // 16
    "Schreibe   letzte Spur",                 // 17
    "Lese       letzte Spur",                 // 18
    "Spurformatierung fehlgeschlagen",        // 19
    "Pr\x81"
    "fung der Spurformatierung fehlgeschlagen",  // 20
    "NICHT IMPLEMENTIERT",                       // 21
    "STATUSFEHLER",                              // 22
    "SCHREIBFEHLER",                             // 23
    "UNBESTIMMTER FEHLER",                       // 24
    "LAUFWERK NICHT BEREIT",                     // 25
    "LAUFWERK ZEIT\x9A"
    "BERSCHREITUNG",               // 26
    "POSITIONIERFEHLER",           // 27
    "CONTROLLERFEHLER",            // 28
    "DATEN DURCH ECC KORRIGIERT",  // 29
    "LESEFEHLER",                  // 30
    "FEHLERHAFTE SPUR",            // 31
    "FEHLERHAFTER SEKTOR",         // 32
    "DMA-GRENZE",                  // 33
    "DMA-\x9A"
    "BERLAUF",                              // 34
    "LAUFWERKSPARAMETER NICHT SCHREIBBAR",  // 35
    "DISKETTE GEWECHSELT",                  // 36
    "R\x9A"
    "CKSETZEN FEHLGESCHLAGEN",     // 37
    "DATENSATZ NICHT GEFUNDEN",    // 38
    "SCHREIBSCHUTZ",               // 39
    "ADRESSMARKE NICHT GEFUNDEN",  // 40
    "UNG\x9A"
    "LTIGER BIOS-BEFEHL",                                      // 41
    "UNBEKANNTER FEHLER",                                      // 42
    "%s: [Z-K-S] %4d-%2d-%2d ",                                // 43
    "VERGLEICH: [Z-K-S] %4d-%2d-%2d, Ofs %d soll %x ist %x ",  // 44
    "Spur %4d  Kopf %2d",                                      // 45
    "Diskettenlaufwerk",                                       // 46
    "Diskettenlaufwerk #%d",                                   // 47
    "Wiederholungen",                                          // 48
    "Diskettenlaufwerk #%d nicht konfiguriert",                // 49
    "Diskettenlaufwerk #",                                     // 50
    "DISKETTENTEST",                                           // 51
    "DISKETTENTEST",                                           // 52
    "Testdiskette in Laufwerk A: einlegen",                    // 53
    "Testdiskette in Laufwerk B: einlegen",                    // 54
    "Der Disketteninhalt wird gel\x94scht",                    // 55
    "Diskette ist schreibgesch\x81tzt",                        // 56
    "Weiter mit beliebiger Taste",                             // 57
    "Testdiskette durch Benutzerdiskette ersetzen",            // 58
    "Testdiskette entnehmen",                                  // 59
    "Systemdiskette S/L",                                      // 60
    "Diskette vorbereiten",                                    // 61
    "Diskette pr\x81"
    "fen",                                           // 62
    "Sequentielles Schreiben",                       // 63
    "Sequentielles Lesen",                           // 64
    "Trichtersuche",                                 // 65
    "Zuf\x84lliges Lesen",                           // 66
    "Schreibgesch\x81tzte Diskette einlegen",        // 67
    "Nicht schreibgesch\x81tzte Diskette einlegen",  // 68
    "Systemdiskette in das Laufwerk einlegen",       // 69
    "Originaldiskette in das Laufwerk einlegen",     // 70
    "Schreibschutz",                                 // 71
    "Diskette aus dem Laufwerk nehmen",              // 72
    "Diskette herausnehmen und wieder einlegen",     // 73
    "Diskettenwechsel",                              // 74
    "Letzte Spur F/S/L",                             // 75
    "360KB",                                         // 76
    "720KB",                                         // 77
    "1,2MB",                                         // 78
    "1,44MB",                                        // 79
};

// The small accented vowels are A0h for a, A1h for i, A2h for o and A3h for u. Code page 437 has
// no capital A, I, O or U with an acute accent, which is why "LIMITE", "PARAMETROS" and "Ultima"
// stand without one. Message 44 is the only one cut in two: the a after "\xA1" is a hex digit and
// would be read as part of the escape. Its arguments must stay in the English order: three
// integers for the address, then the offset, the expected byte and the byte found.
const char* const kSpanish[kFduMessageCount] = {
    "Disquete de 1,2 MB en unidad de 1,2 MB",      // 0
    "Disquete de 360 KB en unidad de 1,2 MB",      // 1
    "Disquete de 360 KB en unidad de 360 KB",      // 2
    "Disquete de 720 KB en unidad de 720 KB",      // 3
    "Disquete de 720 KB en unidad de 1,44 MB",     // 4
    "Disquete de 1,44 MB en unidad de 1,44 MB",    // 5
    "Tipo de disquete no determinado",             // 6
    "FDU_TEST.FIL no encontrado",                  // 7
    "no se puede escribir",                        // 8
    "no se puede leer",                            // 9
    "Error de cambio de disquete",                 // 10
    "No se detect\xA2 la protecci\xA2n",           // 11
    "Error de tiempo agotado",                     // 12
    "No se detect\xA2 la falta de protecci\xA2n",  // 13
    "Usada la \xA3ltima pista",                    // 14
    "Fallo de escritura",                          // 15
    "Formateando \xA3ltima pista",                 // 16
    "Escribiendo \xA3ltima pista",                 // 17
    "Leyendo     \xA3ltima pista",                 // 18
    "Fallo al formatear la pista",                 // 19
    "Fallo al verificar el formato de la pista",   // 20
    "NO IMPLEMENTADO",                             // 21
    "ERROR DE ESTADO",                             // 22
    "FALLO DE ESCRITURA",                          // 23
    "ERROR NO DEFINIDO",                           // 24
    "UNIDAD NO PREPARADA",                         // 25
    "TIEMPO AGOTADO EN LA UNIDAD",                 // 26
    "FALLO DE POSICIONAMIENTO",                    // 27
    "FALLO DEL CONTROLADOR",                       // 28
    "DATOS CORREGIDOS POR ECC",                    // 29
    "FALLO DE LECTURA",                            // 30
    "PISTA DEFECTUOSA",                            // 31
    "SECTOR DEFECTUOSO",                           // 32
    "LIMITE DE DMA",                               // 33
    "DESBORDAMIENTO DE DMA",                       // 34
    "NO SE ESCRIBEN PARAMETROS",                   // 35
    "DISQUETE CAMBIADO",                           // 36
    "FALLO DE REINICIO",                           // 37
    "REGISTRO NO ENCONTRADO",                      // 38
    "PROTEGIDO CONTRA ESCRITURA",                  // 39
    "MARCA DE DIRECCION NO ENCONTRADA",            // 40
    "ORDEN ERRONEA A LA BIOS",                     // 41
    "ERROR DESCONOCIDO",                           // 42
    "%s: [C-C-S] %4d-%2d-%2d ",                    // 43
    "COMPARAR: [C-C-S] %4d-%2d-%2d, Desp %d deber\xA1"
    "a %x es %x ",                                        // 44
    "Pista %4d  Cabeza %2d",                              // 45
    "Unidad de disquete",                                 // 46
    "Unidad de disquete #%d",                             // 47
    "Reintentos",                                         // 48
    "Unidad de disquete #%d no configurada",              // 49
    "Unidad de disquete #",                               // 50
    "PRUEBA DE DISQUETE",                                 // 51
    "PRUEBA DE DISQUETE",                                 // 52
    "Inserte un disquete de prueba en la unidad A:",      // 53
    "Inserte un disquete de prueba en la unidad B:",      // 54
    "Se destruir\xA0 el contenido del disquete",          // 55
    "El disquete est\xA0 protegido contra escritura",     // 56
    "Pulse una tecla para continuar",                     // 57
    "Sustituya el disquete de prueba por el de usuario",  // 58
    "Retire el disquete de prueba",                       // 59
    "Disquete de sistema E/L",                            // 60
    "Preparar disquete",                                  // 61
    "Verificar disquete",                                 // 62
    "Escritura secuencial",                               // 63
    "Lectura secuencial",                                 // 64
    "B\xA3squeda en embudo",                              // 65
    "Lectura aleatoria",                                  // 66
    "Inserte un disquete protegido contra escritura",     // 67
    "Inserte un disquete no protegido contra escritura",  // 68
    "Inserte el disquete de sistema en la unidad",        // 69
    "Inserte el disquete original en la unidad",          // 70
    "Protecci\xA2n contra escritura",                     // 71
    "Retire el disquete de la unidad",                    // 72
    "Retire y vuelva a insertar el disquete",             // 73
    "Cambio de disquete",                                 // 74
    "Ultima pista F/E/L",                                 // 75
    "360KB",                                              // 76
    "720KB",                                              // 77
    "1,2MB",                                              // 78
    "1,44MB",                                             // 79
};

// Here 82h is e acute, 8Ah e grave, 88h e circumflex and 90h the capital E acute. They often stand
// before c, e, f, a, b or d, all of them hex digits, so many messages are built from two or three
// literals; the number after the comma shows where a message ends. Message 29, for example, is
// three literals and still one entry. When editing, cut after an escape if the next letter is A to
// F in either case. The code page has no capital E grave or O circumflex, hence "PARAMETRES" and
// "CONTROLEUR". Sizes 76-79 use Ko and Mo, and they also appear in the /c line.
const char* const kFrench[kFduMessageCount] = {
    "Disquette 1,2 Mo dans lecteur 1,2 Mo",    // 0
    "Disquette 360 Ko dans lecteur 1,2 Mo",    // 1
    "Disquette 360 Ko dans lecteur 360 Ko",    // 2
    "Disquette 720 Ko dans lecteur 720 Ko",    // 3
    "Disquette 720 Ko dans lecteur 1,44 Mo",   // 4
    "Disquette 1,44 Mo dans lecteur 1,44 Mo",  // 5
    "Type de disquette non d\x82termin\x82",   // 6
    "FDU_TEST.FIL introuvable",                // 7
    "\x82"
    "criture impossible",                 // 8
    "lecture impossible",                 // 9
    "Erreur de changement de disquette",  // 10
    "Protection non d\x82tect\x82"
    "e",                       // 11
    "D\x82lai d\x82pass\x82",  // 12
    "Absence de protection non d\x82tect\x82"
    "e",  // 13
    "Derni\x8Are piste utilis\x82"
    "e",  // 14
    "\x90"
    "chec d'\x82"
    "criture",                       // 15
    "Formatage  derni\x8Are piste",  // 16
    "\x90"
    "criture    derni\x8Are piste",  // 17
    "Lecture    derni\x8Are piste",  // 18
    "\x90"
    "chec du formatage de la piste",  // 19
    "\x90"
    "chec de la v\x82rification du formatage",  // 20
    "NON IMPL\x90MENT\x90",                     // 21
    "ERREUR D'\x90TAT",                         // 22
    "D\x90"
    "FAUT D'\x90"
    "CRITURE",  // 23
    "ERREUR IND\x90"
    "FINIE",                              // 24
    "LECTEUR NON PR\x90T",                // 25
    "D\x90LAI DU LECTEUR D\x90PASS\x90",  // 26
    "\x90"
    "CHEC DU POSITIONNEMENT",  // 27
    "D\x90"
    "FAILLANCE DU CONTROLEUR",  // 28
    "DONN\x90"
    "ES CORRIG\x90"
    "ES PAR ECC",  // 29
    "\x90"
    "CHEC DE LECTURE",  // 30
    "PISTE D\x90"
    "FECTUEUSE",  // 31
    "SECTEUR D\x90"
    "FECTUEUX",    // 32
    "LIMITE DMA",  // 33
    "D\x90"
    "BORDEMENT DMA",  // 34
    "PARAMETRES NON \x90"
    "CRITS",  // 35
    "DISQUETTE CHANG\x90"
    "E",  // 36
    "\x90"
    "CHEC DE R\x90INITIALISATION",  // 37
    "ENREGISTREMENT INTROUVABLE",   // 38
    "PROTECTION EN \x90"
    "CRITURE",                       // 39
    "MARQUE D'ADRESSE INTROUVABLE",  // 40
    "COMMANDE BIOS INCORRECTE",      // 41
    "ERREUR INCONNUE",               // 42
    "%s: [C-T-S] %4d-%2d-%2d ",      // 43
    "COMPARAISON: [C-T-S] %4d-%2d-%2d, D\x82"
    "c %d attendu %x lu %x ",                                  // 44
    "Piste %4d  T\x88te %2d",                                  // 45
    "Lecteur de disquette",                                    // 46
    "Lecteur de disquette #%d",                                // 47
    "Essais",                                                  // 48
    "Lecteur de disquette #%d non configur\x82",               // 49
    "Lecteur de disquette #",                                  // 50
    "TEST DE DISQUETTE",                                       // 51
    "TEST DE DISQUETTE",                                       // 52
    "Ins\x82rez une disquette de travail dans le lecteur A:",  // 53
    "Ins\x82rez une disquette de travail dans le lecteur B:",  // 54
    "Le contenu de la disquette sera d\x82truit",              // 55
    "La disquette est prot\x82g\x82"
    "e en \x82"
    "criture",                                                       // 56
    "Appuyez sur une touche",                                        // 57
    "Remplacez la disquette de travail par celle de l'utilisateur",  // 58
    "Retirez la disquette de travail",                               // 59
    "Disquette syst\x8Ame \x90/L",                                   // 60
    "Pr\x82parer la disquette",                                      // 61
    "V\x82rifier la disquette",                                      // 62
    "\x90"
    "criture s\x82quentielle",  // 63
    "Lecture s\x82quentielle",  // 64
    "Recherche en entonnoir",   // 65
    "Lecture al\x82"
    "atoire",  // 66
    "Ins\x82rez une disquette prot\x82g\x82"
    "e en \x82"
    "criture",  // 67
    "Ins\x82rez une disquette non prot\x82g\x82"
    "e",                                                   // 68
    "Ins\x82rez la disquette syst\x8Ame dans le lecteur",  // 69
    "Ins\x82rez la disquette d'origine dans le lecteur",   // 70
    "Protection en \x82"
    "criture",                                    // 71
    "Retirez la disquette du lecteur",            // 72
    "Retirez puis r\x82ins\x82rez la disquette",  // 73
    "Changement de disquette",                    // 74
    "Derni\x8Are piste F/\x90/L",                 // 75
    "360Ko",                                      // 76
    "720Ko",                                      // 77
    "1,2Mo",                                      // 78
    "1,44Mo",                                     // 79
};

// Only 85h, a grave, and 8Ah, e grave, are needed, and each is followed by a blank or the end of
// the literal, so no message has to be cut. A new text with a hex digit right after the escape
// would need the cut. The capital A grave is not in code page 437, so the upper-case messages
// write "UNITA'" with an apostrophe. As in the other languages, the address in messages 43 and 44
// is cylinder, head, sector; only the letters in the brackets change.
const char* const kItalian[kFduMessageCount] = {
    "Dischetto da 1,2 MB in unit\x85 da 1,2 MB",                   // 0
    "Dischetto da 360 KB in unit\x85 da 1,2 MB",                   // 1
    "Dischetto da 360 KB in unit\x85 da 360 KB",                   // 2
    "Dischetto da 720 KB in unit\x85 da 720 KB",                   // 3
    "Dischetto da 720 KB in unit\x85 da 1,44 MB",                  // 4
    "Dischetto da 1,44 MB in unit\x85 da 1,44 MB",                 // 5
    "Tipo di dischetto non determinato",                           // 6
    "FDU_TEST.FIL non trovato",                                    // 7
    "impossibile scrivere",                                        // 8
    "impossibile leggere",                                         // 9
    "Errore di cambio dischetto",                                  // 10
    "Protezione non rilevata",                                     // 11
    "Tempo scaduto",                                               // 12
    "Assenza di protezione non rilevata",                          // 13
    "Usata l'ultima traccia",                                      // 14
    "Errore di scrittura",                                         // 15
    "Formattazione ultima traccia",                                // 16
    "Scrittura     ultima traccia",                                // 17
    "Lettura       ultima traccia",                                // 18
    "Formattazione della traccia fallita",                         // 19
    "Verifica del formato della traccia fallita",                  // 20
    "NON IMPLEMENTATO",                                            // 21
    "ERRORE DI STATO",                                             // 22
    "ERRORE DI SCRITTURA",                                         // 23
    "ERRORE NON DEFINITO",                                         // 24
    "UNITA' NON PRONTA",                                           // 25
    "TEMPO SCADUTO NELL'UNITA'",                                   // 26
    "POSIZIONAMENTO FALLITO",                                      // 27
    "GUASTO DEL CONTROLLER",                                       // 28
    "DATI CORRETTI DA ECC",                                        // 29
    "ERRORE DI LETTURA",                                           // 30
    "TRACCIA DIFETTOSA",                                           // 31
    "SETTORE DIFETTOSO",                                           // 32
    "LIMITE DMA",                                                  // 33
    "SUPERAMENTO DMA",                                             // 34
    "PARAMETRI NON SCRIVIBILI",                                    // 35
    "DISCHETTO CAMBIATO",                                          // 36
    "RIPRISTINO FALLITO",                                          // 37
    "RECORD NON TROVATO",                                          // 38
    "PROTEZIONE IN SCRITTURA",                                     // 39
    "INDIRIZZO NON TROVATO",                                       // 40
    "COMANDO BIOS ERRATO",                                         // 41
    "ERRORE SCONOSCIUTO",                                          // 42
    "%s: [C-T-S] %4d-%2d-%2d ",                                    // 43
    "CONFRONTO: [C-T-S] %4d-%2d-%2d, Pos %d atteso %x letto %x ",  // 44
    "Traccia %4d  Testina %2d",                                    // 45
    "Unit\x85 a dischetti",                                        // 46
    "Unit\x85 a dischetti #%d",                                    // 47
    "Tentativi",                                                   // 48
    "Unit\x85 a dischetti #%d non configurata",                    // 49
    "Unit\x85 a dischetti #",                                      // 50
    "TEST DEI DISCHETTI",                                          // 51
    "TEST DEI DISCHETTI",                                          // 52
    "Inserire un dischetto di prova nell'unit\x85 A:",             // 53
    "Inserire un dischetto di prova nell'unit\x85 B:",             // 54
    "Il contenuto del dischetto verr\x85 distrutto",               // 55
    "Il dischetto \x8A protetto in scrittura",                     // 56
    "Premere un tasto per continuare",                             // 57
    "Sostituire il dischetto di prova con quello dell'utente",     // 58
    "Togliere il dischetto di prova",                              // 59
    "Dischetto di sistema S/L",                                    // 60
    "Prepara dischetto",                                           // 61
    "Verifica dischetto",                                          // 62
    "Scrittura sequenziale",                                       // 63
    "Lettura sequenziale",                                         // 64
    "Ricerca a imbuto",                                            // 65
    "Lettura casuale",                                             // 66
    "Inserire un dischetto protetto in scrittura",                 // 67
    "Inserire un dischetto non protetto in scrittura",             // 68
    "Inserire il dischetto di sistema nell'unit\x85",              // 69
    "Inserire il dischetto originale nell'unit\x85",               // 70
    "Protezione in scrittura",                                     // 71
    "Togliere il dischetto dall'unit\x85",                         // 72
    "Togliere e reinserire il dischetto",                          // 73
    "Cambio dischetto",                                            // 74
    "Ultima traccia F/S/L",                                        // 75
    "360KB",                                                       // 76
    "720KB",                                                       // 77
    "1,2MB",                                                       // 78
    "1,44MB",                                                      // 79
};

}  // namespace

// Pairs each language number with its array; fdu_run passes the table to tm_msg_get and keeps the
// array it gets back for fdu_msg. The end is marked by the null pointer, not by the number, since
// 0 is also the number of English. A further language goes before that last entry and needs all 80
// texts in the same order, because the code knows messages by number alone.
const lng_msg fdu_lng_msg[] = {
    {0, kEnglish}, {1, kGerman}, {2, kSpanish}, {3, kFrench}, {4, kItalian}, {0, nullptr},
};
