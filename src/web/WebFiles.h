#pragma once

#include <string>
#include <string_view>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"
#include "textio/Text.h"

namespace corvanto {

// A board's web files (web/WebRefresh.h): its pages and its feed, written
// into a directory that a web server serves, and kept current after every
// post and every change the sysop's tool commits while the board's setting
// says so:
//   stem + ".WEB"   the setting, beside the bulletins, while they are on;
//                   lines of a word, a blank and a value:
//                   "directory D" where the files go (a full name),
//                   "title T" the board's name (UTF-8), "base U" the
//                   address they are served at (may be missing), "key K"
//                   the board's key, which the feed's ids are made from.

/// The names of the two files in the setting's directory.
inline constexpr std::string_view kPageFileName = "index.html";
inline constexpr std::string_view kFeedFileName = "feed.atom";

/// A board's web setting.
struct WebSetting {
  std::string directory;  // ends with a separator
  std::string title;
  std::string baseUrl;  // ends with "/", or empty
  std::string key;
};

/// The setting's name: stem + ".WEB".
Text WebSettingName(const BulletinNames& names);

/// Reads the setting into `setting`; `on` is false where there is none.
/// Never stops: gives the fault of a setting that cannot be read. A title
/// or address that is not as WebTitleProblem and BaseUrlProblem want is
/// taken as missing.
FileFault ReadWebSetting(FileServices& files, const BulletinNames& names, WebSetting& setting,
                         bool& on);
/// The bytes of the setting's file.
std::string WebSettingText(const WebSetting& setting);

/// The title of a board that names none: its prefix in word case and the
/// name of the bulletins' directory ("News - fresh").
std::string DefaultBoardTitle(const BulletinNames& names);
/// What keeps `title` from being a board's title: not UTF-8, a control
/// character, empty or over 200 bytes; "" when nothing does.
std::string WebTitleProblem(std::string_view title);
/// What keeps `url` from being the address of the web files: anything but
/// an http:// or https:// address with a host, without blanks, control
/// characters, quotes, <, >, \ or `; "" when nothing does.
std::string BaseUrlProblem(std::string_view url);
/// `url` ending with "/".
std::string DirectoryUrl(std::string_view url);
/// A new board key: 32 hex digits drawn at random.
std::string NewBoardKey();

}  // namespace corvanto
