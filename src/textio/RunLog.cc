#include "textio/RunLog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

std::string program = "corvanto";
std::string logFile;
bool logFileFailed = false;
bool logFileHeld = false;
std::string heldLines;
bool offStandardError = false;
bool onCallersLine = false;  // standard error is the caller's own terminal or socket
bool failuresOffStandardError = false;
std::string* capture = nullptr;
std::string* sink = nullptr;
long sinkProcess = 0;

std::string Stamp() { return TimeText(LocalTimeNow()); }

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& byte : shown) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) byte = '?';
  }
  return shown;
}

// One write of the whole line to the end of the file, so that lines of
// nodes logging at once never mix.
void AppendToLogFile(const std::string& line) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  FileFault fault = files.Open(logFile, FileMode::Append, handle);
  if (fault == FileFault::None) {
    fault = files.Write(handle, line.data(), line.size());
    const FileFault closed = files.Close(handle);
    if (fault == FileFault::None) fault = closed;
  }
  if (fault == FileFault::None || logFileFailed) return;
  logFileFailed = true;
  // Told wherever standard error goes, a sysop's terminal too (nothing
  // else tells of it), but never on a caller's line.
  if (onCallersLine) return;
  WriteStandardError(program + ": the log file " + logFile +
                     " cannot be written: " + FaultReason(fault) + std::string(NativeLineEnd()));
}

}  // namespace

void HoldLogFile() { logFileHeld = true; }

void ReleaseLogFile(bool write) {
  if (!logFileHeld) return;
  logFileHeld = false;
  std::string lines;
  lines.swap(heldLines);
  if (write && !logFile.empty() && !lines.empty()) AppendToLogFile(lines);
}

void SetLogProgram(std::string_view name) { program = std::string(name); }

void SetLogFile(const std::string& name) {
  logFile = name;
  logFileFailed = false;
}

void StartLogFile(const std::string& option) {
  const char* const named = std::getenv(kLogVariable);
  const std::string chosen = !option.empty() ? option : named != nullptr ? named : "";
  if (chosen.empty()) return;
  const std::string absolute = ShownFileName(chosen);
  SetLogFile(absolute);
  SetEnvironmentValue(kLogVariable, absolute);
}

void KeepLogOffCallersLine() {
  offStandardError = StandardErrorIsStandardOutput();
  onCallersLine = offStandardError;
}

void KeepLogBesideOwnMessages() {
  offStandardError = StandardErrorIsTerminal();
  failuresOffStandardError = true;
}

const std::string& LogFileName() { return logFile; }

namespace {

// What each line of the log starts with: the time, the program and its
// process.
std::string LineHead() {
  return Stamp() + " " + program + "[" + std::to_string(ProcessId()) + "]: ";
}

// `text` as a line of the log after `head`, or into the capture.
void AddLogLine(std::string& lines, const std::string& head, std::string_view text) {
  if (capture) {
    capture->append(Shown(text) + "\n");
    return;
  }
  lines += head + Shown(text) + std::string(NativeLineEnd());
}

// Whole lines, in one write to each place.
void WriteLogLines(const std::string& lines, bool toStandardError) {
  if (lines.empty()) return;
  if (toStandardError && sink != nullptr && ProcessId() == sinkProcess) {
    sink->append(lines);
  } else if (toStandardError) {
    WriteStandardError(lines);
  }
  if (logFileHeld) {
    heldLines += lines;
  } else if (!logFile.empty()) {
    AppendToLogFile(lines);
  }
}

void WriteLogLine(std::string_view text, bool toStandardError) {
  std::string line;
  AddLogLine(line, capture ? std::string() : LineHead(), text);
  WriteLogLines(line, toStandardError);
}

}  // namespace

void LogLine(std::string_view text) { WriteLogLine(text, !offStandardError); }

void LogToldLine(std::string_view text) { LogFailureLine(text); }

void LogFailureLine(std::string_view text) {
  WriteLogLine(text, !offStandardError && !failuresOffStandardError);
}

namespace {

// One CP437 byte as the log shows it: a control byte as "?", any other as
// its glyph in UTF-8.
void AppendShownByte(std::string& shown, unsigned char code) {
  if (code < 0x20 || code == 0x7F) {
    shown += '?';
  } else {
    AppendUtf8(shown, Cp437Glyph(code));
  }
}

}  // namespace

std::string CallerTextForLog(std::string_view cp437) {
  std::string shown = "\"";
  for (const char byte : cp437) AppendShownByte(shown, static_cast<unsigned char>(byte));
  return shown + "\"";
}

namespace {

// One screen line as the log shows it: no escape sequence, control bytes
// as "?", CP437 as UTF-8, no blanks at either end.
std::string ScreenLineForLog(std::string_view line) {
  std::string shown;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const auto code = static_cast<unsigned char>(line[at]);
    if (code == 0x1B && at + 1 < line.size() && line[at + 1] == '[') {
      // ESC [, parameter and intermediate bytes, one final byte.
      for (at += 2; at < line.size() && (line[at] < 0x40 || line[at] > 0x7E); ++at) {
      }
      continue;
    }
    AppendShownByte(shown, code);
  }
  const std::size_t first = shown.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return shown.substr(first, shown.find_last_not_of(' ') - first + 1);
}

}  // namespace

void LogProgramOutput(std::string_view lead, std::string_view output) {
  // Every line goes out in one write, as a single line does.
  const std::string head = capture ? std::string() : LineHead();
  std::string lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    const std::string line = ScreenLineForLog(output.substr(start, end - start));
    if (!line.empty()) AddLogLine(lines, head, std::string(lead) + ": " + line);
    start = end + 1;
  }
  WriteLogLines(lines, !offStandardError);
}

std::string LastProgramLine(std::string_view output) {
  std::string last;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    std::string line = ScreenLineForLog(output.substr(start, end - start));
    if (!line.empty()) last = std::move(line);
    start = end + 1;
  }
  return last;
}

void UseLogCapture(std::string* collector) { capture = collector; }

void UseLogSink(std::string* collector) {
  sink = collector;
  sinkProcess = ProcessId();
}

}  // namespace corvanto
