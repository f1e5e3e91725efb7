/*
 * Turns a stop of the door's code into a result, ends the process on a broken check, and works out
 * with a plain byte loop the lines that a text file must yield. Stopped and ReadModelLines both
 * give a stop as its message, empty for none, so a caller can compare the two directly. Broken
 * passes its bytes through Printable before it aborts.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "doorline/CommandLine.h"
#include "platform/CommandTail.h"
#include "support/StopCapture.h"

namespace corvanto {

bool Stopped(const std::function<void()>& call, std::string& message) {
  message = StopMessageOf(call);
  return !message.empty();
}

void Broken(const std::string& what, std::string_view bytes) {
  std::fprintf(stderr, "\n*** broken: %s\n", what.c_str());
  if (!bytes.empty()) std::fprintf(stderr, "*** bytes: %s\n", Printable(bytes).c_str());
  std::fflush(stderr);
  std::abort();
}

std::string TailOfOneArgument(std::string_view raw) {
  // As the program is started with `raw` as its one argument; an argument
  // ends at its first NUL.
  std::string program = "corvanto";
  // A copy, because the argument array needs writable characters closed by a NUL, which a
  // string_view does not promise.
  std::string argument(raw);
  char* arguments[] = {program.data(), argument.data(), nullptr};
  RememberProgramArguments(2, arguments);
  const std::string tail = ReadCommandTail().bytes();
  RememberProgramArguments(1, arguments);
  return tail;
}

ModelLines ReadModelLines(std::string_view bytes, bool lineFeedEnds, std::size_t demanded,
                          std::size_t longest) {
  // What the reader can see: the bytes before the first 1Ah, without 00h.
  std::string data;
  for (const char byte : bytes.substr(0, bytes.find('\x1A'))) {
    if (byte != '\0') data += byte;
  }
  ModelLines model;
  std::size_t at = 0;
  for (;;) {
    if (at == data.size()) {
      model.stop = "Input past end of file";
      return model;
    }
    std::string line;
    bool afterLineFeed = false;
    while (at < data.size()) {
      const char byte = data[at++];
      if (byte == '\n' && lineFeedEnds) break;
      // A CR right after a kept LF is plain text: without `lineFeedEnds`, the bytes LF CR B CR LF
      // make one line holding LF CR B.
      if (byte == '\r' && !afterLineFeed) {
        if (at < data.size() && data[at] == '\n') ++at;
        break;
      }
      line += byte;
      afterLineFeed = byte == '\n';
    }
    if (line.size() > longest) {
      model.stop = "Illegal function call";
      return model;
    }
    model.lines.push_back(std::move(line));
    // With no demanded count the end is tested only after a line, so A CR LF gives one line, while
    // empty data stops at the first read.
    if (demanded != 0 ? model.lines.size() == demanded : at == data.size()) return model;
  }
}

std::string Printable(std::string_view bytes, std::size_t most) {
  std::string text;
  for (std::size_t index = 0; index < bytes.size() && index < most; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  if (bytes.size() > most) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace corvanto
