// Movie decoder: FFmpeg's demuxers and decoders over a descriptor of the file layer.
#include "platform/movieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/lateLibrary.h"

namespace pf {
namespace {

constexpr int ioBufferSize = 64 * 1024;
// Packets read after a seek before the search for the wanted frame gives up.
constexpr int maxPacketsPerFrame = 4096;

using clock = std::chrono::steady_clock;

// Atomic because FFmpeg may log from its decoding threads while the program changes the sink.
std::atomic<movieLogSink> g_sink{nullptr};

// FFmpeg's libraries are loaded at their first use (dlopen), not with the
// program: they bring about eighty more libraries along, whose loading would
// cost every start of both programs tens of milliseconds, also the starts
// that never open a movie. The sonames are those of the headers built
// against.
#define ORV_FF_FUNCTIONS(F) \
  /* avutil */ \
  F(avutil, av_frame_free) \
  F(avutil, av_frame_alloc) \
  F(avutil, av_frame_unref) \
  F(avutil, av_frame_move_ref) \
  F(avutil, av_malloc) \
  F(avutil, av_free) \
  F(avutil, av_freep) \
  F(avutil, av_strerror) \
  F(avutil, av_log_set_level) \
  F(avutil, av_log_set_callback) \
  F(avutil, av_log_format_line2) \
  F(avutil, av_log_default_callback) \
  F(avutil, av_dict_get) \
  /* avcodec */ \
  F(avcodec, avcodec_send_packet) \
  F(avcodec, avcodec_receive_frame) \
  F(avcodec, avcodec_parameters_to_context) \
  F(avcodec, avcodec_open2) \
  F(avcodec, avcodec_get_name) \
  F(avcodec, avcodec_free_context) \
  F(avcodec, avcodec_flush_buffers) \
  F(avcodec, avcodec_find_decoder) \
  F(avcodec, avcodec_alloc_context3) \
  F(avcodec, av_packet_unref) \
  F(avcodec, av_packet_free) \
  F(avcodec, av_packet_alloc) \
  /* avformat */ \
  F(avformat, avio_context_free) \
  F(avformat, avio_alloc_context) \
  F(avformat, avformat_version) \
  F(avformat, avformat_seek_file) \
  F(avformat, avformat_open_input) \
  F(avformat, avformat_find_stream_info) \
  F(avformat, avformat_close_input) \
  F(avformat, avformat_alloc_context) \
  F(avformat, av_seek_frame) \
  F(avformat, av_read_frame) \
  F(avformat, av_find_best_stream) \
  /* swscale */ \
  F(swscale, sws_scale) \
  F(swscale, sws_getCachedContext) \
  F(swscale, sws_freeContext) \

// The table of bound functions. decltype only reads the header's declaration, so naming a function
// here makes no link-time reference to its library.
struct ffApi {
#define ORV_FF_MEMBER(lib, name) decltype(&::name) name = nullptr;
  ORV_FF_FUNCTIONS(ORV_FF_MEMBER)
#undef ORV_FF_MEMBER
};

// Two steps, so that the version macro is expanded before it is turned into text; with one step
// the soname would end in the macro's name.
#define ORV_FF_STR2(x) #x
#define ORV_FF_STR(x) ORV_FF_STR2(x)
// Dependencies first: each library's own links are then already loaded.
constexpr const char* ffNames[] = {
    "libavutil.so." ORV_FF_STR(LIBAVUTIL_VERSION_MAJOR), "libswscale.so." ORV_FF_STR(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." ORV_FF_STR(LIBAVCODEC_VERSION_MAJOR), "libavformat.so." ORV_FF_STR(LIBAVFORMAT_VERSION_MAJOR)};
// Indexes into ffNames and the handles opened from it, so both must keep the same order.
enum ffLib { avutil, swscale, avcodec, avformat };

// Written once inside ffLoad and only read afterwards. movieOpen makes no source before ffLoad has
// succeeded, so the methods of movieSource call through it without checking.
ffApi ff;
std::once_flag g_loadOnce;
std::atomic<bool> g_loaded{false};
// Makes storing a sink and applying it one step, so that two setters, or a setter and the loading,
// cannot leave FFmpeg with the older choice.
std::mutex g_sinkLock;

// FFmpeg's levels grow as messages matter less, so anything above the warning level is dropped.
// The line lives in this call's buffer: a sink that wants to keep it must copy it.
void logCallback(void* avcl, int level, const char* fmt, va_list vl) {
  movieLogSink sink = g_sink.load();
  if (!sink || level > AV_LOG_WARNING) return;
  char line[1024];
  int prefix = 1;
  va_list copy;
  // Formatting uses up an argument list, so it works on a copy and leaves the caller's as it was.
  va_copy(copy, vl);
  ff.av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &prefix);
  va_end(copy);
  size_t n = std::strlen(line);
  while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  if (n) sink(line);
}

void applySink(movieLogSink sink);

// True when the libraries and every function are there (decided once; the
// libraries stay loaded for the process).
bool ffLoad() {
  std::call_once(g_loadOnce, [] {
    // A return from here without success is final: call_once counts it as done, g_loaded stays
    // false and later calls do not try again.
    void* handles[4] = {};
    for (int i = 0; i < 4; ++i)
      if (!(handles[i] = lateOpen(ffNames[i]))) return;
    // Bound into a local table first, so that ff is either complete or still all null.
    ffApi a;
    bool all = true;
#define ORV_FF_BIND(lib, name) all = lateBind(handles[lib], #name, &a.name) && all;
    ORV_FF_FUNCTIONS(ORV_FF_BIND)
#undef ORV_FF_BIND
    if (!all) return;
    ff = a;
    // Set before the sink is applied. A sink stored at this moment is then either applied by its
    // setter, which sees the flag, or picked up by the load below; with the flag set last it could
    // be missed by both.
    g_loaded.store(true);
    // Until a sink is set FFmpeg stays silent rather than writing to stderr.
    std::lock_guard<std::mutex> hold(g_sinkLock);
    applySink(g_sink.load());
  });
  return g_loaded.load();
}

// The level and callback hold for the whole process. Without a sink the default callback is put
// back, and the quiet level keeps it from printing.
void applySink(movieLogSink sink) {
  ff.av_log_set_level(sink ? AV_LOG_WARNING : AV_LOG_QUIET);
  ff.av_log_set_callback(sink ? logCallback : ff.av_log_default_callback);
}

// Puts the first character in the high byte: avc1 arrives as 0x31637661 and leaves as 0x61766331.
uint32_t fourCC(uint32_t tag) {
  // FFmpeg keeps a tag with its first character in the low byte.
  return (tag & 0xFF) << 24 | (tag >> 8 & 0xFF) << 16 | (tag >> 16 & 0xFF) << 8 | tag >> 24;
}

// The codec's tag, or the first four characters of the codec's name when the
// container gives no tag.
uint32_t codecCode(const AVCodecParameters* p) {
  if (p->codec_tag) return fourCC(p->codec_tag);
  const char* name = ff.avcodec_get_name(p->codec_id);
  uint32_t code = 0;
  // Short names are filled up with spaces: vp9 gives 0x76703920.
  for (int i = 0; i < 4; ++i) code = code << 8 | uint8_t(name && *name ? *name++ : ' ');
  return code;
}

}  // namespace

class movieSource {
 public:
  // The order matters: the demuxer goes before the I/O context it reads through, and the
  // descriptor last. The buffer is freed through io_, because libavformat may have replaced the
  // one it was given. The FFmpeg calls accept null, so a source whose open stopped halfway can be
  // destroyed too.
  ~movieSource() {
    ff.sws_freeContext(sws_);
    ff.av_frame_free(&frame_);
    ff.av_packet_free(&packet_);
    ff.avcodec_free_context(&decoder_);
    ff.avformat_close_input(&format_);
    if (io_) ff.av_freep(&io_->buffer);
    ff.avio_context_free(&io_);
    if (fd_ != noFile) closeFile(fd_);
  }

