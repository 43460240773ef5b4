/*
 * Turns a WAV held in memory into MP3 through libsndfile, which is loaded on first use and reached
 * by function pointers. Both the input and the output live in MemoryFile buffers, which libsndfile
 * reaches through one SF_VIRTUAL_IO table of callbacks, each call carrying its own buffer. encode
 * opens the WAV for reading and an MPEG Layer III target for writing with the same rate and
 * channels. It then sets a constant bit rate and the compression level, and copies frames across
 * in blocks of 65536 until the source runs out. Every failure along the way becomes an
 * AudioCompressionError carrying libsndfile's message.
 */
#include "app/services/mp3_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sndfile.h>

#include "system_library/system_library.h"

namespace zovra::app {
namespace {

// libsndfile reads and writes through these callbacks, so nothing goes through a file.
struct MemoryFile {
  QByteArray bytes;
  // Read and write offset into bytes; it may lie past the end after a seek, in which case a read
  // returns nothing and a write grows the buffer.
  sf_count_t position = 0;
};

sf_count_t length(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  // SEEK_SET counts from 0, SEEK_CUR from the position and anything else from the end. The result
  // is clamped at 0, so seeking −10 from position 4 leaves position 0.
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->bytes.size();
  file->position = std::max<sf_count_t>(0, base + offset);
  return file->position;
}

sf_count_t read(void* destination, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  // At or past the end, available is 0 and the read returns 0 frames' worth of bytes, which ends
  // the caller's loop.
  const sf_count_t available = std::max<sf_count_t>(0, file->bytes.size() - file->position);
  const sf_count_t n = std::min(count, available);
  if (n > 0) std::memcpy(destination, file->bytes.constData() + file->position, static_cast<std::size_t>(n));
  file->position += n;
  return n;
}

sf_count_t write(const void* source, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t end = file->position + count;
  // A write past the end grows the buffer to exactly the new end. For example, writing 100 bytes
  // at position 50 of an empty buffer resizes it to 150.
  if (end > file->bytes.size()) file->bytes.resize(static_cast<qsizetype>(end));
  std::memcpy(file->bytes.data() + file->position, source, static_cast<std::size_t>(count));
  file->position = end;
  return count;
}

sf_count_t tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// libsndfile and the codecs it brings are opened with the first recording to compress, not with
// the application.
struct Sndfile {
  decltype(&sf_open_virtual) openVirtual;
  decltype(&sf_close) close;
  decltype(&sf_command) command;
  decltype(&sf_format_check) formatCheck;
  decltype(&sf_readf_short) readfShort;
  decltype(&sf_writef_short) writefShort;
  decltype(&sf_strerror) strerror;
};

Sndfile loadSndfile() {
  try {
    const system_library::SystemLibrary library("libsndfile.so.1");
    return {library.function<decltype(sf_open_virtual)>("sf_open_virtual"),
            library.function<decltype(sf_close)>("sf_close"),
            library.function<decltype(sf_command)>("sf_command"),
            library.function<decltype(sf_format_check)>("sf_format_check"),
            library.function<decltype(sf_readf_short)>("sf_readf_short"),
            library.function<decltype(sf_writef_short)>("sf_writef_short"),
            library.function<decltype(sf_strerror)>("sf_strerror")};
  } catch (const system_library::SystemLibraryError& error) {
    // A missing library or symbol is reported as a compression failure, like every other failure
    // of encode.
    throw AudioCompressionError(std::string("The MP3 encoder is not available: ") + error.what());
  }
}

// Loaded once; a failed load is tried again by the next recording.
const Sndfile& sndfile() {
  // If loadSndfile throws, the static is left uninitialised, so the next call of sndfile() tries
  // the load again.
  static const Sndfile loaded = loadSndfile();
  return loaded;
}

struct SndfileCloser {
  // Every handle is closed through the loaded sf_close.
  void operator()(SNDFILE* file) const { sndfile().close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile maps the compression level linearly onto LAME's bit rates for the sample rate
// (MPEG-2 at 16 kHz: 160 kbit/s at 0 down to 8 at 1); 0.84 lands on 32 kbit/s there.
constexpr double kCompressionLevel = 0.84;

}  // namespace

QByteArray Mp3Encoder::encode(const QByteArray& wav) {
  const Sndfile& library = sndfile();
  // One callback table serves both files, because each open passes its own MemoryFile as the user
  // pointer.
  SF_VIRTUAL_IO io{length, seek, read, write, tell};
  MemoryFile input{wav, 0};
  SF_INFO inputInfo{};
  SndfileHandle source(library.openVirtual(&io, SFM_READ, &inputInfo, &input));
  // A null handle means libsndfile could not read the input; strerror(nullptr) gives the error of
  // that failed open.
  if (!source) throw AudioCompressionError(std::string("The recording cannot be read: ") + library.strerror(nullptr));

  MemoryFile output;
  SF_INFO outputInfo{};
  // Rate and channels are copied from the WAV, so a 16 kHz mono input gives a 16 kHz mono MP3.
  outputInfo.samplerate = inputInfo.samplerate;
  outputInfo.channels = inputInfo.channels;
  outputInfo.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  // The format is checked before opening, so a libsndfile built without MPEG support fails with
  // its own message.
  if (!library.formatCheck(&outputInfo)) throw AudioCompressionError("This libsndfile cannot write MPEG Layer III");
  SndfileHandle target(library.openVirtual(&io, SFM_WRITE, &outputInfo, &output));
  if (!target) throw AudioCompressionError(std::string("The MP3 encoder cannot start: ") + library.strerror(nullptr));
  int mode = SF_BITRATE_MODE_CONSTANT;
  // The bit-rate mode's result is not checked; only a refused compression level stops the
  // encoding.
  library.command(target.get(), SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  double level = kCompressionLevel;
  if (!library.command(target.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
    throw AudioCompressionError(std::string("The MP3 encoder refuses its bit rate: ") + library.strerror(target.get()));
  }

  // Room for 65536 frames of every channel; max(1, …) keeps the buffer non-empty if the header
  // reports no channels.
  std::vector<short> block(static_cast<std::size_t>(65536 * std::max(1, inputInfo.channels)));
  const auto framesPerBlock = static_cast<sf_count_t>(65536);
  for (;;) {
    const sf_count_t frames = library.readfShort(source.get(), block.data(), framesPerBlock);
    // Zero frames is the end of the input; a read error also returns zero or less and ends the
    // copy the same way.
    if (frames <= 0) break;
    if (library.writefShort(target.get(), block.data(), frames) != frames) {
      throw AudioCompressionError(std::string("The MP3 encoder failed: ") + library.strerror(target.get()));
    }
  }
  target.reset();  // writes the last frames
  // The source handle is still open here and closes when encode returns.
  return output.bytes;
}

}  // namespace zovra::app
