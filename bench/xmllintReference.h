// The reference of an XML list's load: `xmllint --noout` of the same list
// in a temporary file, with a root element added (the vocabulary lists have
// none), once per iteration.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "platform/process.h"
#include "rounds.h"

namespace bench {

inline void xmllintRooted(benchmark::State& state, const std::string& xml, const char* folderPrefix) {
  const std::string program = pf::findProgram("xmllint");
  if (program.empty()) return skipQuietly(state, "no xmllint");
  const std::string dir = benchTempFolder(folderPrefix);
  if (dir.empty()) return state.SkipWithError("no temp folder");
  const std::string path = dir + "/list.xml";
  std::string rooted = xml;
  rooted.insert(rooted.find('\n') + 1, "<root>");
  rooted += "</root>\n";
  std::ofstream out(path, std::ios::binary);
  out << rooted;
  out.close();
  if (!out) return state.SkipWithError("the list was not written");
  for (auto _ : state) {
    const pf::runResult r = pf::run({.program = program, .args = {"--noout", path}, .timeoutMs = 600000});
    if (r.status != pf::runStatus::exited || r.exitCode != 0) state.SkipWithError("xmllint failed");
  }
  std::remove(path.c_str());
}

}  // namespace bench
