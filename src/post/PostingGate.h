#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bulletin/BulletinNames.h"
#include "input/PostingRules.h"
#include "input/PostingTrail.h"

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

/// What became of the caller's article at its save (SaveWithinLimits).
struct GateSave {
  bool saved = false;  // `save` saved it, and it is counted
  std::string told;    // where the gate kept it from being saved: the caller's line
  int status = 0;      // and the run's exit status then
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

  /// Saves the article `subject` that the caller typed under `name`
  /// through `save` (true once it is saved). The limits are asked again
  /// first, and the saved article counted and kept in the trail, all under
  /// the board's lock, so that callers on several nodes at once never pass a
  /// limit together; without a limit of the day or of the kept articles no
  /// lock is taken. An article past a limit is not saved: the caller's line
  /// says so and why (kRefusedStatus), as the log and the trail do. Where the
  /// lock or the trail cannot be read, the article is not saved either (the
  /// line says it could not be, status 1; the log says why). A trail that
  /// cannot be written is logged.
  GateSave SaveWithinLimits(const std::string& name, const std::string& subject,
                            const std::function<bool()>& save);

  /// True where the board's rules (or the options) hold each article for
  /// the sysop's approval.
  bool holds() const { return rules_.hold; }
  /// True once a caller was refused in this run.
  bool refused() const { return refused_; }
  /// The caller's internet address (the proxy's word where it is trusted).
  const std::string& address() const { return address_; }

 private:
  std::optional<GateRefusal> Check(const std::string& name, bool typed, GateCheck check) const;
  std::optional<GateRefusal> CheckCounts(const std::string& name) const;
  /// The limits' counts for `name`, under the board's lock where
  /// CountsSpanCalls: a refusal, or why the counts cannot be read.
  struct LimitCount {
    std::optional<GateRefusal> refusal;
    std::string problem;  // empty: none
  };
  LimitCount CountLimits(const std::string& name) const;
  bool CountsSpanCalls() const { return rules_.perDay || rules_.keptPerPoster; }
  void Record(const std::string& kind, const std::string& name, const std::string& detail,
              TrailLock lock = TrailLock::Take);

  BulletinNames board_;
  PostingRules rules_;
  CallerFacts facts_;
  std::string address_;
  std::string proxyProblem_;  // why the proxy's word is missing
  int postedThisCall_ = 0;
  bool refused_ = false;
};

}  // namespace corvanto
