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
bool offStandardError = false;
bool failuresOffStandardError = false;
std::string* capture = nullptr;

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
  if (offStandardError) return;
  WriteStandardError(program + ": the log file " + logFile + " cannot be written: " +
                     FileFaultMessage(fault) + std::string(NativeLineEnd()));
}

}  // namespace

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

void KeepLogOffCallersLine() { offStandardError = StandardErrorIsStandardOutput(); }

void KeepLogBesideOwnMessages() {
  offStandardError = StandardErrorIsTerminal();
  failuresOffStandardError = true;
}

const std::string& LogFileName() { return logFile; }

namespace {

void WriteLogLine(std::string_view text, bool toStandardError) {
  if (capture) {
    capture->append(Shown(text) + "\n");
    return;
  }
  const std::string line = Stamp() + " " + program + "[" + std::to_string(ProcessId()) +
                           "]: " + Shown(text) + std::string(NativeLineEnd());
  if (toStandardError) WriteStandardError(line);
  if (!logFile.empty()) AppendToLogFile(line);
}

}  // namespace

void LogLine(std::string_view text) { WriteLogLine(text, !offStandardError); }

void LogFailureLine(std::string_view text) {
  WriteLogLine(text, !offStandardError && !failuresOffStandardError);
}

std::string CallerTextForLog(std::string_view cp437) {
  std::string shown = "\"";
  for (const char byte : cp437) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) {
      shown += '?';
    } else {
      AppendUtf8(shown, Cp437Glyph(code));
    }
  }
  return shown + "\"";
}

void UseLogCapture(std::string* collector) { capture = collector; }

}  // namespace corvanto