  bool open(const std::string& path, std::string* error);
  bool frameAt(double seconds, bool firstFrame, uint64_t maxBytes, movieFrame* out);

  AVFormatContext* format_ = nullptr;
  int video_ = -1;  // index of the main video stream
  movieFacts facts_{};

 private:
  static int readPacket(void* opaque, uint8_t* buf, int size);
  static int64_t seek(void* opaque, int64_t offset, int whence);
  static int interrupt(void* opaque);
  // Keeps the demuxer to the one open descriptor: a playlist or reference file that names other
  // files gets a refusal instead of having them opened.
  static int refuseNested(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
  }
  // The time limit covers one operation: open and each frameAt start it anew.
  void startDeadline() { deadline_ = clock::now() + std::chrono::milliseconds(movieDeadlineMs); }
  bool openDecoder();
  bool convert(const AVFrame* f, uint64_t maxBytes, movieFrame* out);
  bool seekTo(int64_t ts);

  fileHandle fd_ = noFile;
  // Taken once at the open; reads end there even if the file grows later.
  int64_t size_ = 0;
  // The offset of the next read. readAt takes its offset explicitly, so the seek callback only has
  // to change this number.
  int64_t position_ = 0;
  AVIOContext* io_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  bool readAny_ = false;  // packets were read since the open
  clock::time_point deadline_{};
};

// libavformat's read callback must not return 0 at the end of the data, so both ways of reaching
// it give AVERROR_EOF.
int movieSource::readPacket(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<movieSource*>(opaque);
  if (m->position_ >= m->size_) return AVERROR_EOF;
  int64_t n = readAt(m->fd_, uint64_t(m->position_), buf, size_t(size));
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  m->position_ += n;
  return int(n);
}

int64_t movieSource::seek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<movieSource*>(opaque);
  // The force flag is only a hint and would spoil the comparisons below. AVSEEK_SIZE asks for the
  // length and must not move the position.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return m->size_;
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position_ : whence == SEEK_END ? m->size_ : -1;
  // An unknown whence has the base -1 and fails here, as does a target before the start or past
  // the 64-bit range. With 1000 bytes, SEEK_END and -100 give 900, while -1001 is an error. A
  // target past the end is allowed; the next read then reports the end.
  if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base)) return AVERROR(EINVAL);
  m->position_ = base + offset;
  return m->position_;
}

