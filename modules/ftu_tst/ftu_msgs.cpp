// The floppy-tape module's 66 texts in the five languages (code page 437).

#include "modules/ftu_tst/ftu_msgs.hpp"

namespace {

// The position in this array is the message number used throughout the module, so a text may be
// reworded but not moved: program_main asks for 1 and 2 by number, and its tables refer to titles
// such as 4, 30 and 56. A new text goes at the end, in all five tables, together with a higher
// kFtuMessageCount. If a table has too few entries, the language fills the rest with null pointers
// and the compiler does not complain; too many are an error. Texts 62 to 64 take two integers, the
// track first and then the cylinder.
const char* const kEnglish[kFtuMessageCount] = {
    "Track Number",                                                 // 0
    "Floppy Tape Unit",                                             // 1
    "FTU not configured",                                           // 2
    "Insufficient RAM space for tapetest",                          // 3
    "Testing for tape drive on-line",                               // 4
    "Tape drive not found",                                         // 5
    "Testing for presence of cartridge",                            // 6
    "DC2000 Cartridge present",                                     // 7
    "DC1000 Cartridge present",                                     // 8
    "Cartridge is not present",                                     // 9
    "Insert tape and do not remove until tests are completed",      // 10
    "Insert formatted scratch tape",                                // 11
    "Testing tape format",                                          // 12
    "Tape is not servo written",                                    // 13
    "Cannot format - tape is not servo written",                    // 14
    "Format buffer error",                                          // 15
    "Format cylinder error",                                        // 16
    "Tape has no servo - cannot test read/write",                   // 17
    "Tape is servo written but not formatted",                      // 18
    "Tape not formatted cannot test read/write",                    // 19
    "Cannot write track - tape does not have Irwin format",         // 20
    "Cannot write track - tape used by backup program",             // 21
    "Tape is formatted",                                            // 22
    "Testing read of header block",                                 // 23
    "Read error",                                                   // 24
    "Testing write protect switch",                                 // 25
    "Change write protect tab",                                     // 26
    "Cannot test write, cartridge is write protected",              // 27
    "Cannot write track - cartridge is write protected",            // 28
    "Cannot test write - tape used by backup program",              // 29
    "Testing head motion-seeking track 2",                          // 30
    "Testing track on 2 tracks from last",                          // 31
    "Head is not track following",                                  // 32
    "Testing EOT sensor",                                           // 33
    "EOT sensor failure",                                           // 34
    "Testing BOT sensor",                                           // 35
    "BOT sensor failure",                                           // 36
    "Testing tape write against servo",                             // 37
    "Cannot test write, read only. Insert formatted scratch tape",  // 38
    "Cannot write track, low data rate - read only",                // 39
    "Testing tape write",                                           // 40
    "Failed write test",                                            // 41
    "Read error during write test",                                 // 42
    "Read error - track read aborted",                              // 43
    "Error reading tape parameters - write aborted",                // 44
    "Write error during write test",                                // 45
    "Failed write test - data pattern not written",                 // 46
    "Formatting and reading a track",                               // 47
    "Failed format and read a track",                               // 48
    "Format track failed",                                          // 49
    "Writing and reading a track",                                  // 50
    "Track write failed",                                           // 51
    "Reading track",                                                // 52
    "Read track failed",                                            // 53
    "Read track aborted",                                           // 54
    "This test will take approximately 6 min.",                     // 55
    "Servo,formatting and reading Track0",                          // 56
    "The tape is servo written - Bulk erase to test servo",         // 57
    "Servo write terminated abnormally",                            // 58
    "Servo write aborted",                                          // 59
    "Format track 0 failed",                                        // 60
    "Enter track number (0 to 31)",                                 // 61
    "Formatting track %d, cylinder %d",                             // 62
    "Writing track %d, cylinder %d",                                // 63
    "Reading track %d, cylinder %d",                                // 64
    "Data Pattern",                                                 // 65
};

// Accented letters are written as code page 437 bytes, so the table does not depend on the
// encoding of the source file: \x81 is ü, \x84 is ä, \x94 is ö and \xE1 is ß. A hex escape takes
// in all hex digits that follow it, but here the next character is a letter beyond f, a space or
// another backslash, so no text has to be split. A new word with a to f or a digit right after the
// escape would need splitting into two literals. Texts 62 to 64 keep the English order of the two
// %d, track before cylinder.
const char* const kGerman[kFtuMessageCount] = {
    "Spurnummer",                                                           // 0
    "Disketten-Bandlaufwerk",                                               // 1
    "FTU nicht konfiguriert",                                               // 2
    "Zu wenig Speicher f\x81r den Bandtest",                                // 3
    "Test: Bandlaufwerk betriebsbereit",                                    // 4
    "Bandlaufwerk nicht gefunden",                                          // 5
    "Test: Kassette vorhanden",                                             // 6
    "DC2000-Kassette vorhanden",                                            // 7
    "DC1000-Kassette vorhanden",                                            // 8
    "Keine Kassette eingelegt",                                             // 9
    "Band einlegen und bis zum Ende der Tests nicht entnehmen",             // 10
    "Formatiertes Testband einlegen",                                       // 11
    "Test: Bandformat",                                                     // 12
    "Band hat keine Servospuren",                                           // 13
    "Formatieren unm\x94glich - Band hat keine Servospuren",                // 14
    "Fehler im Formatpuffer",                                               // 15
    "Fehler beim Formatieren des Zylinders",                                // 16
    "Band ohne Servo - Lesen/Schreiben nicht testbar",                      // 17
    "Band hat Servospuren, ist aber nicht formatiert",                      // 18
    "Band nicht formatiert - Lesen/Schreiben nicht testbar",                // 19
    "Spur nicht schreibbar - Band nicht im Irwin-Format",                   // 20
    "Spur nicht schreibbar - Band eines Sicherungsprogramms",               // 21
    "Band ist formatiert",                                                  // 22
    "Test: Lesen des Kopfblocks",                                           // 23
    "Lesefehler",                                                           // 24
    "Test: Schreibschutzschalter",                                          // 25
    "Schreibschutzschieber umstellen",                                      // 26
    "Schreibtest unm\x94glich, Kassette schreibgesch\x81tzt",               // 27
    "Spur nicht schreibbar - Kassette schreibgesch\x81tzt",                 // 28
    "Schreibtest unm\x94glich - Band eines Sicherungsprogramms",            // 29
    "Test: Kopfbewegung - Suche nach Spur 2",                               // 30
    "Test: Spur 2 Spuren vor der letzten",                                  // 31
    "Kopf folgt der Spur nicht",                                            // 32
    "Test: Bandende-Sensor",                                                // 33
    "Fehler des Bandende-Sensors",                                          // 34
    "Test: Bandanfang-Sensor",                                              // 35
    "Fehler des Bandanfang-Sensors",                                        // 36
    "Test: Schreiben gegen Servospur",                                      // 37
    "Schreibtest unm\x94glich, nur Lesen. Formatiertes Testband einlegen",  // 38
    "Spur nicht schreibbar, niedrige Datenrate - nur Lesen",                // 39
    "Test: Schreiben auf Band",                                             // 40
    "Schreibtest fehlgeschlagen",                                           // 41
    "Lesefehler beim Schreibtest",                                          // 42
    "Lesefehler - Lesen der Spur abgebrochen",                              // 43
    "Fehler beim Lesen der Bandparameter - Schreiben abgebrochen",          // 44
    "Schreibfehler beim Schreibtest",                                       // 45
    "Schreibtest fehlgeschlagen - Datenmuster nicht geschrieben",           // 46
    "Formatieren und Lesen einer Spur",                                     // 47
    "Formatieren und Lesen einer Spur fehlgeschlagen",                      // 48
    "Formatieren der Spur fehlgeschlagen",                                  // 49
    "Schreiben und Lesen einer Spur",                                       // 50
    "Schreiben der Spur fehlgeschlagen",                                    // 51
    "Lesen der Spur",                                                       // 52
    "Lesen der Spur fehlgeschlagen",                                        // 53
    "Lesen der Spur abgebrochen",                                           // 54
    "Dieser Test dauert etwa 6 Minuten.",                                   // 55
    "Servo, Formatieren und Lesen von Spur 0",                              // 56
    "Band hat Servospuren - zum Servotest vollst\x84ndig l\x94schen",       // 57
    "Servoschreiben nicht ordnungsgem\x84\xE1 beendet",                     // 58
    "Servoschreiben abgebrochen",                                           // 59
    "Formatieren von Spur 0 fehlgeschlagen",                                // 60
    "Spurnummer eingeben (0 bis 31)",                                       // 61
    "Formatieren Spur %d, Zylinder %d",                                     // 62
    "Schreiben Spur %d, Zylinder %d",                                       // 63
    "Lesen Spur %d, Zylinder %d",                                           // 64
    "Datenmuster",                                                          // 65
};

// The code page 437 bytes used here are \xA0 for á, \xA2 for ó, \xA3 for ú and \x81 for ü. Texts
// 15 and 26 are split because the letter after the escape is itself a hex digit: in "búfer" the f
// would be read as part of \xA3, giving \xA3f, which does not fit in a char. The compiler joins
// neighbouring literals, so the two pieces still form one entry. No comma may stand between them,
// since it would make two entries and push all later texts up by one number.
const char* const kSpanish[kFtuMessageCount] = {
    "N\xA3mero de pista",                                          // 0
    "Unidad de cinta de disquete",                                 // 1
    "FTU no configurada",                                          // 2
    "Memoria insuficiente para la prueba de cinta",                // 3
    "Probando si la unidad de cinta est\xA0 lista",                // 4
    "No se encuentra la unidad de cinta",                          // 5
    "Probando si hay cartucho",                                    // 6
    "Cartucho DC2000 presente",                                    // 7
    "Cartucho DC1000 presente",                                    // 8
    "No hay cartucho",                                             // 9
    "Inserte la cinta y no la retire hasta terminar las pruebas",  // 10
    "Inserte una cinta de prueba formateada",                      // 11
    "Probando el formato de la cinta",                             // 12
    "La cinta no tiene servo",                                     // 13
    "No se puede formatear - la cinta no tiene servo",             // 14
    "Error en el b\xA3"
    "fer de formato",                                                   // 15
    "Error al formatear el cilindro",                                   // 16
    "Cinta sin servo - no se puede probar lectura/escritura",           // 17
    "La cinta tiene servo pero no est\xA0 formateada",                  // 18
    "Cinta sin formato - no se puede probar lectura/escritura",         // 19
    "No se puede escribir la pista - la cinta no tiene formato Irwin",  // 20
    "No se puede escribir la pista - cinta de un programa de copia",    // 21
    "La cinta est\xA0 formateada",                                      // 22
    "Probando la lectura del bloque de cabecera",                       // 23
    "Error de lectura",                                                 // 24
    "Probando el interruptor de protecci\xA2n",                         // 25
    "Cambie la leng\x81"
    "eta de protecci\xA2n",                                                     // 26
    "No se puede probar escritura, cartucho protegido",                         // 27
    "No se puede escribir la pista - cartucho protegido",                       // 28
    "No se puede probar escritura - cinta de un programa de copia",             // 29
    "Probando movimiento del cabezal - buscando pista 2",                       // 30
    "Probando la pista 2 pistas antes de la \xA3ltima",                         // 31
    "El cabezal no sigue la pista",                                             // 32
    "Probando el sensor de fin de cinta",                                       // 33
    "Fallo del sensor de fin de cinta",                                         // 34
    "Probando el sensor de principio de cinta",                                 // 35
    "Fallo del sensor de principio de cinta",                                   // 36
    "Probando escritura sobre el servo",                                        // 37
    "No se puede probar escritura, s\xA2lo lectura. Inserte cinta formateada",  // 38
    "No se puede escribir, velocidad baja - s\xA2lo lectura",                   // 39
    "Probando la escritura en cinta",                                           // 40
    "Fallo en la prueba de escritura",                                          // 41
    "Error de lectura en la prueba de escritura",                               // 42
    "Error de lectura - lectura de pista interrumpida",                         // 43
    "Error al leer par\xA0metros de cinta - escritura interrumpida",            // 44
    "Error de escritura en la prueba de escritura",                             // 45
    "Fallo en la prueba - patr\xA2n de datos no escrito",                       // 46
    "Formateando y leyendo una pista",                                          // 47
    "Fallo al formatear y leer una pista",                                      // 48
    "Fallo al formatear la pista",                                              // 49
    "Escribiendo y leyendo una pista",                                          // 50
    "Fallo al escribir la pista",                                               // 51
    "Leyendo la pista",                                                         // 52
    "Fallo al leer la pista",                                                   // 53
    "Lectura de pista interrumpida",                                            // 54
    "Esta prueba durar\xA0 unos 6 minutos.",                                    // 55
    "Servo, formato y lectura de la pista 0",                                   // 56
    "La cinta tiene servo - borrado total para probar el servo",                // 57
    "Escritura de servo terminada anormalmente",                                // 58
    "Escritura de servo interrumpida",                                          // 59
    "Fallo al formatear la pista 0",                                            // 60
    "Entre el n\xA3mero de pista (0 a 31)",                                     // 61
    "Formateando pista %d, cilindro %d",                                        // 62
    "Escribiendo pista %d, cilindro %d",                                        // 63
    "Leyendo pista %d, cilindro %d",                                            // 64
    "Patr\xA2n de datos",                                                       // 65
};

// Many entries are built from several pieces because \x82 (é) and \x90 (É) are often followed by
// b, c, d, e or f, which a hex escape would swallow: "\x90" and "criture" written together would
// begin with \x90c. Text 46 takes four pieces, yet it is one element, because only a comma ends an
// entry. When editing, go by the commas and the numbers at the end, not by the lines. The other
// bytes are \x85 for à, \x88 for ê and \x8A for è; they are followed by a space or by t or r, so
// they need no split.
const char* const kFrench[kFtuMessageCount] = {
    "Num\x82ro de piste",               // 0
    "Unit\x82 de bande sur disquette",  // 1
    "FTU non configur\x82"
    "e",                                                                // 2
    "M\x82moire insuffisante pour le test de bande",                    // 3
    "Test de l'unit\x82 de bande en ligne",                             // 4
    "Unit\x82 de bande introuvable",                                    // 5
    "Test de pr\x82sence de la cartouche",                              // 6
    "Cartouche DC2000 pr\x82sente",                                     // 7
    "Cartouche DC1000 pr\x82sente",                                     // 8
    "Pas de cartouche",                                                 // 9
    "Ins\x82rer la bande et ne pas la retirer avant la fin des tests",  // 10
    "Ins\x82rer une bande de test format\x82"
    "e",                                                 // 11
    "Test du format de la bande",                        // 12
    "La bande n'a pas de servo",                         // 13
    "Formatage impossible - la bande n'a pas de servo",  // 14
    "Erreur du tampon de formatage",                     // 15
    "Erreur de formatage du cylindre",                   // 16
    "Bande sans servo - lecture/\x82"
    "criture non testable",  // 17
    "La bande a un servo mais n'est pas format\x82"
    "e",  // 18
    "Bande non format\x82"
    "e - lecture/\x82"
    "criture non testable",  // 19
    "\x90"
    "criture de piste impossible - bande sans format Irwin",  // 20
    "\x90"
    "criture de piste impossible - bande d'un logiciel de sauvegarde",  // 21
    "La bande est format\x82"
    "e",                                     // 22
    "Test de lecture du bloc d'en-t\x88te",  // 23
    "Erreur de lecture",                     // 24
    "Test du commutateur de protection",     // 25
    "Changer la languette de protection",    // 26
    "Test d'\x82"
    "criture impossible, cartouche prot\x82g\x82"
    "e",  // 27
    "\x90"
    "criture de piste impossible - cartouche prot\x82g\x82"
    "e",  // 28
    "Test d'\x82"
    "criture impossible - bande d'un logiciel de sauvegarde",  // 29
    "Test du mouvement de t\x88te - recherche piste 2",        // 30
    "Test de la piste 2 pistes avant la derni\x8Are",          // 31
    "La t\x88te ne suit pas la piste",                         // 32
    "Test du capteur de fin de bande",                         // 33
    "D\x82"
    "faut du capteur de fin de bande",  // 34
    "Test du capteur de d\x82"
    "but de bande",  // 35
    "D\x82"
    "faut du capteur de d\x82"
    "but de bande",  // 36
    "Test d'\x82"
    "criture sur le servo",  // 37
    "Test d'\x82"
    "criture impossible, lecture seule. Ins\x82rer bande format\x82"
    "e",  // 38
    "\x90"
    "criture impossible, d\x82"
    "bit faible - lecture seule",  // 39
    "Test d'\x82"
    "criture sur bande",  // 40
    "\x90"
    "chec du test d'\x82"
    "criture",  // 41
    "Erreur de lecture pendant le test d'\x82"
    "criture",  // 42
    "Erreur de lecture - lecture de piste abandonn\x82"
    "e",  // 43
    "Erreur de lecture des param\x8Atres - \x82"
    "criture abandonn\x82"
    "e",  // 44
    "Erreur d'\x82"
    "criture pendant le test d'\x82"
    "criture",  // 45
    "\x90"
    "chec du test - motif de donn\x82"
    "es non \x82"
    "crit",                              // 46
    "Formatage et lecture d'une piste",  // 47
    "\x90"
    "chec du formatage et de la lecture",  // 48
    "\x90"
    "chec du formatage de la piste",  // 49
    "\x90"
    "criture et lecture d'une piste",  // 50
    "\x90"
    "chec de l'\x82"
    "criture de la piste",  // 51
    "Lecture de la piste",  // 52
    "\x90"
    "chec de la lecture de la piste",  // 53
    "Lecture de la piste abandonn\x82"
    "e",                                                        // 54
    "Ce test durera environ 6 minutes.",                        // 55
    "Servo, formatage et lecture piste 0",                      // 56
    "Bande avec servo - effacer en bloc pour tester le servo",  // 57
    "\x90"
    "criture du servo termin\x82"
    "e anormalement",  // 58
    "\x90"
    "criture du servo abandonn\x82"
    "e",  // 59
    "\x90"
    "chec du formatage de la piste 0",           // 60
    "Entrer le num\x82ro de piste (0 \x85 31)",  // 61
    "Formatage piste %d, cylindre %d",           // 62
    "\x90"
    "criture piste %d, cylindre %d",  // 63
    "Lecture piste %d, cylindre %d",  // 64
    "Motif de donn\x82"
    "es",  // 65
};

// Two code page 437 bytes are enough here, \x85 for à and \x8A for è. They stand at the end of a
// word, and the space after them ends the escape, so each text fits in one literal. That space
// matters in text 55, where the c of "circa" would otherwise become part of \x85, and in text 39
// with the b of "bassa". As in the other tables, the two %d of texts 62 to 64 stand for track and
// cylinder in that order, since the same arguments have to suit whichever language is in use.
const char* const kItalian[kFtuMessageCount] = {
    "Numero di traccia",                                                        // 0
    "Unit\x85 nastro su floppy",                                                // 1
    "FTU non configurata",                                                      // 2
    "Memoria insufficiente per il test del nastro",                             // 3
    "Test dell'unit\x85 nastro in linea",                                       // 4
    "Unit\x85 nastro non trovata",                                              // 5
    "Test di presenza della cartuccia",                                         // 6
    "Cartuccia DC2000 presente",                                                // 7
    "Cartuccia DC1000 presente",                                                // 8
    "Cartuccia assente",                                                        // 9
    "Inserire il nastro e non toglierlo fino alla fine dei test",               // 10
    "Inserire un nastro di prova formattato",                                   // 11
    "Test del formato del nastro",                                              // 12
    "Il nastro non ha il servo",                                                // 13
    "Formattazione impossibile - il nastro non ha il servo",                    // 14
    "Errore nel buffer di formattazione",                                       // 15
    "Errore di formattazione del cilindro",                                     // 16
    "Nastro senza servo - lettura/scrittura non verificabile",                  // 17
    "Il nastro ha il servo ma non \x8A formattato",                             // 18
    "Nastro non formattato - lettura/scrittura non verificabile",               // 19
    "Scrittura traccia impossibile - nastro senza formato Irwin",               // 20
    "Scrittura traccia impossibile - nastro di un programma di backup",         // 21
    "Il nastro \x8A formattato",                                                // 22
    "Test di lettura del blocco di intestazione",                               // 23
    "Errore di lettura",                                                        // 24
    "Test dell'interruttore di protezione",                                     // 25
    "Cambiare la linguetta di protezione",                                      // 26
    "Test di scrittura impossibile, cartuccia protetta",                        // 27
    "Scrittura traccia impossibile - cartuccia protetta",                       // 28
    "Test di scrittura impossibile - nastro di un programma di backup",         // 29
    "Test del movimento testina - ricerca traccia 2",                           // 30
    "Test della traccia 2 tracce prima dell'ultima",                            // 31
    "La testina non segue la traccia",                                          // 32
    "Test del sensore di fine nastro",                                          // 33
    "Guasto del sensore di fine nastro",                                        // 34
    "Test del sensore di inizio nastro",                                        // 35
    "Guasto del sensore di inizio nastro",                                      // 36
    "Test di scrittura sul servo",                                              // 37
    "Test di scrittura impossibile, sola lettura. Inserire nastro formattato",  // 38
    "Scrittura impossibile, velocit\x85 bassa - sola lettura",                  // 39
    "Test di scrittura su nastro",                                              // 40
    "Test di scrittura fallito",                                                // 41
    "Errore di lettura durante il test di scrittura",                           // 42
    "Errore di lettura - lettura traccia interrotta",                           // 43
    "Errore di lettura dei parametri - scrittura interrotta",                   // 44
    "Errore di scrittura durante il test di scrittura",                         // 45
    "Test fallito - modello di dati non scritto",                               // 46
    "Formattazione e lettura di una traccia",                                   // 47
    "Formattazione e lettura di una traccia fallite",                           // 48
    "Formattazione della traccia fallita",                                      // 49
    "Scrittura e lettura di una traccia",                                       // 50
    "Scrittura della traccia fallita",                                          // 51
    "Lettura della traccia",                                                    // 52
    "Lettura della traccia fallita",                                            // 53
    "Lettura della traccia interrotta",                                         // 54
    "Questo test durer\x85 circa 6 minuti.",                                    // 55
    "Servo, formattazione e lettura traccia 0",                                 // 56
    "Nastro con servo - cancellare in blocco per il test del servo",            // 57
    "Scrittura del servo terminata in modo anomalo",                            // 58
    "Scrittura del servo interrotta",                                           // 59
    "Formattazione della traccia 0 fallita",                                    // 60
    "Inserire il numero di traccia (da 0 a 31)",                                // 61
    "Formattazione traccia %d, cilindro %d",                                    // 62
    "Scrittura traccia %d, cilindro %d",                                        // 63
    "Lettura traccia %d, cilindro %d",                                          // 64
    "Modello di dati",                                                          // 65
};

}  // namespace

// Pairs each language number with its table, and is the one way to reach the tables from outside,
// as they are local to this file. The null pointer marks the end, not the number: the last row has
// the number 0, just as English does. A new language needs a full table of kFtuMessageCount texts
// and a row before that last one. program_main hands this array to tm_msg_get and keeps the result
// in the state. A const array is local to its file unless it was declared extern before, so the
// header has to stay included here.
const lng_msg ftu_lng_msg[] = {
    {0, kEnglish}, {1, kGerman}, {2, kSpanish}, {3, kFrench}, {4, kItalian}, {0, nullptr},
};
