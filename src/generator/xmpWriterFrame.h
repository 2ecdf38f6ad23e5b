// The write frame of the XMP writers (module xmpWriter), shared by its
// files: loading a file's XMP, storing the changed object, and running a
// writer's change between the two with the toolkit errors caught.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "generator/xmpWriter.h"

// A change's answer that asks the frame to store; any other value is the
// writer's status without a store.
constexpr int16_t xmpWDoStore = INT16_MIN;

class xmpWFrame {
 public:
  xmpWFrame(const strBlock& path, uint8_t sidecar);
  // The XMP the file has: from a sidecar that belongs to the file (which
  // then takes the store), else from the file. 0, or the toolkit's error
  // number (logged); the file and its sidecars are left as they are. A
  // packet in the file that does not parse whole is such an error (the
  // handler would drop it in silence and rebuild the XMP from the file's
  // other records). The shared sidecar "name.xmp" of a kind written in
  // place is its own only while no other file of that name lies beside it
  // (IMG_1.xmp beside IMG_1.CR2 is the RAW's, not IMG_1.JPG's).
  int16_t load();
  // Stores the whole object: into the file when no sidecar is wanted and
  // the handler takes it, else into the sidecar. 0, or -1 when the sidecar
  // cannot be written; a toolkit error of the serialising throws.
  int16_t store();
  pf::xmpMeta& meta() { return meta_; }
  const strBlock& path() const { return path_; }

 private:
  // A JPEG the frame writes itself (xmpWJpegFindXmp): its bytes and the
  // place of its XMP segment; false when the toolkit's handler does.
  bool loadJpeg();
  // A TIFF or DNG (xmpWTiffFindXmp), a Photoshop file (xmpWPsdFindXmp) or
  // a QuickTime or MP4 movie (xmpWMovieFindXmp) the frame writes itself: the place of its packet, which is parsed;
  // false when the toolkit's handler does.
  bool loadSpliced();
  // The splices of the packet into a file of loadSpliced; false when it
  // cannot take them.
  bool splicesFor(std::vector<xmpWSplice>* out) const;
  // The file's XMP through the toolkit's handler.
  void loadThroughHandler();

  const strBlock& path_;
  std::string fileName_;
  enum class own : uint8_t { none, jpeg, tiff, psd, movie };
  own own_ = own::none;
  std::string jpegBytes_;
  xmpWJpegLayout jpeg_;
  xmpWTiffLayout tiff_;
  xmpWPsdLayout psd_;
  xmpWMovieLayout movie_;
  std::string sidecar_;  // the sidecar found while loading, or the one to make instead of a foreign one
  bool sidecarFlag_;
  pf::xmpMeta meta_;
};

// The store of the keyword and annotation writers: sets xmp:CreatorTool to
// the product and its version ("Orvisto 7.8.7"), then stores (a toolkit
// error of the creator tool throws).
int16_t xmpWCommit(xmpWFrame& frame);

// Logs a toolkit error of a writer ("xmpw: Caught XMP_Error %d : %s").
int16_t xmpWLogError(const pf::xmpError& e);

// The frame around one change: load, change(meta) (its answer, or
// xmpWDoStore to store), store (xmpWCommit with creatorTool). A toolkit
// error anywhere before the store is logged and answered.
template <class Change>
int16_t xmpWRun(const strBlock& path, uint8_t sidecar, bool creatorTool, Change change) {
  try {
    xmpWFrame frame(path, sidecar);
    int16_t st = frame.load();
    if (st != 0) return st;
    st = change(frame.meta());
    if (st != xmpWDoStore) return st;
    return creatorTool ? xmpWCommit(frame) : frame.store();
  } catch (const pf::xmpError& e) {
    return xmpWLogError(e);
  }
}