// libavformat asks this during its I/O, and a non-zero answer aborts it. Decoding does not ask,
// which is why frameAt looks at the deadline itself.
int movieSource::interrupt(void* opaque) { return clock::now() > static_cast<movieSource*>(opaque)->deadline_; }

// On failure whatever was made so far stays in the members, and the destructor, run by movieOpen's
// delete, frees it.
bool movieSource::open(const std::string& path, std::string* error) {
  auto fail = [&](const char* why, int code) {
    if (error) {
      char text[AV_ERROR_MAX_STRING_SIZE] = "";
      if (code) ff.av_strerror(code, text, sizeof text);
      *error = code ? std::string(why) + ": " + text : why;
    }
    return false;
  };
  if (openFile(path.c_str(), openRead, &fd_) != 0) return fail("cannot open the file", 0);
  size_ = fileSizeOf(fd_);
  if (size_ <= 0) return fail("empty file", 0);
  startDeadline();
  // It must come from FFmpeg's allocator, since libavformat may free or replace it. The context
  // owns it once made; until then it is freed here.
  auto* buffer = static_cast<uint8_t*>(ff.av_malloc(ioBufferSize));
  if (!buffer) return fail("out of memory", AVERROR(ENOMEM));
  io_ = ff.avio_alloc_context(buffer, ioBufferSize, 0, this, readPacket, nullptr, seek);
  if (!io_) {
    ff.av_free(buffer);
    return fail("out of memory", AVERROR(ENOMEM));
  }
  format_ = ff.avformat_alloc_context();
  if (!format_) return fail("out of memory", AVERROR(ENOMEM));
  format_->pb = io_;
  // Tells avformat_close_input to leave pb alone; the destructor frees it, and a second free would
  // follow without the flag.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->interrupt_callback = {interrupt, this};
  format_->io_open = refuseNested;
  int rc = ff.avformat_open_input(&format_, nullptr, nullptr, nullptr);
  if (rc < 0) {
    format_ = nullptr;  // freed by the failed open
    return fail("no movie", rc);
  }
  rc = ff.avformat_find_stream_info(format_, nullptr);
  if (rc < 0) return fail("no stream facts", rc);

  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* s = format_->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++facts_.audioStreams;
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    // A cover is stored as a video stream with one attached picture. It is not counted as video,
    // so videoStreams tells whether there is anything to play.
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) {
      facts_.hasCover = facts_.hasCover || s->attached_pic.size > 0;
      continue;
    }
    ++facts_.videoStreams;
  }
  // The best stream may be a cover, which is turned down here and leaves video_ at -1 for the
  // search below.
  int best = ff.av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best >= 0 && !(format_->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video_ = best;
  if (video_ < 0) {
    // A movie whose only picture is its cover: the first plain video stream.
    for (unsigned i = 0; i < format_->nb_streams && video_ < 0; ++i) {
      const AVStream* s = format_->streams[i];
      if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video_ = int(i);
    }
  }
  if (format_->duration > 0 && format_->duration != AV_NOPTS_VALUE)
    facts_.duration = double(format_->duration) / AV_TIME_BASE;
  if (video_ >= 0) {
    const AVStream* s = format_->streams[video_];
    // A negative size would wrap to a huge unsigned number, so it becomes 0.
    facts_.width = uint32_t(std::max(0, s->codecpar->width));
    facts_.height = uint32_t(std::max(0, s->codecpar->height));
    // The average rate is 0/0 where it is unknown, and the stream's base rate stands in.
    // 30000/1001 gives about 29.97.
    AVRational r = s->avg_frame_rate.num && s->avg_frame_rate.den ? s->avg_frame_rate : s->r_frame_rate;
    if (r.num > 0 && r.den > 0) facts_.frameRate = float(av_q2d(r));
    facts_.codec = codecCode(s->codecpar);
    // Some containers state no total length. The stream's own is in units of its time base: 450000
    // at 1/90000 is 5 seconds.
    if (facts_.duration <= 0 && s->duration > 0 && s->duration != AV_NOPTS_VALUE)
      facts_.duration = double(s->duration) * av_q2d(s->time_base);
  }
  // A file without a video stream still opens: its facts, tags and cover can be read, and only
  // frames are refused.
  return true;
}

