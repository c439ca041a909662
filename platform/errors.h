// The error numbers of file and picture operations and the one error text of the program:
// "エラー番号 ", the number, a CR and a description.
#pragma once

#include <QString>

namespace mirelo::platform {

// One number for each kind of failure a file or picture operation can meet.
enum ErrorNumber : int {
    kErrOverflow = 6,     // a number in the ranking file does not fit its field
    kErrOutOfMemory = 7,  // a picture too large to hold, or no memory left for a file
    kErrFileNotFound = 53,
    kErrDeviceIo = 57,         // reading or writing failed part-way
    kErrBadRecordLength = 59,  // a line of the ranking file far longer than any the game writes
    kErrDiskFull = 61,
    kErrPastEndOfFile = 62,  // the ranking file ends before its 15th line
    kErrTooManyFiles = 67,   // the system has no file handle left to open the file with
    kErrPermissionDenied = 70,
    kErrPathAccess = 75,       // the file could not be opened or replaced
    kErrInvalidPicture = 481,  // not a picture the game can read
};

// The description shown after the number.
QString errorDescription(int number);
// The whole text: "エラー番号 " + (a blank when not negative) + number + CR + description.
QString errorMessageText(int number);

// The files whose failures a box reports.
enum class FailedFile { Ranking, Background };
// In a language whose error boxes say what to do (Language::errorsSayWhatToDo): a blank line,
// the file's path, and what the player can do about `number` there when the game knows; empty in
// the others, whose box is the number and the description alone.
QString errorDetailText(int number, FailedFile file, const QString& path);

}  // namespace mirelo::platform
