#pragma once
// A file download into FILE through its part beside it (PartFile): a failed or interrupted
// download leaves what FILE held, and its part stays beside it, with its record
// (partial_download.h), for --continue; the part takes FILE's name only once it is whole.
#include <string>

#include "engine/data_connection.h"

namespace orvalis::engine::tools {

// Before the download: --continue picks up a partial download of `url` beside FILE (or, as
// earlier versions and the download manager left one, in FILE itself) and sets `connection`
// to ask for the rest; anything else starts afresh and forgets what an earlier download
// recorded. False, said on standard error, when --continue finds a FILE it cannot continue:
// it is left as it is.
bool PrepareFilePart(DataConnection& connection, const std::string& file, const std::string& url, bool continueDownload);

// The first delivery: a download that starts the file afresh is remembered beside it, a
// resumed one keeps its record.
void NoteFirstDelivery(const DataConnection& connection, const std::string& url, bool continueDownload);

// After the download: the part of a successful one takes FILE's name (with FILE's permissions
// when it replaces one); a failed one stays beside FILE and says where. False when the rename
// failed (said on standard error).
bool SettleFilePart(const std::string& file, bool failed);

}  // namespace orvalis::engine::tools