// Made at the first request for a frame, so that reading facts, tags or a cover costs no decoder.
bool movieSource::openDecoder() {
  if (decoder_) return true;
  if (video_ < 0) return false;
  const AVStream* s = format_->streams[video_];
  const AVCodec* codec = ff.avcodec_find_decoder(s->codecpar->codec_id);
  if (!codec) return false;
  decoder_ = ff.avcodec_alloc_context3(codec);
  if (!decoder_ || ff.avcodec_parameters_to_context(decoder_, s->codecpar) < 0) return false;
  // hardware_concurrency may answer 0 when it does not know, which the clamp turns into 1; 16
  // processors give 4.
  decoder_->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  decoder_->pkt_timebase = s->time_base;
  if (ff.avcodec_open2(decoder_, codec, nullptr) < 0) return false;
  packet_ = ff.av_packet_alloc();
  frame_ = ff.av_frame_alloc();
  return packet_ && frame_;
}

bool movieSource::convert(const AVFrame* f, uint64_t maxBytes, movieFrame* out) {
  if (f->width <= 0 || f->height <= 0) return false;
  // Worked out in 64 bits before any memory is taken: 1920 x 1080 needs 6220800 bytes. The 31-bit
  // limit also keeps the row length, width * 3, within an int.
  const uint64_t bytes = uint64_t(f->width) * uint64_t(f->height) * 3;
  if (bytes > maxBytes || bytes > uint64_t(INT32_MAX)) return false;
  // Gives back the same context while size and format stay the same, and otherwise frees it and
  // makes another, so the result must replace sws_ even when it is null.
  sws_ = ff.sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                              AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  out->rgb.assign(bytes, 0);
  // Packed RGB uses the first plane alone, its rows following each other without padding.
  uint8_t* planes[4] = {out->rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {f->width * 3, 0, 0, 0};
  if (ff.sws_scale(sws_, f->data, f->linesize, 0, f->height, planes, strides) != f->height) {
    out->rgb.clear();
    return false;
  }
  out->width = uint32_t(f->width);
  out->height = uint32_t(f->height);
  const int64_t pts = f->best_effort_timestamp;
  out->seconds = pts == AV_NOPTS_VALUE ? 0 : double(pts) * av_q2d(format_->streams[video_]->time_base);
  return true;
}

// Asks for a place at or before ts, never after it, since the wanted frame can only be reached by
// decoding forward. The older seek call is tried where the first one fails.
bool movieSource::seekTo(int64_t ts) {
  int rc = ff.avformat_seek_file(format_, video_, INT64_MIN, ts, ts, 0);
  if (rc < 0) rc = ff.av_seek_frame(format_, video_, ts, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) return false;
  // Drops frames and references from the old place, and lets a decoder that was drained at the end
  // of the stream take packets again.
  ff.avcodec_flush_buffers(decoder_);
  return true;
}

// Goes to a place at or before the wanted time and decodes forward to the first frame whose
// timestamp reaches it. If the stream, the packet limit or the deadline ends first, the latest
// decoded frame is the answer; false when there is none.
bool movieSource::frameAt(double seconds, bool firstFrame, uint64_t maxBytes, movieFrame* out) {
  startDeadline();
  if (!openDecoder()) return false;
  const AVStream* s = format_->streams[video_];
  const double base = av_q2d(s->time_base);
  if (base <= 0) return false;
  const int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  // In the stream's time base: 2 seconds at 1/90000 with a start of 9000 give 189000. The cap
  // keeps the conversion to an integer in range for huge times; negative, infinite and NaN times
  // mean the start.
  int64_t target = firstFrame || !std::isfinite(seconds) || seconds <= 0
                       ? start
                       : start + int64_t(std::min(seconds / base, double(INT64_MAX / 4)));
  // A source that has not been read yet stands at its start: pictures and
  // streams that cannot seek are decoded from there.
  if (readAny_ || target > start) {
    // A failed seek is accepted while nothing has been read, as decoding then runs from the start.
    // Later the position is unknown, so it is an error.
    if (!seekTo(target) && readAny_) return false;
  }
  readAny_ = true;

  bool have = false;  // frame_ holds the latest decoded frame
  bool draining = false;
  // Counts the packets of the video stream alone; long stretches of other streams are bounded by
  // the deadline.
  for (int packets = 0; packets < maxPacketsPerFrame && clock::now() <= deadline_;) {
    if (!draining) {
      int rc = ff.av_read_frame(format_, packet_);
      if (rc < 0) {
        draining = true;
        // The null packet starts draining: the decoder hands out the frames it held back for
        // reordering and then reports the end. Any read error is treated as the end of the stream
        // in this way.
        ff.avcodec_send_packet(decoder_, nullptr);
      } else {
        const bool ours = packet_->stream_index == video_;
        if (ours) {
          ++packets;
          rc = ff.avcodec_send_packet(decoder_, packet_);
        }
        ff.av_packet_unref(packet_);
        if (!ours || (rc < 0 && rc != AVERROR(EAGAIN))) continue;
      }
    }
    for (;;) {
      // Received into a frame of its own, because avcodec_receive_frame clears its target even
      // when it has nothing to give, and frame_ would lose the latest good picture.
      AVFrame* next = ff.av_frame_alloc();
      if (!next) return false;
      int rc = ff.avcodec_receive_frame(decoder_, next);
      if (rc < 0) {
        ff.av_frame_free(&next);
        if (rc == AVERROR_EOF) return have && convert(frame_, maxBytes, out);
        break;
      }
      ff.av_frame_unref(frame_);
      ff.av_frame_move_ref(frame_, next);
      ff.av_frame_free(&next);
      have = true;
      const int64_t pts = frame_->best_effort_timestamp;
      // A frame without a timestamp cannot be compared with the target, so it is taken as it
      // comes.
      if (firstFrame || pts == AV_NOPTS_VALUE || pts >= target) return convert(frame_, maxBytes, out);
    }
  }
  return have && convert(frame_, maxBytes, out);
}

// The caller owns the source and ends it with movieClose.
movieSource* movieOpen(const std::string& path, std::string* error) {
  if (!ffLoad()) {
    if (error) *error = "FFmpeg's libraries could not be loaded";
    return nullptr;
  }
  auto* m = new (std::nothrow) movieSource;
  if (!m) return nullptr;
  if (!m->open(path, error)) {
    delete m;
    return nullptr;
  }
  return m;
}

void movieClose(movieSource* m) { delete m; }

movieFacts movieFactsOf(const movieSource* m) { return m ? m->facts_ : movieFacts{}; }

std::vector<std::pair<std::string, std::string>> movieTags(const movieSource* m) {
  std::vector<std::pair<std::string, std::string>> tags;
  if (!m) return tags;
  auto take = [&](const AVDictionary* d) {
    const AVDictionaryEntry* e = nullptr;
    // The empty key with the suffix flag matches every entry, and passing the last entry back
    // continues after it.
    while ((e = ff.av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX))) {
      std::string key = e->key;
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      tags.emplace_back(std::move(key), e->value ? e->value : "");
    }
  };
  // The container's tags come before the video stream's, and a key present in both appears twice.
  take(m->format_->metadata);
  if (m->video_ >= 0) take(m->format_->streams[m->video_]->metadata);
  return tags;
}

