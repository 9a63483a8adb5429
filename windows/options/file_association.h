#pragma once
// One file association: the display name, class, extension, open command and icon of a file
// type, written into the registry by Associate.
#include <stdexcept>
#include <string>

#include "core/registry.h"

namespace orvalis::options {

// The numbered error Associate raises to its caller.
class AssociateError : public std::runtime_error {
public:
    AssociateError(int number, std::string source, const std::string& description)
        : std::runtime_error(description), number_(number), source_(std::move(source)) {}
    int Number() const { return number_; }
    const std::string& Source() const { return source_; }
    std::string Description() const { return what(); }

private:
    int number_;
    std::string source_;
};

class FileAssociation {
public:
    explicit FileAssociation(core::Registry& registry) : registry_(registry) {}

    // The five properties, empty on a new object.
    std::string Title;        // display name of the file type (the class key's value)
    std::string Class;        // name of the class key
    std::string Extension;    // the extension with its leading dot
    std::string AppCommand;   // full path of the program that opens the documents
    std::string DefaultIcon;  // icon source, written as is

    // Writes the association. Throws AssociateError 922, 926 or 930 when Title, Class or
    // AppCommand is empty, before anything is written; failures of the registry itself are not
    // reported.
    void Associate();

    // The open command stored for a program: its path in double quotes, a blank, and the
    // document placeholder in double quotes.
    static std::string OpenCommand(const std::string& appCommand);

private:
    core::Registry& registry_;
};

}  // namespace orvalis::options
