// Drives the content-text steps with hostile bytes: the first byte chooses
// the step and the limit (1, 10 or 200,000 characters), the rest is its
// input. The internet shortcut, the location file and the DOCX document part
// read the input as UTF-8 text; the Word step reads a virtual file whose
// first sector is zero bytes, with the input behind it (where the file
// information block lies) and zero bytes up to a size the second byte
// chooses. Every read of the Word step must lie inside that file, and no
// text may be longer than its limit. ASan and UBSan report any read outside
// the data. Seeds: fuzz/seeds/contentText.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quietLog.h"
#include "readers/media/miContentText.h"

namespace {

struct virtualFile {
  const uint8_t* data;
  uint64_t length;
  uint64_t size;
};

bool readAt(void* context, uint64_t offset, uint64_t count, uint8_t* out) {
  const auto* f = static_cast<virtualFile*>(context);
  if (offset > f->size || count > f->size - offset) std::abort();  // a read outside the file
  std::memset(out, 0, count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offset + i;
    if (at >= 512 && at - 512 < f->length) out[i] = f->data[at - 512];
  }
  return true;
}

void check(strBlock* text, uint64_t limit) {
  if (strLength(*text) > limit) std::abort();
  memFreeDA(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t limits[] = {1, 10, 200000};
  const uint32_t limit = limits[(data[0] >> 2) % 3];
  const uint8_t* in = data + 2;
  const size_t n = size - 2;
  switch (data[0] & 3) {
    case 0:
    case 1: {
      // An address is a part of the text.
      strBlock text = strFromUtf8(in, n);
      strBlock a = (data[0] & 3) == 0 ? miShortcutAddress(text) : miLocationText(text);
      check(&a, text.count);
      memFreeDA(&text);
      break;
    }
    case 2: {
      virtualFile f{in, n, 512 + n + uint64_t(data[1]) * 64};
      strBlock t = miWordText({&f, f.size, readAt}, limit);
      check(&t, limit);
      break;
    }
    default: {
      strBlock xml = strFromUtf8(in, n);
      strBlock t = miDocxText(xml, limit);
      check(&t, limit);
      memFreeDA(&xml);
      break;
    }
  }
  return 0;
}
