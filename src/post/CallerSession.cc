#include "post/CallerSession.h"

#include <chrono>
#include <utility>

namespace corvanto {

bool CallerSession::Open() {
  if (!keysOpen_) OpenCallerInput();
  keysOpen_ = true;
  if (telnet_ && !greeted_ && !gone_) {
    greeted_ = true;
    if (!SendToCaller(TelnetInput::Greeting(), idleSeconds_ * 1000)) gone_ = true;
  }
  return !gone_;
}

void CallerSession::Close() {
  if (keysOpen_) CloseCallerInput();
  keysOpen_ = false;
}

void CallerSession::SettleCharset(CharsetChoice screen, CharsetChoice keys) {
  if (std::exchange(settled_, true)) return;
  Charset probed = Charset::Cp437;
  if ((screen == CharsetChoice::Auto || keys == CharsetChoice::Auto) && Send(CharsetProbe())) {
    // The report is awaited against a clock, so keys typed meanwhile do not
    // stretch the wait; each is kept for the editor.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportWaitMilliseconds);
    std::string arrived;
    int column = 0;
    bool reported = false;
    while (!reported) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      char byte = 0;
      if (left.count() <= 0 ||
          ReadLineByte(static_cast<int>(left.count()), byte) != CallerRead::Byte) {
        break;
      }
      arrived += byte;
      reported = TakeCursorReport(arrived, column);
    }
    // Kept undecoded, because the key set is only known at the end of this function; ReadKey later
    // runs these bytes through the decoder built there, ahead of anything new from the line.
    typedAhead_ += arrived;
    if (reported) probed = ScreenCharsetForColumn(column);
    Send(CharsetProbeErase());
  }
  const auto side = [probed](CharsetChoice choice) {
    return choice == CharsetChoice::Auto   ? probed
           : choice == CharsetChoice::Utf8 ? Charset::Utf8
                                           : Charset::Cp437;
  };
  charset_ = {side(screen), side(keys)};
  keys_ = CallerKeys(charset_.keys);
}

bool CallerSession::Send(std::string_view bytes) {
  if (gone_) return false;
  const std::string out = ForCallerScreen(bytes, charset_.screen);
  gone_ = !SendToCaller(telnet_ ? TelnetInput::Escaped(out) : out, idleSeconds_ * 1000);
  return !gone_;
}

CallerRead CallerSession::ReadKey(int milliseconds, char& key) {
  while (readyKeys_.empty()) {
    char byte = 0;
    if (!typedAhead_.empty()) {
      byte = typedAhead_.front();
      typedAhead_.erase(0, 1);
    } else {
      // A letter held back for a combining mark waits only for the bytes
      // already on their way: a terminal sends the two together.
      const int wait = keys_.holding() ? kTypedKeyMilliseconds : milliseconds;
      const CallerRead read = gone_ ? CallerRead::Closed : ReadLineByte(wait, byte);
      if (read != CallerRead::Byte && keys_.holding()) {
        readyKeys_ = keys_.Flush();
        continue;
      }
      if (read != CallerRead::Byte) return read;
    }
    readyKeys_ = keys_.Take(byte);
  }
  key = readyKeys_.front();
  readyKeys_.erase(0, 1);
  return CallerRead::Byte;
}

// One byte of the caller's own, with a telnet client's commands taken out.
CallerRead CallerSession::ReadLineByte(int milliseconds, char& byte) {
  for (;;) {
    const CallerRead read = ReadCallerByte(milliseconds, byte);
    if (read != CallerRead::Byte || !telnet_) return read;
    const std::optional<char> data = telnetInput_.Take(byte);
    if (data) {
      byte = *data;
      return CallerRead::Byte;
    }
  }
}

}  // namespace corvanto
