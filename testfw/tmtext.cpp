// Texts are code page 437 bytes; a hex escape is closed off where a hex digit follows it.
#include "testfw/tmtext.hpp"

#include "window/tmlang.hpp"

// The result points into the constant tables below, so the caller must not free it and may keep
// it; a kept pointer does not follow a later change of language. Each table lists English, German,
// Spanish, French and Italian in that order, and the index from cl_lang_index relies on it.
const char* tm_text(const lang_text& text) {
    return text.text[cl_lang_index(tm_opt_lang())];
}

// These usage lines are format strings, so every language must take the same arguments in the same
// order. This one takes a single string, the program name.
const lang_text kTmUsageHelp = {{
    "%s /h          Display help information.",
    "%s /h          Hilfeinformationen anzeigen.",
    "%s /h          Mostrar informaci\xA2n de ayuda.",
    "%s /h          Afficher l'aide.",
    "%s /h          Visualizza le informazioni di aiuto.",
}};
const lang_text kTmUsageVersion = {{
    "%s /v          Display version.",
    "%s /v          Version anzeigen.",
    "%s /v          Mostrar versi\xA2n.",
    "%s /v          Afficher la version.",
    "%s /v          Visualizza la versione.",
}};
const lang_text kTmUsageEnv = {{
    "%s /e          Display environment variables.",
    "%s /e          Umgebungsvariablen anzeigen.",
    "%s /e          Mostrar variables de entorno.",
    "%s /e          Afficher les variables d'environnement.",
    "%s /e          Visualizza le variabili d'ambiente.",
}};
const lang_text kTmUsageConfig = {{
    "%s /c          Display configuration.",
    "%s /c          Konfiguration anzeigen.",
    "%s /c          Mostrar configuraci\xA2n.",
    "%s /c          Afficher la configuration.",
    "%s /c          Visualizza la configurazione.",
}};
// Takes two strings, the program name and then what is tested. The German wording moves the verb
// to the end but keeps that argument order, which a translation has to preserve.
const lang_text kTmUsageInteractive = {{
    "%s /i          Test %s interactively.",
    "%s /i          %s interaktiv testen.",
    "%s /i          Probar %s de forma interactiva.",
    "%s /i          Tester %s en mode interactif.",
    "%s /i          Verifica %s in modo interattivo.",
}};
const lang_text kTmUsageBatch = {{
    "%s /n          Test %s noninteractively.",
    "%s /n          %s nicht interaktiv testen.",
    "%s /n          Probar %s de forma no interactiva.",
    "%s /n          Tester %s en mode non interactif.",
    "%s /n          Verifica %s in modo non interattivo.",
}};
// Takes four strings. The second stands in the ten-column gap that the other usage lines leave
// after the switch: one blank, the argument and two blanks, so a seven-character argument lines
// the descriptions up.
const lang_text kTmUsageInteractiveUnit = {{
    "%s /i %s  Test %s %s interactively.",
    "%s /i %s  %s %s interaktiv testen.",
    "%s /i %s  Probar %s %s de forma interactiva.",
    "%s /i %s  Tester %s %s en mode interactif.",
    "%s /i %s  Verifica %s %s in modo interattivo.",
}};
const lang_text kTmUsageBatchUnit = {{
    "%s /n %s  Test %s %s noninteractively.",
    "%s /n %s  %s %s nicht interaktiv testen.",
    "%s /n %s  Probar %s %s de forma no interactiva.",
    "%s /n %s  Tester %s %s en mode non interactif.",
    "%s /n %s  Verifica %s %s in modo non interattivo.",
}};
const lang_text kTmCmdlineError = {{
    "Command line error.",
    "Fehler in der Befehlszeile.",
    "Error en la l\xA1nea de comando.",
    "Erreur dans la ligne de commande.",
    "Errore sulla riga comandi.",
}};

// Goes in front of a colon and the device name in the screen title, which is centred over 80
// columns; a longer wording leaves less room for the device.
const lang_text kTmTestModule = {
    {"TEST MODULE", "MODULTEST", "PRUEBA DEL MODULO", "TEST DU MODULE", "TEST DEL MODULO"}};
// The French and Italian texts are the longest at 36 characters. With a blank on each side they
// fill columns 1 to 38 of the test screen, short of the label that starts at column 43.
const lang_text kTmSetParams = {{
    "Set Test Parameters",
    "Einstellung der Testparameter",
    "Configur\xA0 los par\xA0metros de prueba",
    "Configuration des param\x8Atres de test",
    "Configurazione dei parametri di test",
}};
// The French text is split after the escape because the b that follows is a hex digit and would be
// read as part of it.
const lang_text kTmBeginTesting = {{"Begin Testing", "Testbeginn", "Inicio de prueba",
                                    "D\x82"
                                    "but du test",
                                    "Inizio del test"}};
// The screen gives this label 18 columns, and the Spanish text uses all of them.
const lang_text kTmTestCycle = {
    {"Test Cycle", "Testzyklus", "Ciclo de la prueba", "Cycle du test", "Ciclo del test"}};
// Sits between the current cycle and the total in a field of five columns, which "sobre" fills
// exactly.
const lang_text kTmOf = {{"of", "von", "sobre", "sur", "su"}};
// The field is 19 columns wide, just the length of the Spanish text, and the status itself starts
// two columns after its end.
const lang_text kTmTestStatus = {
    {"Test Status", "Teststatus", "Estado de la prueba", "Etat du test", "Stato del test"}};
