/*
 * Holds the fixed texts that the shell and its commands put on the screen, each as a plain
 * compile-time string with no line end of its own. Code that prints one adds CR LF, as
 * Shell::out_line does, or leaves the cursor behind the text when an answer is to follow. The
 * tests compare the screen with these texts character by character, so a change in wording or
 * spacing shows there.
 */
#pragma once
// The command processor's messages, worded as DOS words them.

namespace pcsim::command::msg {

inline constexpr const char* kBadCommand = "Bad command or file name";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kLabelNotFound = "Label not found";
inline constexpr const char* kSyntaxError = "Syntax error";
inline constexpr const char* kInvalidDrive = "Invalid drive";
inline constexpr const char* kInvalidDirectory = "Invalid directory";
inline constexpr const char* kOutOfEnvironment = "Out of environment space";
inline constexpr const char* kBatchMissing = "Batch file missing";
inline constexpr const char* kExecFailure = "EXEC failure";
inline constexpr const char* kPause = "Press any key to continue . . .";
// The trailing space belongs to the question: ask_yes_no prints the pressed key right after it,
// giving "Terminate batch job (Y/N)? y".
inline constexpr const char* kTerminateBatch = "Terminate batch job (Y/N)? ";
inline constexpr const char* kAreYouSure = "Are you sure (Y/N)? ";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kDuplicateOrNotFound = "Duplicate file name or File not found";
inline constexpr const char* kUnableToCreateDir = "Unable to create directory";
// One message on two screen lines, so the CR LF between them is part of the text.
inline constexpr const char* kInvalidRd = "Invalid path, not directory,\r\nor directory not empty";
inline constexpr const char* kCopyOntoItself = "File cannot be copied onto itself";
inline constexpr const char* kFileCreation = "File creation error";
inline constexpr const char* kInsufficientSpace = "Insufficient disk space";
// Ends in a dash and a space, so that more text can follow on the same line.
inline constexpr const char* kInvalidSwitch = "Invalid switch - ";
inline constexpr const char* kParameterFormat = "Parameter format not correct - ";
inline constexpr const char* kTooManyParameters = "Too many parameters - ";
inline constexpr const char* kErrorInEnvironment = "(Error occurred in environment variable)";
inline constexpr const char* kNoPath = "No Path";
inline constexpr const char* kParameterMissing = "Required parameter missing";
inline constexpr const char* kEchoIsOn = "ECHO is on";
inline constexpr const char* kEchoIsOff = "ECHO is off";

}  // namespace pcsim::command::msg
