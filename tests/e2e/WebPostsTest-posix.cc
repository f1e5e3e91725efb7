// The web files of a board that the door keeps current by itself: the
// newest articles on index.html, the older ones on pages that a post writes
// only when their articles change, every article anchored once, and a page
// that tells the bulletins it was made from.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <barrier>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/AdminE2e.h"
#include "support/SystemCalls.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRetain = "50";  // the board holds 50 articles in all

void Post(const TempDir& node, int number) {
  PostArticle(node, "Subject " + std::to_string(number),
              {"Body of article " + std::to_string(number)}, {kRetain});
}

// The anchors of a page, in order.
std::vector<std::string> Anchors(const std::string& page) {
  static const std::regex anchor("<span id=\"a-([0-9a-f]{8})\"></span>");
  std::vector<std::string> ids;
  for (auto at = std::sregex_iterator(page.begin(), page.end(), anchor);
       at != std::sregex_iterator(); ++at) {
    ids.push_back((*at)[1]);
  }
  return ids;
}

// Every article the web files show, newest first, following the links from
// index.html down the older pages.
std::vector<std::string> ShownIds(const TempDir& node) {
  std::vector<std::string> ids;
  std::string name = "index.html";
  std::set<std::string> seen;
  static const std::regex older("<a href=\"(older-[0-9]+\\.html)\">Older articles</a>");
  while (seen.insert(name).second) {
    const std::string page = node.Read("www/" + name);
    for (const std::string& id : Anchors(page)) ids.push_back(id);
    std::smatch link;
    if (!std::regex_search(page, link, older)) break;
    name = link[1];
  }
  return ids;
}

// The ids of the board's articles, newest first, as list shows them.
std::vector<std::string> ListedIds(const TempDir& node) {
  const AdminResult list = RunAdminIn(node.path(), {"list"});
  std::vector<std::string> ids;
  static const std::regex row("^ *[0-9]+  ([0-9a-f]{8}) ");
  std::smatch match;
  std::string text = list.standardOutput;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (std::regex_search(line, match, row)) ids.push_back(match[1]);
    at = end + 1;
  }
  return ids;
}

// Each older page by its number, with what tells a file written again.
std::map<long, std::pair<ino_t, long>> OlderPages(const TempDir& node) {
  std::map<long, std::pair<ino_t, long>> pages;
  for (const auto& entry : fs::directory_iterator(node.path() / "www")) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("older-")) continue;
    struct stat status {};
    EXPECT_EQ(0, ::stat(entry.path().c_str(), &status));
    pages[std::stol(name.substr(6))] = {status.st_ino, status.st_mtim.tv_nsec};
  }
  return pages;
}

// A host that runs the door itself, without corvanto-post, gets its page
// refreshed by the door; each post writes the newest page, and an older
// page only when one of its articles went from the board (or it took the
// articles that left the newest page), so that a post's cost does not grow
// with the board. Whatever the posts did, the pages show the board's
// articles, each once, as a whole refresh does.
TEST(WebPosts, ThePostsOfADoorRunByTheHostWriteOnlyThePagesTheyChange) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  for (int number = 1; number <= 45; ++number) Post(node, number);
  fs::create_directory(node.path() / "www");
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www"}).exitStatus);
  ASSERT_EQ(ListedIds(node), ShownIds(node));

  std::size_t untouched = 0;
  for (int number = 46; number <= 110; ++number) {
    SCOPED_TRACE("post " + std::to_string(number));
    const auto before = OlderPages(node);
    Post(node, number);
    const std::string page = node.Read("www/index.html");
    ASSERT_NE(std::string::npos, page.find("Subject " + std::to_string(number)));
    const auto after = OlderPages(node);
    // The oldest page loses the articles that the board lets go; when it
    // goes, the next one is the oldest and names none below it.
    const long oldest = after.empty() ? 0 : after.begin()->first;
    for (const auto& [serial, identity] : before) {
      if (serial <= oldest || !after.contains(serial)) continue;
      EXPECT_EQ(identity, after.at(serial)) << "older page " << serial << " was written again";
      ++untouched;
    }
  }
  EXPECT_GT(untouched, 0u);
  const std::vector<std::string> listed = ListedIds(node);
  ASSERT_EQ(50u, listed.size());
  EXPECT_EQ(listed, ShownIds(node));
  EXPECT_EQ(0, RunAdminIn(node.path(), {"check"}).exitStatus);
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "refresh"}).exitStatus);
  EXPECT_EQ(listed, ShownIds(node));

  // An older page lost (a power cut in a whole refresh, a hand) is told.
  const long lost = OlderPages(node).begin()->first;
  node.Write("www/older-" + std::to_string(lost) + ".html", "");
  const AdminResult check = RunAdminIn(node.path(), {"check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_NE(std::string::npos, check.standardOutput.find("/www/older-" + std::to_string(lost) +
                                                         ".html is missing or empty"))
      << check.standardOutput;
}

