// The value reader of Extenzije.ini and LoadExtensions over it: any bytes give values without
// line ends, blanks around unquoted values dropped, valid UTF-8; the slots hold the values in
// file order; an empty file is "input past end of file" and a 27th value "subscript out of
// range", with the 26 slots before it filled.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "core/settings/line_file.h"
#include "core/settings/settings_files.h"
#include "core/text_codec.h"

using namespace orvalis::settings;
using orvalis::fuzz::ScratchFolder;

ORVALIS_FUZZ_TARGET {
    const ScratchFolder& folder = ScratchFolder::Get();
    folder.Write(kExtensionsFile, orvalis::fuzz::AsText(data, size));

    std::vector<std::string> values;
    LineFileReader reader(folder.File(kExtensionsFile));
    while (!reader.AtEnd()) {
        values.push_back(reader.ReadValue());
        const std::string& v = values.back();
        FUZZ_CHECK(orvalis::core::IsValidUtf8(v));
        FUZZ_CHECK(v.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(values.size() <= size);
    }
    FUZZ_CHECK(values.empty() == (size == 0));

    DownloadExtensions slots;
    int error = 0;
    try {
        LoadExtensions(folder.Path(), slots);
    } catch (const FileError& e) {
        error = e.Number();
    }
    if (values.empty())
        FUZZ_CHECK(error == kInputPastEndOfFile);
    else if (values.size() > static_cast<std::size_t>(kExtensionSlots))
        FUZZ_CHECK(error == kSubscriptOutOfRange);
    else
        FUZZ_CHECK(error == 0);
    for (std::size_t i = 0; i < slots.size(); ++i)
        FUZZ_CHECK(slots[i] == (i < values.size() ? values[i] : std::string()));
    return 0;
}
