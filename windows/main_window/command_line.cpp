/*
 * Joins the program's arguments into one text and cuts the start address out of it when a double
 * quote leads.
 */
#include "windows/main_window/command_line.h"

namespace orvalis::main_window {

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::string StartAddress(const std::string& commandLine) {
    if (commandLine.empty() || commandLine[0] != '"') return commandLine;
    if (commandLine.size() < 2) throw CommandLineError();
    // The last character may take several bytes: drop all of them.
    std::size_t end = commandLine.size() - 1;
    while (end > 1 && (static_cast<unsigned char>(commandLine[end]) & 0xC0) == 0x80) --end;
    // For "ab" in quotes, end is 3, and the two bytes from index 1 remain.
    return commandLine.substr(1, end - 1);
}

}  // namespace orvalis::main_window