// Copies the first cover that holds data, so the bytes outlive the source.
std::vector<uint8_t> movieCoverBytes(const movieSource* m) {
  if (!m) return {};
  for (unsigned i = 0; i < m->format_->nb_streams; ++i) {
    const AVStream* s = m->format_->streams[i];
    if ((s->disposition & AV_DISPOSITION_ATTACHED_PIC) && s->attached_pic.size > 0)
      return std::vector<uint8_t>(s->attached_pic.data, s->attached_pic.data + s->attached_pic.size);
  }
  return {};
}

bool movieFrameAt(movieSource* m, double seconds, bool firstFrame, uint64_t maxBytes, movieFrame* out) {
  return m && out && m->frameAt(seconds, firstFrame, maxBytes, out);
}

uint32_t movieLibraryVersion() {
  // Before the first use: the version built against (its major is the
  // soname's), so that asking does not load the libraries.
  return g_loaded.load() ? ff.avformat_version() : LIBAVFORMAT_VERSION_INT;
}

void movieSetLogSink(movieLogSink sink) {
  std::lock_guard<std::mutex> hold(g_sinkLock);
  g_sink.store(sink);
  // Before the libraries are loaded the sink is only stored, and ffLoad applies it.
  if (g_loaded.load()) applySink(sink);
}

}  // namespace pf
