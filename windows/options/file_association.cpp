/*
 * Checks the required properties through a table, then writes two linked keys: the extension's key
 * holds the class name, and the class key holds the title, open command and icon.
 */
#include "windows/options/file_association.h"

namespace orvalis::options {

namespace {

constexpr char kSource[] = "Associate Class";

// The required properties, in the order they are checked.
struct Requirement {
    // A pointer to member, so that one loop can test each property on the object being associated.
    std::string FileAssociation::*property;
    int number;
    const char* description;
};
const Requirement kRequired[] = {
    {&FileAssociation::Title, 922, "Associate Class - Application title not specified"},
    {&FileAssociation::Class, 926, "Associate Class - Application Class name not specified"},
    {&FileAssociation::AppCommand, 930, "Associate Class - Command line of the program not specified"},
};

}  // namespace

// The quotes keep a path with blanks in one piece: /opt/my app/Orvalis becomes "/opt/my
// app/Orvalis" "%1".
std::string FileAssociation::OpenCommand(const std::string& appCommand) { return "\"" + appCommand + "\" \"%1\""; }

void FileAssociation::Associate() {
    // The first empty property ends the call: with Title and Class both empty, the error is 922.
    for (const auto& r : kRequired)
        if ((this->*r.property).empty()) throw AssociateError(r.number, kSource, r.description);

    core::RegistryKey classKey = registry_.CreateKey(Class);
    registry_.SetValue(classKey, "", Title);
    core::RegistryKey extensionKey = registry_.CreateKey(Extension);
    registry_.SetValue(extensionKey, "", Class);
    classKey = registry_.CreateKey(Class);
    registry_.SetValue(classKey, "shell\\open\\command", OpenCommand(AppCommand));
    registry_.SetValue(classKey, "DefaultIcon", DefaultIcon);
}

}  // namespace orvalis::options
