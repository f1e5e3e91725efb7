/*
 * Turns lines of text into posting rules and answers whether a caller's name or address matches
 * one. ReadPostingRules passes each line of the rules file to AddPostingRule, which checks the
 * value and adds it to a PostingRules; CombineRules merges two such sets by the same
 * strictest-wins logic. MatchingName and MatchingRange then look a caller up in the collected
 * lists. ProxiedAddress stands apart from the rules but shares their address and number parsing,
 * and its text result can be given to MatchingRange. The functions keep no state between calls.
 */
#include "input/PostingRules.h"

#include "input/BoardSettings.h"
#include "input/SettingLines.h"
#include "platform/DosNames.h"
#include "platform/Files.h"

namespace corvanto {
namespace {

// A name longer than any poster's name the box holds is no caller's.
constexpr std::size_t kRuleNameLimit = 50;
constexpr int kNumberLimit = 65535;

// The number `value`, from `low` to kNumberLimit; nothing otherwise.
std::optional<int> RuleNumber(const std::string& value, int low) {
  // At most five digits reach std::stoi, so its largest input is 99999, which fits an int and
  // cannot throw. A sign, a blank or an empty value is turned away here. Leading zeros pass: "007"
  // is 7.
  if (value.empty() || value.size() > 5 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(value);
  if (number < low || number > kNumberLimit) return std::nullopt;
  return number;
}

// `value` as an address or a network; nothing for anything else.
std::optional<AddressRange> RangeOf(const std::string& value) {
  // Without a slash, substr(0, npos) takes the whole value, and the range keeps its 128 bits, so
  // it holds that one address.
  const std::size_t slash = value.find('/');
  const std::optional<AddressBytes> address = ParseAddress(value.substr(0, slash));
  if (!address) return std::nullopt;
  AddressRange range{*address, 128, value};
  // Tells the family by the printed form, since both families share the same 16 bytes: a text
  // without a colon is IPv4.
  const bool ipv4 = AddressText(*address).find(':') == std::string::npos;
  if (slash == std::string::npos) return range;
  const std::optional<int> bits = RuleNumber(value.substr(slash + 1), 0);
  if (!bits || *bits > (ipv4 ? 32 : 128)) return std::nullopt;
  range.prefixBits = ipv4 ? 96 + *bits : *bits;
  return range;
}

// Compares bit by bit from the top of byte 0 and stops at the first difference. Bits past the
// prefix are never looked at, so a network written with host bits set matches as if they were
// zero. With 0 bits the loop does not run and every address is in range.
bool InRange(const AddressRange& range, const AddressBytes& address) {
  for (int bit = 0; bit < range.prefixBits; ++bit) {
    const int mask = 0x80 >> (bit % 8);
    if ((range.address[bit / 8] & mask) != (address[bit / 8] & mask)) return false;
  }
  return true;
}

// The strictest of a number given twice: the higher level, the lower limit.
void Tighten(std::optional<int>& rule, int value, bool higherIsStricter) {
  // An unset rule takes any value. After that, level 10 followed by 5 stays 10, while limit 10
  // followed by 5 becomes 5.
  if (!rule || (higherIsStricter ? value > *rule : value < *rule)) rule = value;
}

// `name` as SameCallerName compares it.
std::string NameKey(std::string_view name) {
  std::string key;
  for (const char byte : name) {
    // The cast matters: with a signed char, the CP437 letters from 80h up would be negative and
    // count as blanks.
    const bool blank = static_cast<unsigned char>(byte) <= ' ';
    if (blank) {
      // A blank is added only after a byte that is not one, which drops leading blanks and folds
      // runs. One trailing blank can still be left, and is removed after the loop: "  john   smith
      // " gives "JOHN SMITH".
      if (!key.empty() && key.back() != ' ') key += ' ';
      continue;
    }
    key += AsciiUpper(byte);
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

}  // namespace

// ReadPostingRules accepts these names in the file, and AddPostingRule must have a branch for
// each: a rule added here alone would end in its "unknown rule" answer.
std::vector<std::string> PostingRuleNames() {
  return {kMinimumLevelRule, kReserveRule, kBanRule,  kBanAddressRule, kProxyRule,
          kPerCallRule,      kPerDayRule,  kKeptRule, kHoldRule};
}

std::optional<std::string> AddPostingRule(PostingRules& rules, std::string_view name,
                                          const std::string& value) {
  const std::string rule(name);
  if (rule == kMinimumLevelRule || rule == kPerCallRule || rule == kPerDayRule ||
      rule == kKeptRule) {
    const bool level = rule == kMinimumLevelRule;
    // A level may be 0, but a limit starts at 1, so no limit can be written that forbids posting
    // altogether.
    const std::optional<int> number = RuleNumber(value, level ? 0 : 1);
    if (!number) {
      return rule + " takes a number from " + (level ? "0" : "1") + " to 65535, not " + value;
    }
    if (level) Tighten(rules.minimumLevel, *number, true);
    if (rule == kPerCallRule) Tighten(rules.perCall, *number, false);
    if (rule == kPerDayRule) Tighten(rules.perDay, *number, false);
    if (rule == kKeptRule) Tighten(rules.keptPerPoster, *number, false);
    return std::nullopt;
  }
  if (rule == kReserveRule || rule == kBanRule) {
    // A value of blanks alone has an empty key and would match a caller whose name is empty, so it
    // is refused. The length is that of the value as written, blanks included.
    if (NameKey(value).empty() || value.size() > kRuleNameLimit) {
      return rule + " takes a caller's name of 1 to 50 characters";
    }
    (rule == kReserveRule ? rules.reservedNames : rules.bannedNames).push_back(value);
    return std::nullopt;
  }
  if (rule == kBanAddressRule || rule == kProxyRule) {
    const std::optional<AddressRange> range = RangeOf(value);
    if (!range) {
      return rule + " takes a numeric address (192.0.2.7, 2001:db8::7) or a network " +
             "(192.0.2.0/24), not " + value;
    }
    (rule == kBanAddressRule ? rules.bannedAddresses : rules.proxies).push_back(*range);
    return std::nullopt;
  }
  if (rule == kHoldRule) {
    if (value != "on" && value != "off") return rule + " takes on or off, not " + value;
    // "off" is accepted but changes nothing, so the order of several hold lines does not matter.
    rules.hold = rules.hold || value == "on";
    return std::nullopt;
  }
  return "unknown rule " + rule;
}

// Only numbers that `more` sets are compared, so an unset one leaves the rule in `rules` as it is.
// Lists are appended without removing duplicates, which costs a lookup time but does not change
// whether it matches.
void CombineRules(PostingRules& rules, const PostingRules& more) {
  if (more.minimumLevel) Tighten(rules.minimumLevel, *more.minimumLevel, true);
  if (more.perCall) Tighten(rules.perCall, *more.perCall, false);
  if (more.perDay) Tighten(rules.perDay, *more.perDay, false);
  if (more.keptPerPoster) Tighten(rules.keptPerPoster, *more.keptPerPoster, false);
  rules.hold = rules.hold || more.hold;
  const auto add = [](auto& to, const auto& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  add(rules.reservedNames, more.reservedNames);
  add(rules.bannedNames, more.bannedNames);
  add(rules.bannedAddresses, more.bannedAddresses);
  add(rules.proxies, more.proxies);
}

std::optional<std::string> ReadPostingRules(const std::string& name, PostingRules& rules) {
  const SettingsBytes read = ReadSettingsFile(name, false);
  if (!read.bytes) {
    // Neither bytes nor a problem means that the file is missing, which is allowed here.
    if (read.problem.empty()) return std::nullopt;
    return read.problem;
  }
  const std::string shown = NativeFileName(name);
  const SettingLines lines = ReadSettingLines(*read.bytes, shown, PostingRuleNames());
  if (!lines.lines) return lines.problem;
  for (const SettingLine& line : *lines.lines) {
    // Stops at the first line that is refused. The rules of the lines before it are already in
    // `rules` by then, so a caller that gets a problem back holds a partly filled set.
    if (const std::optional<std::string> problem = AddPostingRule(rules, line.name, line.value)) {
      return line.where + ": " + *problem;
    }
  }
  return std::nullopt;
}

bool SameCallerName(std::string_view one, std::string_view other) {
  return NameKey(one) == NameKey(other);
}

std::optional<std::string> MatchingName(const std::vector<std::string>& names,
                                        std::string_view name) {
  for (const std::string& each : names) {
    // Gives back the rule's own spelling, not the caller's, so that a message can name the entry
    // that matched.
    if (SameCallerName(each, name)) return each;
  }
  return std::nullopt;
}

std::optional<std::string> MatchingRange(const std::vector<AddressRange>& ranges,
                                         std::string_view address) {
  // Parsing first makes the comparison one of bytes, so two spellings of the same IPv6 address
  // match alike.
  const std::optional<AddressBytes> bytes = ParseAddress(address);
  if (!bytes) return std::nullopt;
  for (const AddressRange& range : ranges) {
    if (InRange(range, *bytes)) return range.text;
  }
  return std::nullopt;
}

namespace {

// `text` split at each single blank.
std::vector<std::string_view> Fields(std::string_view text) {
  // Blanks are not folded: "A  B" gives "A", "" and "B", so a doubled blank changes the field
  // count that ProxiedAddress checks. The views point into `text` and must not outlive it.
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t blank = text.find(' ', at);
    fields.push_back(text.substr(at, blank == std::string_view::npos ? blank : blank - at));
    if (blank == std::string_view::npos) return fields;
    at = blank + 1;
  }
}

bool IsPort(std::string_view text) {
  const std::optional<int> port = RuleNumber(std::string(text), 0);
  // "0" is a port and "080" is not, though RuleNumber alone would read the latter as 80.
  return port && (text.size() == 1 || text[0] != '0');
}

}  // namespace

ProxyLine ProxiedAddress(std::string_view line) {
  const std::string notOne = "no PROXY line (PROXY TCP4|TCP6 SOURCE DESTINATION SPORT DPORT)";
  // The CR LF test also proves that the line has at least 2 bytes, which the size() - 2 below
  // relies on.
  if (line.size() > kProxyLineLimit || !line.ends_with("\r\n")) return {std::nullopt, notOne};
  const std::vector<std::string_view> fields = Fields(line.substr(0, line.size() - 2));
  // Tested before the count of six, since an UNKNOWN line may end after its second word or carry
  // more fields, which are ignored.
  if (fields.size() >= 2 && fields[0] == "PROXY" && fields[1] == "UNKNOWN") {
    return {std::nullopt, "PROXY UNKNOWN: it does not know the caller's address"};
  }
  if (fields.size() != 6 || fields[0] != "PROXY" || (fields[1] != "TCP4" && fields[1] != "TCP6")) {
    return {std::nullopt, notOne};
  }
  const std::optional<AddressBytes> source = ParseAddress(fields[2]);
  const std::optional<AddressBytes> destination = ParseAddress(fields[3]);
  const bool ipv4 = fields[1] == "TCP4";
  // An IPv4 field is dotted; an IPv6 one has colons.
  const auto ofFamily = [&](std::string_view field) {
    // ParseAddress takes both families, so the text itself has to agree with the protocol word:
    // TCP4 with "2001:db8::7" is refused although the address parses.
    return (field.find(':') == std::string_view::npos) == ipv4;
  };
  if (!source || !destination || !ofFamily(fields[2]) || !ofFamily(fields[3]) ||
      !IsPort(fields[4]) || !IsPort(fields[5])) {
    return {std::nullopt, "a PROXY line that does not read as one"};
  }
  // Written anew from the parsed bytes, so the result has one spelling however the proxy wrote the
  // address.
  return {AddressText(*source), {}};
}

}  // namespace corvanto
