#pragma once
// An error of a settings-file operation. It carries a number and a message because the one
// place that shows such an error to the user, the history writer's warning at shutdown, puts
// the message in the box and the number in its title.
#include <stdexcept>
#include <string>

namespace orvalis::settings {

enum FileErrorNumber : int {
    kSubscriptOutOfRange = 9,   // a 27th extension: there is no slot 26
    kFileNotFound = 53,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kPermissionDenied = 70,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

class FileError : public std::runtime_error {
public:
    FileError(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
    int Number() const { return number_; }

    static FileError FromNumber(int number);
    // An error of the operating system while opening, writing or closing `path`.
    static FileError FromErrno(int err);

private:
    int number_;
};

}  // namespace orvalis::settings