// A whole refresh puts no older page in place before it is on the disk,
// and the state that names them only after the directory holds their
// renames: a power cut leaves every page the state names whole, without
// a journal commit for each page (their flushes come in batches).
TEST(WebPosts, AWholeRefreshFlushesEachOlderPageBeforeItsRenameAndTheDirectoryBeforeTheState) {
  const std::string strace = StraceProgram();
  if (strace.empty()) GTEST_SKIP() << "strace is missing: the flushes are not traced";
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  for (int number = 1; number <= 45; ++number) Post(node, number);
  fs::create_directory(node.path() / "www");
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www"}).exitStatus);
  ASSERT_EQ(2u, OlderPages(node).size());
  const fs::path log = node.path() / "strace.log";
  const ProgramResult run = RunProgram(strace, node.path(),
                                       {"-f", "-qq", "-y", "-o", log.string(), "-e",
                                        "trace=write,fsync,fdatasync,rename,renameat,renameat2",
                                        CORVANTO_ADMIN_BINARY, "web", "refresh"},
                                       StandardInput::NullDevice, StandardError::Collected);
  const std::string traced = ReadBytes(log);
  if (run.exitStatus != 0 && traced.empty()) {
    GTEST_SKIP() << "strace cannot trace here (status " << run.exitStatus
                 << "): the flushes are not traced";
  }
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  const std::vector<SystemCall> calls = CallsOf(traced);
  const auto renameOf = [&](const std::string& prefix) {
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < calls.size(); ++index) {
      const SystemCall& call = calls[index];
      if (call.name.starts_with("rename") && call.quoted.size() == 2 &&
          BaseName(call.quoted[1]).starts_with(prefix)) {
        found.push_back(index);
      }
    }
    return found;
  };
  const std::vector<std::size_t> pages = renameOf("older-");
  ASSERT_EQ(2u, pages.size()) << traced;
  for (const std::size_t rename : pages) {
    const std::string temporary = BaseName(calls[rename].quoted[0]);
    SCOPED_TRACE(temporary);
    std::size_t flush = calls.size();
    for (std::size_t index = 0; index < rename; ++index) {
      if (BaseName(calls[index].descriptorPath) == temporary && IsFlush(calls[index]))
        flush = index;
    }
    EXPECT_LT(flush, rename) << temporary << " is not flushed before its rename\n" << traced;
  }
  const std::vector<std::size_t> state = renameOf("index.state");
  ASSERT_EQ(1u, state.size()) << traced;
  const std::string directory = fs::canonical(node.path() / "www").string();
  bool flushed = false;
  for (std::size_t index = pages.back(); index < state.front(); ++index) {
    flushed = flushed || (IsFlush(calls[index]) && calls[index].descriptorPath == directory);
  }
  EXPECT_TRUE(flushed) << "the web directory is not flushed between the older pages' renames "
                          "and the state's\n"
                       << traced;

  // The log tells how long each refresh took, the whole one and a post's.
  EXPECT_NE(std::string::npos, run.standardError.find("refreshed the web files in "))
      << run.standardError;
  EXPECT_NE(std::string::npos, run.standardError.find(" ms (every page)")) << run.standardError;
  node.Write("CORVANTO.ASW", "Subject 46\r\nBody\r\n");
  const ProgramResult post = RunProgram(CORVANTO_BINARY, node.path(), {kRetain},
                                        StandardInput::NullDevice, StandardError::Collected);
  ASSERT_EQ(0, post.exitStatus) << post.standardError;
  EXPECT_NE(std::string::npos, post.standardError.find(" ms (after posts)")) << post.standardError;
}

