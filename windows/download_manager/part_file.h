#pragma once
// A download is written beside the name it is for, as "NAME.part" (as the browsers people know
// do it), and takes that name only once it is whole: a file under the name a user chose is
// never a broken one, and what a stopped download wrote waits under the part's name, with its
// record, to be continued.
#include <string>

namespace orvalis::download_manager {

inline constexpr char kPartSuffix[] = ".part";

// "NAME.part" beside "NAME".
std::string PartFileOf(const std::string& final);

// Whether a download under this name goes through a part: a file's name, not a folder's (a
// name that ends in "/" or names a folder is handed to the engine as it stands, which refuses it).
bool TakesPart(const std::string& final);

// Where a new download of `url` under the name `final` goes.
struct PartChoice {
    std::string final;      // the name the whole file takes
    std::string part;       // where it is written meanwhile
    bool reserved = false;  // the part was made here, empty, to hold the name
    bool resumes = false;   // the part holds the first bytes of this very address
};

// `final` when neither it nor its part exists, or when its part holds a partial download of
// `url`; else the first "stem (n).ext" that is free (its part made at once, empty, with O_EXCL,
// so no other download takes it meanwhile) or whose part holds a partial download of `url` (a
// "movie (3).mkv" stopped earlier goes on). A name that can be neither made nor found taken is
// given all the same: the download's own open fails on it and says why. A part another running
// download holds (locked) is never taken.
PartChoice ChoosePartFile(const std::string& final, const std::string& url);

// A partial download of `url` that an earlier version left under `final` itself moves to its
// part, record and all, so it goes on there. True when it moved.
bool MoveOldPartial(const std::string& final, const std::string& url);

// Gives the whole `part` its final name, never over a file that is there unless `replace` (the
// window's own last file of the same address): a name taken meanwhile passes to the next free
// "stem (n).ext". The name taken, or "" (errno set) when the part could not be renamed.
std::string GiveFinalName(const std::string& part, const std::string& final, bool replace);

}  // namespace orvalis::download_manager
