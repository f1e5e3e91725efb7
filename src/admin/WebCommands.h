#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// html [--ascii] [--title TEXT] [-o FILE]: the board's page, on standard
/// output or replacing FILE whole (a web server that reads it meanwhile
/// finds the old page or the new one). A missing directory, or a directory
/// or device in the file's place, stops the tool naming it.
int HtmlCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun);

/// feed [--title TEXT] [-o FILE]: the board's Atom feed, written as html
/// writes its page.
int FeedCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun);

/// web: tells whether the board's web files are kept current and where;
/// web on DIR [--title TEXT] [--base-url URL]: keeps them current in DIR
/// from now on, and writes them at once; web refresh: writes them now;
/// web off: stops keeping them (the files stay). A dry run says what each
/// would write and writes nothing.
int WebCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun);

/// What a commit of the tool does last: refreshes the web files where the
/// board keeps them, telling the sysop on standard error when that failed;
/// never stops the tool. A change anywhere in the bulletins writes every
/// page; posts (`posts` true) write what posts change.
void RefreshWebAfterChange(const BoardPlace& names, bool posts = false);

}  // namespace corvanto