// Nodes that post at once share their refreshes: one that finds another
// refreshing leaves its post to it, and the one refreshing goes on until
// the pages show the bulletins, so once every door has ended the pages show
// every article, each once, and check finds them current.
TEST(WebPosts, PostsAtOnceLeaveThePagesShowingEveryArticle) {
  TempDir root;
  const fs::path shared = root.path() / "shared";
  fs::create_directories(shared / "www");
  {
    TempDir first;
    first.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    first.Write("CORVANTO.ASW", "First\r\nBody\r\n");
    ASSERT_EQ(
        0, RunProgram(CORVANTO_BINARY, first.path(), {"99", "/TXTFILES(" + shared.string() + ")"})
               .exitStatus);
  }
  ASSERT_EQ(
      0, RunAdminIn(root.path(), {"--textfiles", "shared", "web", "on", "shared/www"}).exitStatus);
  constexpr int kNodes = 12;
  std::vector<fs::path> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.push_back(root.path() / ("NODE" + std::to_string(node)));
    fs::create_directory(nodes.back());
    WriteBytes(nodes.back() / "DORINFO1.DEF", DropFile("NODE", std::to_string(node)));
    WriteBytes(nodes.back() / "CORVANTO.ASW", "From node " + std::to_string(node) + "\r\nBody\r\n");
  }
  std::barrier start(kNodes);
  std::vector<int> statuses(kNodes, -1);
  std::vector<std::thread> threads;
  for (int node = 0; node < kNodes; ++node) {
    threads.emplace_back([&, node] {
      start.arrive_and_wait();
      statuses[node] =
          RunProgram(CORVANTO_BINARY, nodes[node], {"99", "/TXTFILES(" + shared.string() + ")"})
              .exitStatus;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(0, statuses[node]) << node;
  const std::string page = ReadBytes(shared / "www" / "index.html");
  EXPECT_EQ(kNodes + 1u, Anchors(page).size());
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_NE(std::string::npos, page.find("From node " + std::to_string(node))) << node;
  }
  const AdminResult check = RunAdminIn(root.path(), {"--textfiles", "shared", "check"});
  EXPECT_EQ(0, check.exitStatus) << check.standardOutput;
}

// The feed links each entry to its article's anchor on the newest page,
// and its ids stay what they were made from.
TEST(WebPosts, TheFeedLinksEachEntryToItsArticle) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  for (int number = 1; number <= 3; ++number) Post(node, number);
  fs::create_directory(node.path() / "www");
  ASSERT_EQ(
      0, RunAdminIn(node.path(), {"web", "on", "www", "--base-url", "https://bbs.example.org/news"})
             .exitStatus);
  const std::string feed = node.Read("www/feed.atom");
  const std::vector<std::string> anchors = Anchors(node.Read("www/index.html"));
  ASSERT_EQ(3u, anchors.size());
  for (const std::string& id : anchors) {
    EXPECT_NE(std::string::npos, feed.find("<link rel=\"alternate\" type=\"text/html\" "
                                           "href=\"https://bbs.example.org/news/index.html#a-" +
                                           id + "\"/>"))
        << feed;
  }
  static const std::regex id("<id>urn:uuid:[0-9a-f-]+</id>");
  Post(node, 4);
  const std::string later = node.Read("www/feed.atom");
  for (auto at = std::sregex_iterator(feed.begin(), feed.end(), id); at != std::sregex_iterator();
       ++at) {
    EXPECT_NE(std::string::npos, later.find(at->str())) << at->str();
  }
}

// check tells of a page that is behind the bulletins (it records the
// bulletins it was made from), and a refresh mends it.
TEST(WebPosts, CheckTellsOfAPageBehindTheBulletins) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  Post(node, 1);
  fs::create_directory(node.path() / "www");
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www"}).exitStatus);
  const std::string page = node.Read("www/index.html");
  Post(node, 2);
  EXPECT_EQ(0, RunAdminIn(node.path(), {"check"}).exitStatus);
  node.Write("www/index.html", page);  // as a refresh that never came leaves it

  const AdminResult check = RunAdminIn(node.path(), {"check"});
  EXPECT_EQ(1, check.exitStatus);
  const std::string shown = fs::canonical(node.path()).string() + "/www/index.html";
  EXPECT_TRUE(check.standardOutput.starts_with("the web page " + shown +
                                               " is behind the bulletins (made from ANSI "))
      << check.standardOutput;
  EXPECT_NE(std::string::npos,
            check.standardOutput.find("; corvanto-admin web refresh writes it again)\n"));
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "refresh"}).exitStatus);
  EXPECT_EQ(0, RunAdminIn(node.path(), {"check"}).exitStatus);
}

// web on names a directory that is not there in full, in the system's
// words, and changes nothing.
TEST(WebPosts, WebOnRefusesAMissingDirectoryByItsName) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  Post(node, 1);
  const AdminResult on = RunAdminIn(node.path(), {"web", "on", "gone/www"});
  EXPECT_EQ(1, on.exitStatus);
  EXPECT_EQ("corvanto-admin: the web directory " + fs::canonical(node.path()).string() +
                "/gone/www does not exist\n",
            on.standardError);
  EXPECT_FALSE(node.Has("NEWS.WEB"));
}

}  // namespace
}  // namespace corvanto
