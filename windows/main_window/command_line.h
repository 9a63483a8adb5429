#pragma once
#include <stdexcept>
#include <string>

namespace orvalis::main_window {

// The program's command line: its arguments joined with single blanks (a desktop entry passes
// a document's path as one argument, so a path with blanks comes through whole).
std::string JoinCommandLine(int argc, char** argv);

// The address of the start page on the command line: a line that begins with a double quote
// loses its first and its last character (the last is not examined); any other line is the
// address as it stands, blanks included. A lone double quote holds no address and throws.
std::string StartAddress(const std::string& commandLine);

class CommandLineError : public std::invalid_argument {
public:
    CommandLineError() : std::invalid_argument("Invalid procedure call or argument") {}
};

}  // namespace orvalis::main_window
