#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bulletin/BulletinNames.h"
#include "input/PostingRules.h"

namespace corvanto {

/// Who the caller is, as far as the board's rules ask.
struct CallerFacts {
  std::string name;                    // the drop file's; empty: the caller types it
  std::optional<std::uint64_t> level;  // the drop file's security level
  bool dropFile = false;               // a drop file was read (so a level was to be given)
  std::string sysopName;               // the drop file's sysop
  std::string peer;                    // the line's internet address; empty: none
  std::string node;                    // the node's directory, as the system shows it
};

/// What a check of the board's rules asks about.
enum class GateCheck {
  Caller,  // who calls: the proxy's word, the level, the address, the name
  Post,    // that, and whether one more article is within the limits
};

/// Why the board's rules refuse a caller: the line the caller reads, and the
/// reason for the log and the trail.
struct GateRefusal {
  std::string told;
  std::string reason;
};

/// The exit status of a run whose caller the board's rules refused.
inline constexpr int kRefusedStatus = 3;

/// corvanto-post's check of who may post and how often, over the board's
/// rules file (kRulesExtension) and the options' rules, and its record of
/// each post and refusal in the log and the board's trail.
class PostingGate {
 public:
  /// Reads the board's rules beside the bulletins `board`, with `options`
  /// on top, for the caller `facts`. A caller on the socket of a named proxy
  /// is the address of its PROXY line, read from the line before anything
  /// else; without one the caller is refused. A rules file that cannot be
  /// read refuses the post (RefusePost), unless the caller only reads the
  /// news (`readingOnly`: then it is logged, and only the proxy's line is
  /// taken off the caller's line).
  void Open(const BulletinNames& board, const PostingRules& options, const CallerFacts& facts,
            bool readingOnly = false);

  /// Why the caller may not post an article now, as the line the caller
  /// reads; empty when they may. `name` is the name posted under (empty
  /// while the caller has not typed it: only what needs no name is
  /// checked), `typed` whether the caller gave it (a reserved name is
  /// refused then: the sysop's, this program's own, and the rules' list);
  /// `check` says whether the limits are asked about too. A refusal is
  /// logged and kept in the trail, with who and why.
  std::string WhyRefused(const std::string& name, bool typed, GateCheck check = GateCheck::Post);

  /// Counts the article `subject` saved under `name` for this call and
  /// keeps it in the trail; a trail that cannot be written is logged.
  void RecordPost(const std::string& name, const std::string& subject);

  /// True once a caller was refused in this run.
  bool refused() const { return refused_; }
  /// The caller's internet address (the proxy's word where it is trusted).
  const std::string& address() const { return address_; }

 private:
  std::optional<GateRefusal> Check(const std::string& name, bool typed, GateCheck check) const;
  std::optional<GateRefusal> CheckCounts(const std::string& name) const;
  void Record(const std::string& kind, const std::string& name, const std::string& detail);

  BulletinNames board_;
  PostingRules rules_;
  CallerFacts facts_;
  std::string address_;
  std::string proxyProblem_;  // why the proxy's word is missing
  int postedThisCall_ = 0;
  bool refused_ = false;
};

}  // namespace corvanto
