#pragma once
// The files the recogniser reads: the installed acoustic model, and the language model and
// dictionary of the command words that the build puts into the program folder.
#include <string>

namespace orvalis::voice {

struct ModelFiles {
    std::string acousticModel;  // folder of the acoustic model's parameters
    std::string languageModel;  // ARPA file
    std::string dictionary;     // pronunciations of every word of the language model
};

// The model of the program in `programFolder`.
ModelFiles ProgramModel(const std::string& programFolder);

// "" when every file is there, otherwise the one line that says what is missing.
std::string MissingModel(const ModelFiles& model);

}  // namespace orvalis::voice
