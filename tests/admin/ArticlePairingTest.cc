#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/AdminSamples.h"
#include "admin/ArticleIndex.h"
#include "bulletin/BulletinArticles.h"
#include "support/MemoryFileServices.h"

namespace corvanto {
namespace {

using Subjects = std::vector<std::string>;

// A bulletin of these subjects as the tool maps it, and its articles read whole.
struct Bulletin {
  BulletinMap map;
  std::vector<BulletinArticle> articles;
};

Bulletin BulletinOf(const Subjects& subjects) {
  std::vector<std::vector<std::string>> parts{{kAsciiHeader, ""}};
  for (const std::string& subject : subjects) parts.push_back(AsciiArticle(subject, {"b"}, "P"));
  parts.push_back({kAsciiClosing});
  MemoryFileServices files;
  EXPECT_TRUE(files.Put("NEWS.ASC", Joined(parts)));
  Bulletin bulletin;
  bulletin.map = MapBulletin("NEWS.ASC");
  ArticleReader reader("NEWS.ASC", ArticleReader::Keep::Fields);
  BulletinArticle article;
  while (reader.Next(article)) bulletin.articles.push_back(article);
  return bulletin;
}

// Each entry as its subject and where it stands: A ANSI only, S ASCII only,
// B both.
Subjects EntriesOf(const Subjects& ansiSubjects, const Subjects& asciiSubjects) {
  const Bulletin ansi = BulletinOf(ansiSubjects);
  const Bulletin ascii = BulletinOf(asciiSubjects);
  Subjects entries;
  for (const IndexEntry& entry : IndexArticles(ansi.map, ascii.map)) {
    const BulletinArticle& article =
        entry.ansi ? ansi.articles[*entry.ansi] : ascii.articles[*entry.ascii];
    entries.push_back(article.box.subject + (entry.ansi && entry.ascii ? " B"
                                             : entry.ansi              ? " A"
                                                                       : " S"));
  }
  return entries;
}

// Bulletins that differ at the top and at the bottom: the articles that
// both hold in one order are paired, as many as can be, whatever stands
// around them.
TEST(IndexArticles, PairsTheLongestCommonRunWhenBothEndsDiffer) {
  struct Case {
    const char* name;
    Subjects ansi;
    Subjects ascii;
    Subjects expected;
  };
  const Case cases[] = {
      {"a new one only in ANSI on top, an old one only in ASCII at the bottom",
       {"new", "c", "b"},
       {"c", "b", "old"},
       {"new A", "c B", "b B", "old S"}},
      {"each end held by the other bulletin alone",
       {"c", "b", "a", "oldA"},
       {"newS", "c", "b", "a"},
       {"newS S", "c B", "b B", "a B", "oldA A"}},
      {"one article on top of ANSI and at the bottom of ASCII: the run of two wins",
       {"moved", "b", "a"},
       {"b", "a", "moved"},
       {"moved A", "b B", "a B", "moved S"}},
      {"different at both ends with an edited one between",
       {"new", "c", "b2", "a", "x"},
       {"c", "b", "a", "y"},
       {"new A", "c B", "b2 A", "b S", "a B", "x A", "y S"}},
      {"one posted twice into ASCII: its older copy pairs with the ANSI one",
       {"new", "twice"},
       {"twice", "twice"},
       {"new A", "twice S", "twice B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EntriesOf(c.ansi, c.ascii));
  }
}

}  // namespace
}  // namespace corvanto
