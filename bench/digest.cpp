// The digests over a cached file of 1 GiB: cnvFileMD5 beside md5sum, and
// SHA-1 over the same file read in the same chunks beside sha1sum (each tool
// timed from its start to its end); and both over 256 MiB in memory beside
// OpenSSL's libcrypto. Every digest of ours is checked against libcrypto's;
// the smoke run (BENCH_SMOKE) takes 8 MiB and 1 MiB.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/sha1.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/tempFolder.h"
#include "system/fileDigest.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

const size_t fileBytes = benchSize(size_t{1} << 30, size_t{8} << 20);
const size_t memoryBytes = benchSize(size_t{256} << 20, size_t{1} << 20);

std::vector<uint8_t> randomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937_64 g(5);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t x = g();
    std::memcpy(v.data() + i, &x, 8);
  }
  return v;
}

// The file, written once and read once so that it is in the page cache.
const std::string& bigFile() {
  static std::string path = [] {
    std::string p = pf::privateTempFolder() + "/digest-1GiB.bin";
    std::vector<uint8_t> chunk = randomBytes(std::min(fileBytes, size_t{64} << 20));
    pf::fileHandle fd = pf::noFile;
    pf::openFile(p.c_str(), pf::openReadWrite | pf::openCreateNew, &fd);
    for (size_t off = 0; off < fileBytes; off += chunk.size()) pf::writeAt(fd, off, chunk.data(), chunk.size());
    for (size_t off = 0; off < fileBytes; off += chunk.size()) pf::readAt(fd, off, chunk.data(), chunk.size());
    pf::closeFile(fd);
    return p;
  }();
  return path;
}

const std::vector<uint8_t>& memoryBlock() {
  static std::vector<uint8_t> v = randomBytes(memoryBytes);
  return v;
}

