#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CallerAddress.h"

namespace corvanto {

/// The file of the board's posting rules beside the bulletins: the stem
/// (textfiles directory and prefix) and this, NEWS.RULES. Kept with the
/// board, so every node on every machine that posts to it obeys the same.
inline constexpr std::string_view kRulesExtension = ".RULES";

/// The rules' settings, each a line `name = value` of the rules file and an
/// option `--name VALUE` of corvanto-post. A list (reserve, ban,
/// ban-address, proxy) takes one value a line or option, and every one
/// adds to it; of a number given more than once the strictest holds, so
/// that an option can tighten the board's rules, never loosen them.
inline constexpr char kMinimumLevelRule[] = "min-level";  // the drop file's level needed
inline constexpr char kReserveRule[] = "reserve";         // a name no caller may type
inline constexpr char kBanRule[] = "ban";                 // a name that may not post
inline constexpr char kBanAddressRule[] = "ban-address";  // an address (or ADDRESS/BITS)
inline constexpr char kProxyRule[] = "proxy";             // a proxy whose PROXY line is trusted
inline constexpr char kPerCallRule[] = "posts-per-call";  // articles one call may post
inline constexpr char kPerDayRule[] = "posts-per-day";    // articles one caller may post a day
inline constexpr char kKeptRule[] = "kept-per-poster";    // kept articles one poster may hold
inline constexpr char kHoldRule[] = "hold";               // on: each article awaits the sysop

/// The names of every rule, in the order the guide gives them.
std::vector<std::string> PostingRuleNames();

/// Addresses as the rules name them: one address, or a network as
/// ADDRESS/BITS ("192.0.2.0/24", "2001:db8::/32"; an IPv4 network counts
/// its bits of IPv4).
struct AddressRange {
  AddressBytes address{};
  int prefixBits = 128;  // of the 16 bytes
  std::string text;      // as the sysop wrote it
};

/// Who may post, and how much. Nothing set: every caller, without limit.
struct PostingRules {
  std::optional<int> minimumLevel;
  std::vector<std::string> reservedNames;
  std::vector<std::string> bannedNames;
  std::vector<AddressRange> bannedAddresses;
  std::vector<AddressRange> proxies;
  std::optional<int> perCall;
  std::optional<int> perDay;
  std::optional<int> keptPerPoster;
  // Each article waits for the sysop's approval. Held where any of the
  // board's file, the machine's settings or an option says so: `off` never
  // loosens another's `on`.
  bool hold = false;
};

/// Adds the rule `name` with `value` to `rules`; nothing when it is taken,
/// else why not: a name that is none of them or a value it does not take (a
/// level from 0 to 65535; a limit per call, day or poster from 1 to 65535;
/// a name of at most 50 characters; a numeric address, no host name; on or
/// off for hold).
std::optional<std::string> AddPostingRule(PostingRules& rules, std::string_view name,
                                          const std::string& value);

/// Adds every rule of `more` to `rules`, as AddPostingRule would: the
/// lists grow, of two numbers the strictest holds, and either's hold holds.
void CombineRules(PostingRules& rules, const PostingRules& more);

/// The board's rules file `name` (a DOS name) read into `rules`, as the
/// settings file is read (ReadSettingLines), each line added by
/// AddPostingRule. A missing file adds nothing. Nothing when it reads, else
/// why not (the file, the line and what is wrong): it cannot be read or
/// holds a line that is no rule.
std::optional<std::string> ReadPostingRules(const std::string& name, PostingRules& rules);

/// True when two caller names are one name as a host matches them: ASCII
/// letters without regard to case, blanks at both ends dropped, a run of
/// blanks inside as one, and a control byte as a blank (as a drop file's
/// name reaches the door).
bool SameCallerName(std::string_view one, std::string_view other);

/// The first of `names` that `name` is (SameCallerName); nothing when none.
std::optional<std::string> MatchingName(const std::vector<std::string>& names,
                                        std::string_view name);

/// The first range of `ranges` that holds `address` (numeric text);
/// nothing when none does or `address` is none.
std::optional<std::string> MatchingRange(const std::vector<AddressRange>& ranges,
                                         std::string_view address);

/// The longest PROXY protocol (version 1) line, its CR LF included.
inline constexpr std::size_t kProxyLineLimit = 107;

/// The caller's address that a PROXY protocol (version 1) line gives, as
/// AddressText writes it: "PROXY TCP4 SOURCE DESTINATION SPORT DPORT" (or
/// TCP6) ended by CR LF, each field one blank apart, the addresses numeric
/// and of the protocol's family, the ports 0 to 65535. No address, with the
/// problem, for any other line ("PROXY UNKNOWN" among them).
struct ProxyLine {
  std::optional<std::string> address;
  std::string problem;  // what the line is instead; empty with an address
};
ProxyLine ProxiedAddress(std::string_view line);

}  // namespace corvanto
