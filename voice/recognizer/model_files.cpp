/*
 * Builds the paths of the recogniser's model files and reports the first kind found missing,
 * acoustic model before command model.
 */
#include "voice/recognizer/model_files.h"

#include <sys/stat.h>

#include "core/program_folder.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ModelFiles ProgramModel(const std::string& programFolder) {
    // All three fields are strings, so a swapped order would still compile.
    return ModelFiles{ORVALIS_ACOUSTIC_MODEL, core::InFolder(programFolder, "voice/commands.lm"),
                      core::InFolder(programFolder, "voice/commands.dict")};
}

std::string MissingModel(const ModelFiles& model) {
    // Two files stand for the whole folder; its others are not checked.
    if (!IsFile(model.acousticModel + "/mdef") || !IsFile(model.acousticModel + "/means"))
        return kNoAcousticModel;
    if (!IsFile(model.languageModel) || !IsFile(model.dictionary)) return kNoCommandModel;
    return "";
}

}  // namespace orvalis::voice