// libcrypto's digest of the bytes: what ours must give.
std::vector<uint8_t> libcryptoDigest(const EVP_MD* md, const uint8_t* p, size_t n) {
  std::vector<uint8_t> d(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  EVP_Digest(p, n, d.data(), &len, md, nullptr);
  d.resize(len);
  return d;
}

// libcrypto's digest of the file, read in the same chunks.
std::vector<uint8_t> fileDigest(const EVP_MD* md) {
  std::vector<uint8_t> chunk(std::min<size_t>(fileBytes, md5FileChunk));
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  EVP_DigestInit_ex(c, md, nullptr);
  pf::fileHandle fd = pf::noFile;
  pf::openFile(bigFile().c_str(), pf::openRead, &fd);
  for (size_t off = 0; off < fileBytes; off += chunk.size()) {
    int64_t n = pf::readAt(fd, off, chunk.data(), chunk.size());
    if (n <= 0) break;
    EVP_DigestUpdate(c, chunk.data(), static_cast<size_t>(n));
  }
  pf::closeFile(fd);
  std::vector<uint8_t> d(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  EVP_DigestFinal_ex(c, d.data(), &len);
  EVP_MD_CTX_free(c);
  d.resize(len);
  return d;
}

bool sameDigest(const uint8_t* ours, const std::vector<uint8_t>& want) {
  return !want.empty() && std::memcmp(ours, want.data(), want.size()) == 0;
}

void bytesDone(benchmark::State& st, size_t n) { st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(n)); }

void BM_FileMD5(benchmark::State& st) {
  const std::string& p = bigFile();
  uint8_t d[16];
  for (auto _ : st) {
    if (cnvFileMD5(strFromFileName(p), d, 0) != stOk) st.SkipWithError("cnvFileMD5 failed");
    benchmark::DoNotOptimize(d);
  }
  if (!sameDigest(d, fileDigest(EVP_md5()))) st.SkipWithError("the file's MD5 differs from libcrypto's");
  bytesDone(st, fileBytes);
}

// SHA-1 has no file routine of its own: the file is read as cnvFileMD5 reads
// it, in 64 MiB chunks into one buffer.
void BM_FileSHA1(benchmark::State& st) {
  const std::string& p = bigFile();
  std::vector<uint8_t> chunk(std::min<size_t>(fileBytes, md5FileChunk));
  uint8_t d[20];
  for (auto _ : st) {
    pf::fileHandle fd = pf::noFile;
    pf::openFile(p.c_str(), pf::openRead, &fd);
    sha1Context c;
    sha1Init(&c);
    for (size_t off = 0; off < fileBytes; off += chunk.size()) {
      int64_t n = pf::readAt(fd, off, chunk.data(), chunk.size());
      if (n <= 0) break;
      sha1Update(&c, chunk.data(), static_cast<uint64_t>(n));
    }
    pf::closeFile(fd);
    sha1Final(d, &c);
    benchmark::DoNotOptimize(d);
  }
  if (!sameDigest(d, fileDigest(EVP_sha1()))) st.SkipWithError("the file's SHA-1 differs from libcrypto's");
  bytesDone(st, fileBytes);
}

void tool(benchmark::State& st, const char* name) {
  const std::string program = pf::findProgram(name);
  const std::string& p = bigFile();
  if (program.empty()) {
    st.SkipWithError("the tool is not installed");
    return;
  }
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    pf::runResult r = pf::run({.program = program, .args = {p}, .timeoutMs = 120000});
    auto t1 = std::chrono::steady_clock::now();
    if (!r.ok()) st.SkipWithError("the tool failed");
    st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  bytesDone(st, fileBytes);
}
void BM_Reference_md5sum(benchmark::State& st) { tool(st, "md5sum"); }
void BM_Reference_sha1sum(benchmark::State& st) { tool(st, "sha1sum"); }

// A digest over the block in memory: digest(bytes, count, out).
// The result is checked against libcrypto's digest md.
template <class Digest>
void inMemory(benchmark::State& st, const EVP_MD* md, Digest digest) {
  const auto& v = memoryBlock();
  uint8_t d[64];
  for (auto _ : st) {
    digest(v.data(), v.size(), d);
    benchmark::DoNotOptimize(d);
  }
  if (!sameDigest(d, libcryptoDigest(md, v.data(), v.size()))) st.SkipWithError("the digest differs from libcrypto's");
  bytesDone(st, v.size());
}

void BM_MD5_InMemory(benchmark::State& st) {
  inMemory(st, EVP_md5(), [](const uint8_t* p, size_t n, uint8_t* d) {
    md5Context c;
    md5Init(&c);
    md5Update(&c, p, n);
    md5Final(&c, d);
  });
}

void BM_SHA1_InMemory(benchmark::State& st) {
  inMemory(st, EVP_sha1(), [](const uint8_t* p, size_t n, uint8_t* d) {
    sha1Context c;
    sha1Init(&c);
    sha1Update(&c, p, n);
    sha1Final(d, &c);
  });
}

void openSsl(benchmark::State& st, const EVP_MD* md) {
  inMemory(st, md, [md](const uint8_t* p, size_t n, uint8_t* d) { EVP_Digest(p, n, d, nullptr, md, nullptr); });
}
void BM_Reference_OpenSslMD5_InMemory(benchmark::State& st) { openSsl(st, EVP_md5()); }
void BM_Reference_OpenSslSHA1_InMemory(benchmark::State& st) { openSsl(st, EVP_sha1()); }

void ms(benchmark::internal::Benchmark* b) { bench::rounds(b->Unit(benchmark::kMillisecond)->Iterations(1)); }
BENCHMARK(BM_FileMD5)->Apply(ms);
BENCHMARK(BM_Reference_md5sum)->Apply(ms)->UseManualTime();
BENCHMARK(BM_FileSHA1)->Apply(ms);
BENCHMARK(BM_Reference_sha1sum)->Apply(ms)->UseManualTime();
BENCHMARK(BM_MD5_InMemory)->Apply(ms);
BENCHMARK(BM_Reference_OpenSslMD5_InMemory)->Apply(ms);
BENCHMARK(BM_SHA1_InMemory)->Apply(ms);
BENCHMARK(BM_Reference_OpenSslSHA1_InMemory)->Apply(ms);

}  // namespace

BENCH_MAIN_INTERLEAVED()
