/*
 * Captures the calling thread's stack with backtrace and dladdr, and parses lines in the text form
 * that backtrace_symbols_fd writes back into frames. Both paths demangle symbol names where they
 * can.
 */
#include "error_reporting/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>

namespace zovra::error_reporting {
namespace {

constexpr int kMostFrames = 128;

std::uint64_t numberOf(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }

}  // namespace

std::string demangled(const std::string& symbol) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free; any nonzero status, such as for a plain
  // C name, returns the symbol unchanged.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : symbol;
}

std::vector<StackFrame> currentStack(int skip) {
  void* addresses[kMostFrames];
  const int count = backtrace(addresses, kMostFrames);
  std::vector<StackFrame> frames;
  // This function is one more call to leave out.
  for (int i = std::min(count, skip + 1); i < count; ++i) {
    StackFrame frame;
    frame.instructionAddress = numberOf(addresses[i]);
    Dl_info info{};
    if (dladdr(addresses[i], &info) != 0) {
      if (info.dli_fname) frame.module = info.dli_fname;
      if (info.dli_sname) frame.function = demangled(info.dli_sname);
    }
    frames.push_back(std::move(frame));
  }
  // backtrace lists the innermost call first; reversing gives the oldest call first.
  std::reverse(frames.begin(), frames.end());
  return frames;
}

std::optional<StackFrame> parseStackLine(std::string_view line) {
  // The module, then an optional "(symbol+offset)", then " [address]"; an address that lies in
  // no module comes alone.
  static const std::regex pattern(R"(^(.*?)(?:\(([^()+]*)(?:\+0x[0-9a-fA-F]+)?\))? ?\[0x([0-9a-fA-F]+)\]\s*$)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(line.begin(), line.end(), match, pattern)) return std::nullopt;
  StackFrame frame;
  frame.module = match[1].str();
  if (match[2].matched && match[2].length() > 0) frame.function = demangled(match[2].str());
  // Group 3 holds only hexadecimal digits, so base 16 reads all of it.
  frame.instructionAddress = std::strtoull(match[3].str().c_str(), nullptr, 16);
  return frame;
}

}  // namespace zovra::error_reporting
