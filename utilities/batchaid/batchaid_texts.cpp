// batchaid's 47 messages in English, German, Spanish, French and Italian (code page 437).
#include "utilities/batchaid/batchaid_texts.hpp"

namespace {

// A message is found by its position, so the five tables must keep the same order. A missing comma
// joins two neighbours into one string, moves all later messages up by one and leaves a null
// pointer at the end, and it still compiles. Each switch's help text comes before its usage line;
// /CHKPT has two help texts, and /H and /V have no usage line. The two messages that end in a
// colon and two blanks are followed by details at run time. Line ends are not part of the texts;
// they are added on output.
const char* const kEnglish[kBaMsgCount] = {
    "BATCHAID /H  DISPLAY HELP INFORMATION.",
    "BATCHAID /V  DISPLAY VERSION INFORMATION.",
    "BATCHAID /BOOT  INITIATE A HARD RESET.",
    "Usage:  batchaid /boot",
    "BATCHAID /CFGCMP FILE_NAME_1 FILE_NAME_2  COMPARE CONFIGURATION FILES.",
    "Usage:  batchaid /cfgcmp file_name_1 file_name_2",
    "BATCHAID /CHKPOD  CHECK FOR POWER ON DIAGNOSTIC ERRORS.",
    "Usage:  batchaid /chkpod",
    "BATCHAID /CHKPOS [CHECK_POINT_FILE_NAME]  MAKE COUNT POSITIVE.",
    "Usage:  batchaid /chkpos [check_point_file_name]",
    "BATCHAID /CHKPT /P [CHECK_POINT_FILE_NAME]  RECORD PASS CHECKPOINT.",
    "BATCHAID /CHKPT /F [CHECK_POINT_FILE_NAME]  RECORD FAIL CHECKPOINT.",
    "Usage:  batchaid /chkpt /p|/f [check_point_file_name]",
    "BATCHAID /CHKRUN [CHECK_POINT_FILE_NAME]  RUN NEXT COMMAND.",
    "Usage:  batchaid /chkrun [check_point_file_name]",
    "BATCHAID /ERRLEVEL [0-255]  SET ERROR LEVEL.",
    "Usage:  batchaid /errlevel [0-255]",
    "BATCHAID /LOG MESSAGE  WRITE MESSAGE TO LOG DEVICE.",
    "Usage:  batchaid /log [message]",
    "BATCHAID /STATION [0-255]  CHECK STATION ID.",
    "Usage:  batchaid /station [station number (0-255)]",
    "BATCHAID /STATUS [PROGRAM] [RUN|PASS|FAIL]  DISPLAY PROGRAM STATUS.",
    "Usage:  batchaid /status [program] [run|pass|fail]",
    "Configuration error:  ",
    "POD error:  ",
    "Cannot open file %s.",
    "Cannot close file %s.",
    "Cannot read file %s.",
    "Cannot write file %s.",
    "Cannot seek in file %s.",
    "Cannot determine length of file %s.",
    "Cannot determine position in file %s.",
    "Fstat error on device %s.",
    "Primary checkpoint file %s has suffix %s.",
    "First count in checkpoint file %s is positive.",
    "Negative count in checkpoint file %s.",
    "No positive count in checkpoint file %s.",
    "No negative count in checkpoint file %s.",
    "Invalid or missing checkpoint file %s.",
    "File %s is empty.",
    "Neither a valid %s nor a valid %s exists.",
    "Cannot run %s.",
    "Last record in file %s is invalid.",
    "Last record not found in file %s.",
    "Out of environment space.",
    "Wrong station id.  Expected %d, read %d.",
    "Parallel port not configured.",
};

// Umlauts are code page 437 bytes: 99h, 9Ah and 8Eh for upper-case O, U and A, 94h, 81h and 84h
// for the lower-case ones. A literal is closed after each escape, since in "\x9A" followed by
// FPUNKT the F would be read as a third hex digit. Pieces without a comma between them are one
// message: the /CHKPOS help line is made of three. When changing a text, look for the comma, not
// the line end, to see where it stops. The switches and RUN, PASS and FAIL stay untranslated
// because they are what the user types.
const char* const kGerman[kBaMsgCount] = {
    "BATCHAID /H  HILFEINFORMATIONEN ANZEIGEN.",
    "BATCHAID /V  VERSIONSINFORMATIONEN ANZEIGEN.",
    "BATCHAID /BOOT  KALTSTART AUSL\x99"
    "SEN.",
    "Aufruf:  batchaid /boot",
    "BATCHAID /CFGCMP DATEINAME_1 DATEINAME_2  KONFIGURATIONSDATEIEN VERGLEICHEN.",
    "Aufruf:  batchaid /cfgcmp dateiname_1 dateiname_2",
    "BATCHAID /CHKPOD  AUF FEHLER DER EINSCHALTDIAGNOSE PR\x9A"
    "FEN.",
    "Aufruf:  batchaid /chkpod",
    "BATCHAID /CHKPOS [PR\x9A"
    "FPUNKTDATEI]  Z\x8E"
    "HLER POSITIV MACHEN.",
    "Aufruf:  batchaid /chkpos [pr\x81"
    "fpunktdatei]",
    "BATCHAID /CHKPT /P [PR\x9A"
    "FPUNKTDATEI]  PR\x9A"
    "FPUNKT ALS BESTANDEN EINTRAGEN.",
    "BATCHAID /CHKPT /F [PR\x9A"
    "FPUNKTDATEI]  PR\x9A"
    "FPUNKT ALS FEHLGESCHLAGEN EINTRAGEN.",
    "Aufruf:  batchaid /chkpt /p|/f [pr\x81"
    "fpunktdatei]",
    "BATCHAID /CHKRUN [PR\x9A"
    "FPUNKTDATEI]  N\x8E"
    "CHSTEN BEFEHL AUSF\x9A"
    "HREN.",
    "Aufruf:  batchaid /chkrun [pr\x81"
    "fpunktdatei]",
    "BATCHAID /ERRLEVEL [0-255]  FEHLERSTUFE SETZEN.",
    "Aufruf:  batchaid /errlevel [0-255]",
    "BATCHAID /LOG MELDUNG  MELDUNG IN DAS PROTOKOLL SCHREIBEN.",
    "Aufruf:  batchaid /log [meldung]",
    "BATCHAID /STATION [0-255]  STATIONSNUMMER PR\x9A"
    "FEN.",
    "Aufruf:  batchaid /station [stationsnummer (0-255)]",
    "BATCHAID /STATUS [PROGRAMM] [RUN|PASS|FAIL]  PROGRAMMSTATUS MELDEN.",
    "Aufruf:  batchaid /status [programm] [run|pass|fail]",
    "Konfigurationsfehler:  ",
    "POD-Fehler:  ",
    "Datei %s kann nicht ge\x94"
    "ffnet werden.",
    "Datei %s kann nicht geschlossen werden.",
    "Datei %s kann nicht gelesen werden.",
    "Datei %s kann nicht geschrieben werden.",
    "In Datei %s kann nicht positioniert werden.",
    "L\x84"
    "nge der Datei %s kann nicht ermittelt werden.",
    "Position in Datei %s kann nicht ermittelt werden.",
    "Fstat-Fehler bei Ger\x84"
    "t %s.",
    "Prim\x84"
    "re Pr\x81"
    "fpunktdatei %s hat die Endung %s.",
    "Erster Z\x84"
    "hler in Pr\x81"
    "fpunktdatei %s ist positiv.",
    "Negativer Z\x84"
    "hler in Pr\x81"
    "fpunktdatei %s.",
    "Kein positiver Z\x84"
    "hler in Pr\x81"
    "fpunktdatei %s.",
    "Kein negativer Z\x84"
    "hler in Pr\x81"
    "fpunktdatei %s.",
    "Pr\x81"
    "fpunktdatei %s ist ung\x81"
    "ltig oder fehlt.",
    "Datei %s ist leer.",
    "Weder eine g\x81"
    "ltige Datei %s noch eine g\x81"
    "ltige Datei %s ist vorhanden.",
    "%s kann nicht ausgef\x81"
    "hrt werden.",
    "Letzter Eintrag in Datei %s ist ung\x81"
    "ltig.",
    "Letzter Eintrag in Datei %s nicht gefunden.",
    "Kein Platz mehr in der Umgebung.",
    "Falsche Stationsnummer.  Erwartet %d, gelesen %d.",
    "Parallele Schnittstelle nicht konfiguriert.",
};

// The accented letters are A0h for a, A1h for i, A2h for o and A3h for u, all lower case. Code
// page 437 has no upper-case forms of these four, so the help lines in capitals say INFORMACION
// and NUMERO without accents. Where a word ends in an accented letter, the blank after it opens
// the next piece, as in "est\xA0" and " vac\xA1", and must not be lost. The piece "n:  " ends the
// configuration message and has to keep its two blanks, because the differing lines are printed
// right behind it.
const char* const kSpanish[kBaMsgCount] = {
    "BATCHAID /H  MOSTRAR LA INFORMACION DE AYUDA.",
    "BATCHAID /V  MOSTRAR LA INFORMACION DE VERSION.",
    "BATCHAID /BOOT  INICIAR UN REINICIO EN FRIO.",
    "Uso:  batchaid /boot",
    "BATCHAID /CFGCMP NOMBRE_ARCHIVO_1 NOMBRE_ARCHIVO_2  COMPARAR ARCHIVOS DE CONFIGURACION.",
    "Uso:  batchaid /cfgcmp nombre_archivo_1 nombre_archivo_2",
    "BATCHAID /CHKPOD  BUSCAR ERRORES DEL DIAGNOSTICO DE ARRANQUE.",
    "Uso:  batchaid /chkpod",
    "BATCHAID /CHKPOS [ARCHIVO_DE_CONTROL]  HACER POSITIVO EL CONTADOR.",
    "Uso:  batchaid /chkpos [archivo_de_control]",
    "BATCHAID /CHKPT /P [ARCHIVO_DE_CONTROL]  REGISTRAR PUNTO DE CONTROL SUPERADO.",
    "BATCHAID /CHKPT /F [ARCHIVO_DE_CONTROL]  REGISTRAR PUNTO DE CONTROL FALLIDO.",
    "Uso:  batchaid /chkpt /p|/f [archivo_de_control]",
    "BATCHAID /CHKRUN [ARCHIVO_DE_CONTROL]  EJECUTAR EL SIGUIENTE COMANDO.",
    "Uso:  batchaid /chkrun [archivo_de_control]",
    "BATCHAID /ERRLEVEL [0-255]  ESTABLECER EL NIVEL DE ERROR.",
    "Uso:  batchaid /errlevel [0-255]",
    "BATCHAID /LOG MENSAJE  ESCRIBIR EL MENSAJE EN EL REGISTRO.",
    "Uso:  batchaid /log [mensaje]",
    "BATCHAID /STATION [0-255]  COMPROBAR EL NUMERO DE ESTACION.",
    "Uso:  batchaid /station [n\xA3"
    "mero de estaci\xA2"
    "n (0-255)]",
    "BATCHAID /STATUS [PROGRAMA] [RUN|PASS|FAIL]  MOSTRAR EL ESTADO DEL PROGRAMA.",
    "Uso:  batchaid /status [programa] [run|pass|fail]",
    "Error de configuraci\xA2"
    "n:  ",
    "Error de POD:  ",
    "No se puede abrir el archivo %s.",
    "No se puede cerrar el archivo %s.",
    "No se puede leer el archivo %s.",
    "No se puede escribir el archivo %s.",
    "No se puede posicionar en el archivo %s.",
    "No se puede determinar la longitud del archivo %s.",
    "No se puede determinar la posici\xA2"
    "n en el archivo %s.",
    "Error de fstat en el dispositivo %s.",
    "El archivo de control principal %s tiene la extensi\xA2"
    "n %s.",
    "El primer contador del archivo de control %s es positivo.",
    "Contador negativo en el archivo de control %s.",
    "Ning\xA3"
    "n contador positivo en el archivo de control %s.",
    "Ning\xA3"
    "n contador negativo en el archivo de control %s.",
    "Archivo de control %s no v\xA0"
    "lido o inexistente.",
    "El archivo %s est\xA0"
    " vac\xA1"
    "o.",
    "No existe ni un %s v\xA0"
    "lido ni un %s v\xA0"
    "lido.",
    "No se puede ejecutar %s.",
    "El \xA3"
    "ltimo registro del archivo %s no es v\xA0"
    "lido.",
    "No se encontr\xA2"
    " el \xA3"
    "ltimo registro en el archivo %s.",
    "No queda espacio en el entorno.",
    "N\xA3"
    "mero de estaci\xA2"
    "n err\xA2"
    "neo.  Se esperaba %d, se ley\xA2"
    " %d.",
    "Puerto paralelo no configurado.",
};

// The bytes are 90h for upper-case E acute, 82h for the lower-case one, 8Ah for e grave and 93h
// for o circumflex. Code page 437 has the capital E acute but no capital A grave or O circumflex,
// hence A FROID and CONTROLE beside an accented REUSSI. Many cuts here are required: after 82h or
// 90h come words that go on with c, C or F, which are hex digits, as in "\x90" and "CUTER". The
// placeholders must keep the English types and order, since the values are passed by position: the
// expected station comes before the one read.
const char* const kFrench[kBaMsgCount] = {
    "BATCHAID /H  AFFICHER L'AIDE.",
    "BATCHAID /V  AFFICHER LA VERSION.",
    "BATCHAID /BOOT  LANCER UNE R\x90"
    "INITIALISATION A FROID.",
    "Syntaxe:  batchaid /boot",
    "BATCHAID /CFGCMP NOM_FICHIER_1 NOM_FICHIER_2  COMPARER DES FICHIERS DE CONFIGURATION.",
    "Syntaxe:  batchaid /cfgcmp nom_fichier_1 nom_fichier_2",
    "BATCHAID /CHKPOD  RECHERCHER LES ERREURS DU DIAGNOSTIC DE MISE SOUS TENSION.",
    "Syntaxe:  batchaid /chkpod",
    "BATCHAID /CHKPOS [FICHIER_DE_CONTROLE]  RENDRE LE COMPTEUR POSITIF.",
    "Syntaxe:  batchaid /chkpos [fichier_de_contr\x93"
    "le]",
    "BATCHAID /CHKPT /P [FICHIER_DE_CONTROLE]  ENREGISTRER UN POINT DE CONTROLE R\x90"
    "USSI.",
    "BATCHAID /CHKPT /F [FICHIER_DE_CONTROLE]  ENREGISTRER UN POINT DE CONTROLE \x90"
    "CHOU\x90"
    ".",
    "Syntaxe:  batchaid /chkpt /p|/f [fichier_de_contr\x93"
    "le]",
    "BATCHAID /CHKRUN [FICHIER_DE_CONTROLE]  EX\x90"
    "CUTER LA COMMANDE SUIVANTE.",
    "Syntaxe:  batchaid /chkrun [fichier_de_contr\x93"
    "le]",
    "BATCHAID /ERRLEVEL [0-255]  D\x90"
    "FINIR LE NIVEAU D'ERREUR.",
    "Syntaxe:  batchaid /errlevel [0-255]",
    "BATCHAID /LOG MESSAGE  \x90"
    "CRIRE LE MESSAGE DANS LE JOURNAL.",
    "Syntaxe:  batchaid /log [message]",
    "BATCHAID /STATION [0-255]  V\x90"
    "RIFIER LE NUM\x90"
    "RO DE STATION.",
    "Syntaxe:  batchaid /station [num\x82"
    "ro de station (0-255)]",
    "BATCHAID /STATUS [PROGRAMME] [RUN|PASS|FAIL]  AFFICHER L'\x90"
    "TAT DU PROGRAMME.",
    "Syntaxe:  batchaid /status [programme] [run|pass|fail]",
    "Erreur de configuration:  ",
    "Erreur POD:  ",
    "Impossible d'ouvrir le fichier %s.",
    "Impossible de fermer le fichier %s.",
    "Impossible de lire le fichier %s.",
    "Impossible d'\x82"
    "crire le fichier %s.",
    "Impossible de se positionner dans le fichier %s.",
    "Impossible de d\x82"
    "terminer la longueur du fichier %s.",
    "Impossible de d\x82"
    "terminer la position dans le fichier %s.",
    "Erreur fstat sur le p\x82"
    "riph\x82"
    "rique %s.",
    "Le fichier de contr\x93"
    "le principal %s a le suffixe %s.",
    "Le premier compteur du fichier de contr\x93"
    "le %s est positif.",
    "Compteur n\x82"
    "gatif dans le fichier de contr\x93"
    "le %s.",
    "Aucun compteur positif dans le fichier de contr\x93"
    "le %s.",
    "Aucun compteur n\x82"
    "gatif dans le fichier de contr\x93"
    "le %s.",
    "Fichier de contr\x93"
    "le %s non valide ou absent.",
    "Le fichier %s est vide.",
    "Il n'existe ni %s valide ni %s valide.",
    "Impossible d'ex\x82"
    "cuter %s.",
    "Le dernier enregistrement du fichier %s n'est pas valide.",
    "Dernier enregistrement introuvable dans le fichier %s.",
    "Espace d'environnement insuffisant.",
    "Num\x82"
    "ro de station erron\x82"
    ".  Attendu %d, lu %d.",
    "Port parall\x8A"
    "le non configur\x82"
    ".",
};

// Only 8Ah, e grave, and 82h, e acute, occur here, and the help lines in capitals need no accent.
// After such a letter the next piece starts with a blank, so that the file name and the word
// behind the verb stay apart. Messages with two placeholders take them in the same order as in
// English: the file before its suffix, the first file before the second, the expected number
// before the one read. Swapping two of the same type would compile and print the values in each
// other's place.
const char* const kItalian[kBaMsgCount] = {
    "BATCHAID /H  VISUALIZZA LE INFORMAZIONI DI AIUTO.",
    "BATCHAID /V  VISUALIZZA LE INFORMAZIONI SULLA VERSIONE.",
    "BATCHAID /BOOT  AVVIA UN RIAVVIO A FREDDO.",
    "Uso:  batchaid /boot",
    "BATCHAID /CFGCMP NOME_FILE_1 NOME_FILE_2  CONFRONTA I FILE DI CONFIGURAZIONE.",
    "Uso:  batchaid /cfgcmp nome_file_1 nome_file_2",
    "BATCHAID /CHKPOD  CERCA ERRORI DELLA DIAGNOSTICA DI ACCENSIONE.",
    "Uso:  batchaid /chkpod",
    "BATCHAID /CHKPOS [FILE_DI_CONTROLLO]  RENDI POSITIVO IL CONTATORE.",
    "Uso:  batchaid /chkpos [file_di_controllo]",
    "BATCHAID /CHKPT /P [FILE_DI_CONTROLLO]  REGISTRA PUNTO DI CONTROLLO SUPERATO.",
    "BATCHAID /CHKPT /F [FILE_DI_CONTROLLO]  REGISTRA PUNTO DI CONTROLLO FALLITO.",
    "Uso:  batchaid /chkpt /p|/f [file_di_controllo]",
    "BATCHAID /CHKRUN [FILE_DI_CONTROLLO]  ESEGUI IL COMANDO SUCCESSIVO.",
    "Uso:  batchaid /chkrun [file_di_controllo]",
    "BATCHAID /ERRLEVEL [0-255]  IMPOSTA IL LIVELLO DI ERRORE.",
    "Uso:  batchaid /errlevel [0-255]",
    "BATCHAID /LOG MESSAGGIO  SCRIVI IL MESSAGGIO NEL REGISTRO.",
    "Uso:  batchaid /log [messaggio]",
    "BATCHAID /STATION [0-255]  VERIFICA IL NUMERO DI STAZIONE.",
    "Uso:  batchaid /station [numero di stazione (0-255)]",
    "BATCHAID /STATUS [PROGRAMMA] [RUN|PASS|FAIL]  VISUALIZZA LO STATO DEL PROGRAMMA.",
    "Uso:  batchaid /status [programma] [run|pass|fail]",
    "Errore di configurazione:  ",
    "Errore POD:  ",
    "Impossibile aprire il file %s.",
    "Impossibile chiudere il file %s.",
    "Impossibile leggere il file %s.",
    "Impossibile scrivere il file %s.",
    "Impossibile posizionarsi nel file %s.",
    "Impossibile determinare la lunghezza del file %s.",
    "Impossibile determinare la posizione nel file %s.",
    "Errore fstat sulla periferica %s.",
    "Il file di controllo principale %s ha il suffisso %s.",
    "Il primo contatore del file di controllo %s \x8A"
    " positivo.",
    "Contatore negativo nel file di controllo %s.",
    "Nessun contatore positivo nel file di controllo %s.",
    "Nessun contatore negativo nel file di controllo %s.",
    "File di controllo %s non valido o mancante.",
    "Il file %s \x8A"
    " vuoto.",
    "Non esiste n\x82"
    " un %s valido n\x82"
    " un %s valido.",
    "Impossibile eseguire %s.",
    "L'ultimo record del file %s non \x8A"
    " valido.",
    "Ultimo record non trovato nel file %s.",
    "Spazio d'ambiente esaurito.",
    "Numero di stazione errato.  Atteso %d, letto %d.",
    "Porta parallela non configurata.",
};

}  // namespace

// Pairs each language number with its table; this is the only way to reach the tables from
// outside, as they lie in an unnamed namespace. The row with 0 and a null pointer marks the end,
// so a new language goes in before it, with a full table in the same order. A const array at
// namespace scope is private to its source file unless declared extern, so the include of
// batchaid_texts.hpp has to stay. The pointers lead to static data, and nobody has to free them.
const lng_msg batchaid_lng_msg[] = {
    {kLangEnglish, kEnglish}, {kLangGerman, kGerman},   {kLangSpanish, kSpanish},
    {kLangFrench, kFrench},   {kLangItalian, kItalian}, {0, nullptr},
};