const lang_text kTmUntested = {{"Untested", "Nicht getestet", "No probado", "Non test\x82", "Non testato"}};
// This and the other status words share fields of 16 columns. The German word here is exactly 16
// characters long, so a longer translation would not fit.
const lang_text kTmTesting = {
    {"Testing", "Testdurchf\x81hrung", "Prueba en curso", "Test en cours", "Test in corso"}};
const lang_text kTmPassed = {{"Passed", "OK", "Aprobado", "OK", "Superato"}};
// Used for a single subtest and for the whole run; an aborted subtest also makes the run's overall
// status read as failed.
const lang_text kTmFailed = {{"Failed", "Fehlgeschlagen", "Reprobado", "Echou\x82", "Fallito"}};
const lang_text kTmAborted = {{"Aborted", "Abgebrochen", "Abortado", "Abandonn\x82", "Abbandonato"}};
const lang_text kTmNoSubtest = {{
    "No subtest selected",
    "Es wurde kein Untertest ausgew\x84hlt",
    "Sub-prueba no ha sido seleccionada",
    "Pas de sous-test s\x82lectionn\x82",
    "Non \x8A stato scelto alcun test",
}};

const lang_text kTmTestCycles = {
    {"Test Cycles", "Testzyklen", "Ciclos de la prueba", "Cycles du test", "Ciclo del test"}};
// For display only: the yes/no parameter reads and writes the letters Y and N in the environment
// whatever the language.
const lang_text kTmYes = {{"Yes", "Ja", "Si", "Oui", "Si"}};
const lang_text kTmNo = {{"No", "Nein", "No", "Non", "No"}};
const lang_text kTmBelowMinimum = {
    {"Value < Minimum", "Wert < Mindestwert", "Valor < m\xA1nimum", "Valeur < minimum", "Valore < minimo"}};
// The German text is split because the c after the escape is a hex digit; the x in the Spanish
// word is not one, so that text stays whole.
const lang_text kTmAboveMaximum = {{"Value > Maximum",
                                    "Wert > H\x94"
                                    "chstwert",
                                    "Valor > m\xA0ximum", "Valeur > maximum", "Valore > massimo"}};
// The last e of the French text is in a literal of its own, as it would otherwise extend the
// escape before it.
const lang_text kTmSelectOne = {{
    "At least one value must be selected.",
    "Mindestens einen Wert ausw\x84hlen.",
    "Por lo menos un valor debe estar seleccionado.",
    "Une valeur au moins doit \x88tre s\x82lectionn\x82"
    "e.",
    "Bisogna selezionare almeno un valore.",
}};

const lang_text kTmError = {{"Error", "Fehler", "Error", "Erreur", "Errore"}};
const lang_text kTmWarning = {{"Warning", "Warnung", "Atencion", "Attention", "Attenzione"}};
const lang_text kTmEscQuit = {
    {"ESC = Quit", "ESC = Beenden", "ESC = Salir", "ECHAP = Quitter", "ESC = Esce"}};
// CL_ENTER_GLYPH is joined to the text by literal concatenation, so it has to be a string literal.
// The blank after it also ends any hex escape the glyph might finish with.
const lang_text kTmEnterContinue = {{
    CL_ENTER_GLYPH " = Continue, ESC = Quit",
    CL_ENTER_GLYPH " = Fortfahren, ESC = Abbruch",
    CL_ENTER_GLYPH " = Continuar, ESC = Salir",
    CL_ENTER_GLYPH " = Continuer, ECHAP = Quitter",
    CL_ENTER_GLYPH " = Continua, ESC = Esce",
}};
// The text is the same in all five places; they are still filled because tm_text indexes the table
// without checking for a null entry.
const lang_text kTmLogAccess = {{"Cannot access error log", "Cannot access error log",
                                 "Cannot access error log", "Cannot access error log",
                                 "Cannot access error log"}};
// Takes one character, the drive letter, unlike the device message below, which takes a string;
// the two cannot share a call.
const lang_text kTmDiskError = {{
    "Disk error on drive %c:",
    "Disk/Diskettenfehler auf Laufwerk %c:",
    "Error en el diskette del drive %c:",
    "Erreur connect\x82"
    "e au disque sur l'unit\x82 %c:",
    "Errore sul disco nel drive %c:",
}};
const lang_text kTmDeviceError = {{
    "Non-disk error on device %s",
    "Fehler (kein Disk/Diskettenproblem auf Ger\x84t %s",
    "Ning\xA3n error en el diskette del dispositivo %s",
    "Erreur non connect\x82"
    "e au disque sur le p\x82riph\x82rique %s",
    "Nessun errore sul disco nella periferica %s",
}};
// The French text needs two breaks, before the e and before the c, both hex digits. The g after
// the first escape is not one and needs none.
const lang_text kTmWriteProtected = {{
    "Write-protected disk",
    "Diskette schreibgesch\x81tzt",
    "Diskette protegido contra escritura",
    "Disquette prot\x82g\x82"
    "e contre l'\x82"
    "criture",
    "Dischetto protetto da scrittura",
}};
const lang_text kTmGeneralFailure = {{"General failure", "allgemeiner Fehler", "Error gen\x82rico",
                                      "Panne g\x82n\x82rale", "Errore generico"}};
const lang_text kTmRetryFail = {{
    CL_ENTER_GLYPH " = Retry, ESC = Fail",
    CL_ENTER_GLYPH " = Neuversuch, ESC = Nicht erfolgreich",
    CL_ENTER_GLYPH " = Re-intentar, ESC = Fallar",
    CL_ENTER_GLYPH
    " = R\x82"
    "essayer, ESC = Echouer",
    CL_ENTER_GLYPH " = Riprovare, ESC = Fallire",
}};
